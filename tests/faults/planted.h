// What the hostile-/tmp tests plant at a name the program uses: a symbolic
// link, a hard link to a root-owned file, a FIFO and a directory, each but
// the hard link owned by another user as an attacker's would be (a test run
// by an ordinary user cannot give it away and plants it as its own).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace planted {

enum class Kind { symlink, hard_link, fifo, directory };

struct KindName {
    Kind kind;
    const char *name;
};

inline constexpr KindName kKinds[] = {
    {Kind::symlink, "a symbolic link"},
    {Kind::hard_link, "a hard link to a root-owned file"},
    {Kind::fifo, "a FIFO"},
    {Kind::directory, "a directory"},
};

inline constexpr uid_t kOtherUser = 65534;

inline void give_to_other_user(const std::string &path)
{
    if (geteuid() == 0) {
        ASSERT_EQ(lchown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
    }
}

// Plants `kind` at `path`: a link to `link_target`, a hard link to
// `root_file` (on the same file system).
inline void plant(const std::string &path, Kind kind, const std::string &link_target, const std::string &root_file)
{
    switch (kind) {
    case Kind::symlink:
        ASSERT_EQ(symlink(link_target.c_str(), path.c_str()), 0) << path;
        give_to_other_user(path);
        break;
    case Kind::hard_link:
        ASSERT_EQ(link(root_file.c_str(), path.c_str()), 0) << path;
        break;
    case Kind::fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0666), 0) << path;
        give_to_other_user(path);
        break;
    case Kind::directory:
        ASSERT_EQ(mkdir(path.c_str(), 0777), 0) << path;
        give_to_other_user(path);
        break;
    }
}

} // namespace planted

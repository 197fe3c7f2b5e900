// The exclusive lock under which a shared configuration file (VLconfig, the
// boot-parameters database) is read and replaced, so that two runs that
// commit at once do not lose each other's change: flock on a hidden sibling
// lock file (".VLconfig.lock" beside "VLconfig"), held from the read to the
// rename. Used by the store, the trial run and the boot-parameters writer.
#pragma once

#include <string>

class FileLock {
public:
    // Waits for the lock of the file at `path` (a real path, already below
    // the root). A lock this process holds already is taken again: the
    // trial run holds it around the commit of its trial configuration. A
    // lock file that cannot be opened leaves the file unlocked; the write
    // that follows reports what is wrong with the directory.
    explicit FileLock(const std::string &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // The lock file of `path`.
    static std::string lock_path(const std::string &path);

private:
    std::string lock_path_;
};

// The module as the loader sees it: its soname, the libraries it needs and
// exactly the names it exports.
#include "catalog_fixture.h"

#include <set>
#include <sstream>

using namespace catalog_test;

namespace {

// The lines `command` prints for the module file.
std::vector<std::string> tool_lines(const std::string &command)
{
    std::string full = command + " '" DEVCATALOG_MODULE "'";
    FILE *pipe = popen(full.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << full;
    std::vector<std::string> lines;
    char line[1024];
    while (pipe && fgets(line, sizeof line, pipe))
        lines.emplace_back(line, strcspn(line, "\n"));
    if (pipe) {
        EXPECT_EQ(pclose(pipe), 0) << full;
    }
    return lines;
}

// The bracketed names of the dynamic section's entries of `tag`.
std::set<std::string> dynamic_entries(const std::string &tag)
{
    std::set<std::string> names;
    for (const std::string &line : tool_lines("readelf -d"))
        if (line.find("(" + tag + ")") != std::string::npos) {
            size_t open = line.find('['), close = line.find(']');
            names.insert(line.substr(open + 1, close - open - 1));
        }
    return names;
}

TEST(ModuleAbi, ExportsExactlyItsEntryPoints)
{
    std::set<std::string> exported;
    for (const std::string &line : tool_lines("nm -D --defined-only"))
        exported.insert(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(exported, (std::set<std::string>{
                            "CDModuleInit", "CDModuleGetSupportedDevices", "CDModuleGetDeviceMapping",
                            "CDModuleGetManufModel", "CDModuleGetDeviceOptions", "CDModuleFinish", "GetInfoDBSection",
                            "GetDpiXY", "build_db_pathname", "win_home_path", "devinfodb_open", "devinfodb_close",
                            "devinfodb_rdkeyvalsec", "devinfodb_free_keyvalsec", "devinfodb_rdarraysec",
                            "devinfodb_free_arrayvalsec", "devinfodb_dirlist", "devinfodb_filelist",
                            "devinfodb_resdepthhzlist"}));
    void *handle = dlopen(DEVCATALOG_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_EQ(dlsym(handle, "CDModuleMultiScreenDevices"), nullptr);
    dlclose(handle);
}

TEST(ModuleAbi, NamesItselfAndNeedsOnlyTheCLibraries)
{
    EXPECT_EQ(dynamic_entries("SONAME"), std::set<std::string>{"devcatalog.so.1"});
#ifndef DEVCATALOG_SANITIZED
    // The C library, its loader (thread-local storage) and the maths library.
    std::set<std::string> allowed{"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2"};
    for (const std::string &needed : dynamic_entries("NEEDED"))
        EXPECT_TRUE(allowed.count(needed)) << needed;
    // Weak references of the static C++ library may stay unresolved.
    for (const std::string &line : tool_lines("nm -D --undefined-only"))
        EXPECT_EQ(line.find(" U _Z"), std::string::npos) << "needs a C++ symbol: " << line;
#endif
}

} // namespace

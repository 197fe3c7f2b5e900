// Test fixture of the store, the module binding and the reconciliation: a
// temporary root (ZELCONFIG_ROOT while it lives) holding the test probe
// module, the built devcatalog and the shipped database, into which each
// case writes its stored VLconfig and its probe records. The working sets
// are reset for each case. tests/fixture_probe gives zelconfig_tests the
// paths (ZEL_FIXTURE_PROBE_MODULE, ZEL_DEVCATALOG_MODULE, ZEL_DEVDATA_SOURCE,
// ZEL_VLCONFIG_SAMPLE).
#pragma once

#include "records.h"
#include "run_options.h"
#include "vlconfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The working sets of a run are kept until exit by design; the leak checker
// of sanitized builds is told to look away while a case runs.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace zelfixture {

class KeptUntilExit {
public:
    KeptUntilExit()
    {
        if (__lsan_disable)
            __lsan_disable();
    }
    ~KeptUntilExit()
    {
        if (__lsan_enable)
            __lsan_enable();
    }
};

inline const char *const kStoredFile = "/etc/velora/server/etc/VLconfig";
inline const char *const kModules = "/usr/velora/platform/i386/config/modules";

class ConfigRoot {
public:
    ConfigRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelconfig-root.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        root_ = pattern;
        setenv("ZELCONFIG_ROOT", root_.c_str(), 1);
        std::filesystem::create_directories(path("/etc/velora/server/etc"));
        link(ZEL_FIXTURE_PROBE_MODULE, std::string(kModules) + "/probe/devprober.so");
        link(ZEL_DEVCATALOG_MODULE, std::string(kModules) + "/config/devcatalog.so");
        link(ZEL_DEVDATA_SOURCE, "/usr/velora/etc/devdata");
        reset();
    }
    ~ConfigRoot()
    {
        unsetenv("ZELCONFIG_ROOT");
        std::error_code ignored;
        std::filesystem::permissions(path("/etc/velora/server/etc"), std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    ConfigRoot(const ConfigRoot &) = delete;
    ConfigRoot &operator=(const ConfigRoot &) = delete;

    std::string path(const std::string &fixed) const { return root_ + fixed; }

    void write(const std::string &fixed, const std::string &content) const
    {
        std::filesystem::create_directories(std::filesystem::path(path(fixed)).parent_path());
        std::filesystem::remove(path(fixed));
        std::ofstream(path(fixed), std::ios::binary) << content;
    }
    std::string read(const std::string &fixed) const
    {
        std::ifstream in(path(fixed), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    bool exists(const std::string &fixed) const
    {
        std::error_code ignored;
        return std::filesystem::symlink_status(path(fixed), ignored).type() != std::filesystem::file_type::not_found;
    }
    // A file or a whole tree; absent is fine.
    void remove(const std::string &fixed) const { std::filesystem::remove_all(path(fixed)); }
    void make_dir(const std::string &fixed) const { std::filesystem::create_directories(path(fixed)); }

    // The stored configuration ("" removes it) and the probe's records, one
    // line each in the test probe's format (none: the probe is not ready).
    void stored(const std::string &content) const
    {
        if (content.empty())
            remove(kStoredFile);
        else
            write(kStoredFile, content);
    }
    void probe(const std::vector<std::string> &records) const
    {
        std::string lines;
        for (const std::string &record : records)
            lines += record + "\n";
        write("/probe-fixture", lines);
    }

    // The start of a run: every working set and mode flag cleared.
    static void reset()
    {
        ResetWorkingSets();
        test_only_mode = no_arg_mode = server_mode = dump_mode = 0;
    }

private:
    void link(const std::string &target, const std::string &fixed) const
    {
        std::filesystem::create_directories(std::filesystem::path(path(fixed)).parent_path());
        std::filesystem::create_symlink(target, path(fixed));
    }

    std::string root_;
};

} // namespace zelfixture

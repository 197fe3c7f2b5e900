// Test support for devcatalog: the built module opened with dlopen and bound
// by name (as zelconfig binds it), a temporary sandbox root holding a small
// database tree, and a child process for the reports that end the process.
#pragma once

#include "devinfodb.h"
#include "dvc.h"
#include "zel_test_support.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace catalog_test {

// The module's entry points, typed by the declarations they must match.
struct Module {
    void *handle = nullptr;
#define CATALOG_ENTRY(name) decltype(&::name) name = nullptr;
#define CATALOG_ENTRIES                                                                                      \
    CATALOG_ENTRY(CDModuleInit)                                                                              \
    CATALOG_ENTRY(CDModuleGetSupportedDevices)                                                               \
    CATALOG_ENTRY(CDModuleGetDeviceMapping)                                                                  \
    CATALOG_ENTRY(CDModuleGetManufModel)                                                                     \
    CATALOG_ENTRY(CDModuleGetDeviceOptions)                                                                  \
    CATALOG_ENTRY(CDModuleFinish)                                                                            \
    CATALOG_ENTRY(GetInfoDBSection)                                                                          \
    CATALOG_ENTRY(GetDpiXY)                                                                                  \
    CATALOG_ENTRY(build_db_pathname)                                                                         \
    CATALOG_ENTRY(win_home_path)                                                                             \
    CATALOG_ENTRY(devinfodb_open)                                                                            \
    CATALOG_ENTRY(devinfodb_close)                                                                           \
    CATALOG_ENTRY(devinfodb_rdkeyvalsec)                                                                     \
    CATALOG_ENTRY(devinfodb_free_keyvalsec)                                                                  \
    CATALOG_ENTRY(devinfodb_rdarraysec)                                                                      \
    CATALOG_ENTRY(devinfodb_free_arrayvalsec)                                                                \
    CATALOG_ENTRY(devinfodb_dirlist)                                                                         \
    CATALOG_ENTRY(devinfodb_filelist)                                                                        \
    CATALOG_ENTRY(devinfodb_resdepthhzlist)
    CATALOG_ENTRIES
#undef CATALOG_ENTRY
};

// The module at `path`, bound by name; aborts when it cannot be loaded or
// lacks an entry point.
inline Module load_module(const std::string &path)
{
    Module m;
    m.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        std::abort();
    }
#define CATALOG_ENTRY(name)                                                                                  \
    m.name = reinterpret_cast<decltype(&::name)>(dlsym(m.handle, #name));                                    \
    if (!m.name) {                                                                                           \
        std::fprintf(stderr, "devcatalog lacks %s\n", #name);                                                \
        std::abort();                                                                                        \
    }
    CATALOG_ENTRIES
#undef CATALOG_ENTRY
    return m;
}

#ifdef DEVCATALOG_MODULE
// The module of this build, loaded once per test process.
inline const Module &module()
{
    static const Module loaded = load_module(DEVCATALOG_MODULE);
    return loaded;
}
#endif

// The sandbox root of one test: an empty zeltest::Sandbox, with the names
// these tests use for its helpers.
class TempRoot : public zeltest::Sandbox {
public:
    TempRoot() : Sandbox(false) {}

    const std::string &path() const { return root(); }
    std::string at(const std::string &fixed) const { return Sandbox::path(fixed); }

    // Writes `content` to the fixed path `fixed` below the root; its full path.
    std::string write(const std::string &fixed, const std::string &content) const
    {
        write_file(fixed, content);
        return at(fixed);
    }
    void mkdir(const std::string &fixed) const { make_dir(fixed); }
};

#ifdef DEVCATALOG_MODULE
// A test with its own sandbox root and the module bound; the module's
// cached lists are dropped at the end so that the next test starts afresh.
class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("ZELCONFIG_ROOT", root.path().c_str(), 1); }
    void TearDown() override { cat.CDModuleFinish(); }

    TempRoot root;
    const Module &cat = module();
};
#endif

using PairList = std::vector<std::pair<std::string, std::string>>;

// A device record whose strings the test owns.
class OwnedRecord {
public:
    OwnedRecord(int32_t category, PairList pairs, std::string device = "")
        : pairs_(std::move(pairs)), device_(std::move(device))
    {
        for (auto &pair : pairs_)
            attrs_.push_back({pair.first.data(), pair.second.data()});
        record_ = {category, nullptr, device_.empty() ? nullptr : device_.data(), attrs_.data(),
                   static_cast<int32_t>(attrs_.size())};
    }
    OwnedRecord(const OwnedRecord &other) : OwnedRecord(other.record_.category, other.pairs_, other.device_) {}
    DeviceRecord &get() { return record_; }

private:
    PairList pairs_;
    std::string device_;
    std::vector<AttrPair> attrs_;
    DeviceRecord record_{};
};

inline PairList pairs_of(const AttrPair *attrs, int32_t count)
{
    PairList pairs;
    for (int32_t i = 0; i < count; i++)
        pairs.emplace_back(attrs[i].name, attrs[i].value);
    return pairs;
}

inline const char *value_of(const ConfigInstance &instance, const std::string &name)
{
    for (int32_t i = 0; i < instance.count; i++)
        if (name == instance.attrs[i].name)
            return instance.attrs[i].value;
    return nullptr;
}

inline void free_pairs(AttrPair *attrs, int32_t count)
{
    for (int32_t i = 0; i < count; i++) {
        free(attrs[i].name);
        free(attrs[i].value);
    }
    free(attrs);
}

inline void free_instances(ConfigInstance *instances, int32_t count)
{
    for (int32_t i = 0; i < count; i++) {
        free(instances[i].className);
        free_pairs(instances[i].attrs, instances[i].count);
    }
    free(instances);
}

inline void free_records(DeviceRecord *records, int32_t count)
{
    for (int32_t i = 0; i < count; i++) {
        free(records[i].name);
        free(records[i].device);
        free_pairs(records[i].attrs, records[i].count);
    }
    free(records);
}

// What `body` writes to standard error.
inline std::string capture_stderr(const std::function<void()> &body)
{
    fflush(stderr);
    FILE *sink = fdopen(memfd_create("stderr", 0), "w+");
    int saved = dup(2);
    dup2(fileno(sink), 2);
    body();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    rewind(sink);
    for (int c; (c = fgetc(sink)) != EOF;)
        text += static_cast<char>(c);
    fclose(sink);
    return text;
}

// What a child process left: its wait status and its standard error.
struct ChildResult {
    int status = 0;
    std::string err;
    bool exited_with(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// Runs `body` in a child process and collects its standard error.
inline ChildResult run_in_child(const std::function<void()> &body)
{
    int fds[2];
    if (pipe(fds) != 0)
        std::abort();
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        body();
        fflush(nullptr);
        _exit(0);
    }
    close(fds[1]);
    ChildResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        result.err.append(buffer, n);
    close(fds[0]);
    waitpid(pid, &result.status, 0);
    return result;
}

} // namespace catalog_test

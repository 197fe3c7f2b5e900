#include "vlconfig_store.h"

#include "except.h"
#include "file_lock.h"
#include "records.h"
#include "root_fs.h"
#include "vlconfig.h"
#include "xmalloc.h"
#include "zel_root.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

char *VLconfigDesktop;

namespace {

// The store's state between calls.
struct Store {
    bool inited = false;   // the library holds the file (VLconfigInited)
    bool unusable = false; // the file is there but could not be read or parsed
    int fillCount = 0;     // next free VLConfigRec slot while reading
    // The last save since the read: the commit applies it again to the file
    // as it is then. The records live until the process ends.
    bool saved = false;
    ConfigInstance *savedInstances = nullptr;
    int savedCount = 0;
} store;

const char *const kStoredClasses[] = {"XDISPLAY", "XSCREEN", "XSCREENCONFIG", "XINPUT"};
const char *const kTestClass = "TESTEDOK";
const char *const kTestInstance = "TestedOK";
const char *const kTestAttribute = "TestedByUser";
// The marker's directories below /tmp, and its name.
const char *const kNoGuiParent = "/tmp";
const char *const kNoGuiDirs[] = {"root", "var", "tmp"};
const char *const kNoGuiName = "zelconfig.nogui";

std::string file_path()
{
    return zel::root_path(VLconfigFileName);
}

bool open_library()
{
    if (VLconfigInit(file_path().c_str(), 0, 0, 0, 0) != 0)
        return false;
    store.inited = true;
    return true;
}

// An "XINPUT" instance is the pointer's (the mapping record replaces it)
// when it carries one of the pointer's keys (the tool's own "Unknown" pointer
// has no "buttons") or the display names it as its core pointer; any other
// is an input device such as a tablet, for which no mapping record stands.
bool unmanaged(const char *className, const char *instanceName)
{
    if (!records::same_text(className, classDevNames[REC_XINPUT]))
        return false;
    bool pointer = false;
    for (const char *key : {"buttons", "MouseManufacturer", "MouseModel", "ptrfile"}) {
        pointer = pointer || VLconfigGetAttribute(className, instanceName, key) != nullptr;
        VLconfigFreeAttribute(key);
    }
    pointer = pointer || records::same_text(VLconfigGetAttribute("XDISPLAY", "0", "corePointer"), instanceName);
    VLconfigFreeAttribute("corePointer");
    return !pointer;
}

void remove_instances(const char *className, bool keep_unmanaged)
{
    char **names = VLconfigGetClassNames(className);
    for (char **name = names; name && *name && **name; ++name)
        if (!(keep_unmanaged && unmanaged(className, *name)))
            VLconfigRemoveInstance(className, *name);
    VLconfigFreeClassNames(names);
}

// Stores one instance; "", or what makes the library refuse it (a name the
// file cannot hold).
std::string store_instance(const char *className, const char *instanceName, const AttrPair *pairs, int count)
{
    std::vector<VLconfigAttr> attrs;
    for (int i = 0; i < count; ++i)
        attrs.push_back({pairs[i].name, pairs[i].value});
    if (VLconfigSetInstance(className, instanceName, attrs.data(), count) == 0)
        return "";
    return std::string("cannot store [") + className + " \"" + (instanceName ? instanceName : "") +
           "\"]: " + VLconfigError();
}

// The steps of SaveConfiguration on the library's copy; "", or the first
// refusal of an instance.
std::string apply_save(ConfigInstance *instances, int n)
{
    // A save keeps the input devices no mapping record stands for; emptying
    // the configuration (no records) removes them too.
    for (const char *className : classDevNames)
        remove_instances(className, instances != nullptr);
    remove_instances(kTestClass, false);
    if (!instances)
        return "";
    if (suppress)
        wasTestedOK = 2;
    std::string refused;
    auto keep_first = [&refused](std::string problem) {
        if (refused.empty())
            refused = std::move(problem);
    };
    if (!(suppress && !VLconfig_exists())) {
        for (int i = 0; i < n; ++i) {
            const ConfigInstance &record = instances[i];
            if (record.count < 1 || !record.className || record.className[0] == '_')
                continue;
            keep_first(store_instance(record.className, record.attrs[0].value, record.attrs + 1, record.count - 1));
        }
    }
    if (wasTestedOK != 0) {
        std::string value = std::to_string(wasTestedOK);
        AttrPair mark = {const_cast<char *>(kTestAttribute), value.data()};
        keep_first(store_instance(kTestClass, kTestInstance, &mark, 1));
    }
    return refused;
}

// Creates the empty marker of a final check on a read-only root,
// "/tmp/root/var/tmp/zelconfig.nogui". The path lies below /tmp: each
// directory on it is opened without following a link (anyone may plant
// "/tmp/root"), and a planted link, hard link, FIFO or foreign file in the
// marker's place is left alone (O_NONBLOCK: opening a FIFO without reader
// fails instead of waiting).
void mark_no_gui()
{
    int dir = open(zel::root_path(kNoGuiParent).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const char *name : kNoGuiDirs) {
        if (dir < 0)
            return;
        int next = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(dir);
        dir = next;
    }
    if (dir < 0)
        return;
    int fd = openat(dir, kNoGuiName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    close(dir);
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid())
        ftruncate(fd, 0);
    close(fd);
}

} // namespace

int Count(char **array)
{
    int n = 0;
    while (array && array[n])
        ++n;
    return n;
}

void GetClasses(const char *className, char **names)
{
    for (char **name = names; name && *name; ++name) {
        int32_t count = 0;
        VLconfigAttr *attrs = VLconfigGetInstance(className, *name, &count);
        ConfigInstance &record = VLConfigRec[store.fillCount++];
        record.className = xstrdup(className);
        record.attrs = static_cast<AttrPair *>(xmalloc(sizeof(AttrPair) * (count + 1)));
        record.attrs[0] = {xstrdup("name"), xstrdup(*name)};
        for (int32_t i = 0; i < count; ++i) {
            record.attrs[i + 1] = {xstrdup(attrs[i].name), xstrdup(attrs[i].value)};
            if (records::same_text(attrs[i].name, "desktop"))
                VLconfigDesktop = xstrdup(attrs[i].value);
        }
        record.count = count + 1;
        VLconfigFreeInstance(attrs, count);
    }
}

void GetTested(const char *className, char **names, const char *attribute)
{
    for (char **name = names; name && *name; ++name) {
        int32_t count = 0;
        VLconfigAttr *attrs = VLconfigGetInstance(className, *name, &count);
        for (int32_t i = 0; i < count; ++i)
            if (records::same_text(attrs[i].name, attribute))
                wasTestedOK = std::atoi(attrs[i].value);
        VLconfigFreeInstance(attrs, count);
    }
}

int ReadVLconfigFile(void)
{
    store.saved = false;
    store.unusable = false;
    if (!open_library()) {
        // The library named the file and the line; only a missing file
        // makes a first configuration.
        store.unusable = VLconfig_exists();
        if (!store.unusable)
            return -1;
        std::fprintf(stderr, "zelconfig: %s cannot be read as a configuration file; it was left as it is.\n",
                     file_path().c_str());
        return -2;
    }
    char **names[4];
    int total = 0;
    for (int k = 0; k < 4; ++k)
        total += Count(names[k] = VLconfigGetClassNames(kStoredClasses[k]));
    char **tested = VLconfigGetClassNames(kTestClass);

    VLConfigRec_cnt = total;
    VLConfigRec = static_cast<ConfigInstance *>(xmalloc(sizeof(ConfigInstance) * (total > 0 ? total : 1)));
    std::memset(VLConfigRec, 0, sizeof(ConfigInstance) * (total > 0 ? total : 1));
    store.fillCount = 0;
    for (int k = 0; k < 4; ++k)
        GetClasses(kStoredClasses[k], names[k]);
    if (tested)
        GetTested(kTestClass, tested, kTestAttribute);

    for (char **array : names)
        VLconfigFreeClassNames(array);
    VLconfigFreeClassNames(tested);
    return 0;
}

void SaveConfiguration(ConfigInstance *instances, int n)
{
    store.saved = true;
    store.savedInstances = instances;
    store.savedCount = n;
    apply_save(instances, n); // a refusal fails the commit, which reports it
}

namespace {

// On the error screen during the cycle, else on standard error.
void report_commit(const std::string &problem)
{
    if (get_except_mode() == 1)
        ui_error(problem.c_str(), 0);
    else
        std::fputs(problem.c_str(), stderr);
}

} // namespace

int CommitConfigFile(void)
{
    std::string path = file_path();
    // After a save, the file is read again and the save applied to it under
    // the lock: what another run or the administrator wrote since this run
    // read it stays, and a file that became unreadable is not written over.
    FileLock lock(path);
    if (store.saved) {
        if (!open_library() && VLconfig_exists()) {
            store.unusable = true;
            report_commit("zelconfig: the configuration was not written: " + std::string(VLconfigError()) +
                          "; the file was left as it is.\n");
            return -1;
        }
        std::string refused = apply_save(store.savedInstances, store.savedCount);
        if (!refused.empty()) {
            report_commit("zelconfig: the configuration was not written: " + refused + "\n");
            return -1;
        }
    }
    int status = VLconfigCommit(path.c_str(), ".BAK");
    if (status < 0) {
        report_commit("zelconfig: the configuration was not written: " + std::string(VLconfigError()) + "\n");
        return status;
    }
    // The new file is in place; only its directory entry may not be on disk.
    if (status > 0)
        report_commit("zelconfig: the configuration was written to " + path + ", but " + VLconfigError() +
                      "; a crash may still bring the previous file back.\n");
    return 0;
}

int CheckVLconfigforUnknowns(void)
{
    if (store.unusable || (!store.inited && !open_library()))
        return -1;
    char *pointer = VLconfigGetAttribute("XDISPLAY", "0", "corePointer");
    char *screens = VLconfigGetAttribute("XDISPLAY", "0", "listOfScreens");
    bool unknown = pointer && screens && !(records::determined(pointer) && records::determined(screens));
    VLconfigFreeAttribute("corePointer");
    VLconfigFreeAttribute("listOfScreens");
    if (!unknown)
        return 0;
    if (not_regular())
        mark_no_gui();
    return 1;
}

int checkforfbdevice(void)
{
    if (!open_library())
        return -1;
    char **names = VLconfigGetClassNames("XSCREENCONFIG");
    int result = 0;
    if (names && names[0]) {
        char *device = VLconfigGetAttribute("XSCREENCONFIG", names[0], "device");
        result = records::same_text(device, "QVTXp9000") || records::same_text(device, "QVTXp9100");
        VLconfigFreeAttribute("device");
    }
    VLconfigFreeClassNames(names);
    return result;
}

int VLconfig_unusable(void)
{
    return store.unusable;
}

int VLconfig_exists(void)
{
    struct stat st;
    return stat(file_path().c_str(), &st) == 0 || errno != ENOENT;
}

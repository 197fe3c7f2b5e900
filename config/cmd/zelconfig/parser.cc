#include "parser.h"

#include "except.h"
#include "records.h"
#include "ui.h"
#include "vlconfig.h"
#include "xmalloc.h"
#include "zel_root.h"
#include "zeltest.h"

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
    bool inited = false; // the library holds the file (VLconfigInited)
    int fillCount = 0;   // next free VLConfigRec slot while reading
} store;

const char *const kStoredClasses[] = {"XDISPLAY", "XSCREEN", "XSCREENCONFIG", "XINPUT"};
const char *const kTestClass = "TESTEDOK";
const char *const kTestInstance = "TestedOK";
const char *const kTestAttribute = "TestedByUser";
const char *const kNoGuiMarker = "/tmp/root/var/tmp/zelconfig.nogui";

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

// An "XINPUT" instance without "buttons" is an input device other than the
// pointer (a tablet, say): no mapping record stands for it.
bool unmanaged(const char *className, const char *instanceName)
{
    if (!records::same_text(className, classDevNames[REC_XINPUT]))
        return false;
    bool pointer = VLconfigGetAttribute(className, instanceName, "buttons") != nullptr;
    VLconfigFreeAttribute("buttons");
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

// Stores one instance; a refusal (a name the file cannot hold) is reported,
// since that instance would otherwise be lost without a word.
void store_instance(const char *className, const char *instanceName, const AttrPair *pairs, int count)
{
    std::vector<VLconfigAttr> attrs;
    for (int i = 0; i < count; ++i)
        attrs.push_back({pairs[i].name, pairs[i].value});
    if (VLconfigSetInstance(className, instanceName, attrs.data(), count) != 0) {
        std::string problem = std::string("cannot store [") + className + " \"" + (instanceName ? instanceName : "") +
                              "\"]: " + VLconfigError();
        ui_notice(problem.c_str());
    }
}

// Creates the empty marker of a final check on a read-only root. The file
// lies below /tmp: a planted link, hard link, FIFO or foreign file is left
// alone (O_NONBLOCK: opening a FIFO without reader fails instead of waiting).
void mark_no_gui()
{
    int fd = open(zel::root_path(kNoGuiMarker).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  0644);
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
    if (!open_library())
        return -1;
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
    // A save keeps the input devices no mapping record stands for; emptying
    // the configuration (no records) removes them too.
    for (const char *className : classDevNames)
        remove_instances(className, instances != nullptr);
    remove_instances(kTestClass, false);
    if (!instances)
        return;
    if (suppress)
        wasTestedOK = 2;
    if (!(suppress && !VLconfig_exists())) {
        for (int i = 0; i < n; ++i) {
            const ConfigInstance &record = instances[i];
            if (record.count < 1 || !record.className || record.className[0] == '_')
                continue;
            store_instance(record.className, record.attrs[0].value, record.attrs + 1, record.count - 1);
        }
    }
    if (wasTestedOK != 0) {
        std::string value = std::to_string(wasTestedOK);
        AttrPair mark = {const_cast<char *>(kTestAttribute), value.data()};
        store_instance(kTestClass, kTestInstance, &mark, 1);
    }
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
    if (!store.inited && !open_library())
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

int VLconfig_exists(void)
{
    struct stat st;
    return stat(file_path().c_str(), &st) == 0 || errno != ENOENT;
}

// The CDModule interface: the supported devices of each category, the
// mapping of chosen devices onto configuration instances, the manufacturer
// and model of stored devices, and the end of the module's use.
#include "categories.h"
#include "conf.h"
#include "displaymodes.h"
#include "dvc.h"
#include "instances.h"
#include "zel_root.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

// POSIX leaves this declaration to the program; run_command passes it on so that children inherit
// the environment.
extern char **environ;

namespace devcatalog {

std::string database_path(const char *dir, std::string_view name) { return find_database_file(dir, name).path; }

Section read_section(DatabaseFile &file, const char *name, const char *key1, const char *key2)
{
    return Section(devinfodb_rdkeyvalsec(file.stream.get(), name, key1, key2));
}

std::string decorated_board_model(const DbSection *adapter_info, std::string model)
{
    // VideoMemory counts kilobytes: 32768 becomes 32 and gives " (32MB)", while 512 is less than a
    // whole megabyte and gives " (512K)". The division drops a remainder, so 1536 gives 1MB. A
    // missing, zero or text entry leaves the model as it is.
    const DbEntry *memory = find_entry(adapter_info, "VideoMemory");
    long kilobytes = memory && memory->kind == DB_INTEGER ? memory->value.integer : 0;
    if (kilobytes == 0)
        return model;
    long megabytes = kilobytes / 1024;
    const char *suffix = megabytes ? "MB)" : "K)";
    // A model that already carries a size in the same unit is kept, so the text is not given a
    // second one.
    if (model.find(suffix) != std::string::npos)
        return model;
    return model + " (" + std::to_string(megabytes ? megabytes : kilobytes) + suffix;
}

} // namespace devcatalog

using namespace devcatalog;

namespace {

// The database sections of one category's files, read on first demand and
// kept until CDModuleFinish; value1 holds the manufacturer, value2 the
// model and path the file's path.
struct CategoryList {
    DbSection *head = nullptr;
    // Must equal the number of sections in the list: CDModuleGetSupportedDevices sizes its array
    // by it and then walks the list.
    int32_t count = 0;
};

struct CatalogState {
    CategoryList lists[NUM_CATEGORIES];
};

// Filled by category_list and emptied by CDModuleFinish. Nothing here takes a lock around it.
CatalogState catalog;

void release(CategoryList &list)
{
    while (DbSection *section = list.head) {
        // The next pointer is read before the section that holds it is freed. The loop leaves head
        // null, which makes the next category_list call read the files again.
        list.head = section->next;
        devinfodb_free_keyvalsec(section);
    }
    list.count = 0;
}

// The directory of the files a list names, open while they are read: the
// files of one directory stand together in the list, and each opens by its
// name relative to the directory instead of along its whole path.
class ListedDirectory {
public:
    ListedDirectory() = default;
    // A copy would close the same descriptor a second time.
    ListedDirectory(const ListedDirectory &) = delete;
    ListedDirectory &operator=(const ListedDirectory &) = delete;
    ~ListedDirectory() { close_dir(); }

    // A descriptor of the directory of `path`; AT_FDCWD when it does not open.
    int of(const char *path)
    {
        const char *slash = std::strrchr(path, '/');
        // "/a/b/c.ptr" gives "/a/b". A path without a slash gives an empty directory, which never
        // opens, so its name is resolved against the current directory.
        std::string_view dir(path, slash ? slash - path : 0);
        if (dir != path_) {
            close_dir();
            // Remembered before the open is tried, so a directory that fails to open is not tried
            // again for each of its files. A descriptor handed out earlier is closed once another
            // directory is asked for.
            path_ = dir;
            fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        return fd_ >= 0 ? fd_ : AT_FDCWD;
    }

private:
    void close_dir()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
    std::string path_;
    int fd_ = -1;
};

// The index is not checked here; the caller must have done so. Sections are put at the front, so
// the list runs opposite to the order of devinfodb_filelist. A category that yielded no section
// has a null head and is read again on the next call.
CategoryList &category_list(int32_t category)
{
    CategoryList &list = catalog.lists[category];
    if (list.head)
        return list;
    const Category &info = categories[category];
    char **files = devinfodb_filelist(info.dir, info.ext);
    ListedDirectory directory;
    for (char **file = files; file && *file; file++) {
        // The last argument keeps only the entries the list needs: VideoMemory for boards, none
        // for the other categories. Manufacturer and model arrive separately in value1 and value2.
        // A cached section therefore cannot serve a lookup of other keys; info_section reads the
        // file anew for that.
        DbSection *section = read_file_section(*file, info.section, info.manufacturer_key, info.model_key,
                                               directory.of(*file), info.list_entry);
        // A file without the category's section is left out of the list, and its path is freed
        // here because no section takes it over.
        if (!section) {
            std::free(*file);
            continue;
        }
        // The memory size is added once, while the list is built, so the stored model already has
        // its final text. The new text is allocated with heap_copy because it replaces one that is
        // released with free.
        if (category == CAT_DISPLAY && section->value2) {
            std::string model = decorated_board_model(section, section->value2);
            if (model != section->value2) {
                std::free(section->value2);
                section->value2 = heap_copy(model);
            }
        }
        // The section takes over the path string itself, so after the loop only the array of
        // pointers is freed.
        section->path = *file;
        section->next = list.head;
        list.head = section;
        list.count++;
    }
    std::free(files);
    return list;
}

bool is_file_attr(const char *name)
{
    for (const Category &category : categories)
        if (name && std::strcmp(name, category.file_attr) == 0)
            return true;
    return false;
}

// The section `name` of the file a device record names, with its path.
Section info_section(const DeviceRecord &record, const char *name)
{
    if (record.category < 0 || record.category >= NUM_CATEGORIES)
        return nullptr;
    const char *file = nullptr;
    // The last pair naming a file wins, and the file attribute of any category counts. The
    // directory searched depends on the record's category alone.
    for (int32_t i = 0; i < record.count; i++)
        if (is_file_attr(record.attrs[i].name))
            file = record.attrs[i].value;
    if (!file || std::strcmp(file, ZEL_UNKNOWN) == 0)
        return nullptr;
    DatabaseFile found = find_database_file(categories[record.category].dir, file);
    Section section = read_section(found, name);
    if (section)
        section->path = heap_copy(found.path);
    return section;
}

// Searches from the back, so a pair appended later overrides an earlier one of the same name. An
// empty list gives ZEL_UNKNOWN, which is how XDISPLAY gets its names when no pointer or screen was
// chosen.
std::string last_value(const Pairs &pairs, const char *name)
{
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair)
        if (pair->first == name)
            return pair->second;
    return ZEL_UNKNOWN;
}

// Stands in for a device whose database section cannot be read, so that its instance still has a
// name, a manufacturer and a model.
Pairs unknown_device(int32_t category)
{
    std::string prefix = dnsNames[category];
    return {{"name", ZEL_UNKNOWN}, {prefix + "Manufacturer", ZEL_UNKNOWN}, {prefix + "Model", ZEL_UNKNOWN}};
}

bool is_set(const char *device) { return device && std::strcmp(device, ZEL_UNKNOWN) != 0; }

// The XINPUT instance of a pointer or the _keyboard instance of a keyboard.
Pairs device_attributes(const DeviceRecord &record, int32_t category)
{
    Section config = info_section(record, "CONFIG_INFO");
    if (!config)
        return unknown_device(category);
    bool pointer = category == CAT_POINTER;
    // The name is put first and skipped in the loop below, so it appears once even if the file
    // repeats it.
    Pairs pairs{{"name", entry_value(config.get(), "name").value_or(ZEL_UNKNOWN)}};
    std::optional<std::string> listed_dev; // a pointer's own "dev" entries are held back
    for (const DbEntry *entry = config->entries; entry; entry = entry->next) {
        if (same_key(entry->key, "name"))
            continue;
        if (pointer && same_key(entry->key, "dev")) {
            // Only the first one in list order is kept, which is the last "dev" line of the file.
            if (!listed_dev)
                listed_dev = entry_text(*entry);
            continue;
        }
        pairs.emplace_back(entry->key, entry_text(*entry));
    }
    // The device set in the record comes first. Without one, a pointer takes the "dev" of its
    // file, or ZEL_UNKNOWN if it has none, and a keyboard takes /dev/vt00.
    std::string dev = is_set(record.device) ? record.device : pointer ? listed_dev.value_or(ZEL_UNKNOWN) : "/dev/vt00";
    std::string prefix = dnsNames[category];
    pairs.emplace_back("dev", dev);
    pairs.emplace_back(categories[category].file_attr, base_name(config->path));
    pairs.emplace_back(prefix + "Manufacturer", or_unknown(first_pair_value(record, "Manufacturer")));
    pairs.emplace_back(prefix + "Model", or_unknown(first_pair_value(record, "Model")));
    // The checksum is passed on only when the record carries one; no placeholder is written for
    // it.
    const char *checksum_name = chkNames[indByDev[category]];
    if (const char *checksum = first_pair_value(record, checksum_name))
        pairs.emplace_back(checksum_name, checksum);
    return pairs;
}

// The names under which the X server loads a board's driver.
struct DriverNames {
    std::string name;
    std::string handler;
    std::string init;
};

// Everything from ".ddx" on is dropped. "abc.ddx" gives "QVTXabc", "ddxQVTXabc.so.1" and
// "QVTXabcInit". "XF86.abc.ddx" gives "QVTXxf86.abc" and "xf86.abc.ddx" gives "TBZxf86.abc"; these
// two forms use an init function whose name does not depend on the rest of the module name.
DriverNames driver_names(std::string module)
{
    std::string base = module.substr(0, module.find(".ddx"));
    if (size_t upper = base.find("XF86."); upper != std::string::npos) {
        base.replace(upper, 5, "xf86.");
        return {"QVTX" + base, "ddxQVTX" + base + ".so.1", "QVTXxf86Init"};
    }
    if (base.find("xf86.") != std::string::npos)
        return {"TBZ" + base, "ddxTBZ" + base + ".so.1", "TBZxf86Init"};
    return {"QVTX" + base, "ddxQVTX" + base + ".so.1", "QVTX" + base + "Init"};
}

// The XSCREEN instance of a display adapter.
Pairs screen_attributes(const DeviceRecord &adapter)
{
    Section info = info_section(adapter, "ADAPTER_INFO");
    if (!info)
        return unknown_device(CAT_DISPLAY);
    std::optional<std::string> module = entry_value(info.get(), "Module");
    // Without a Module entry no driver name can be formed, and the instance gets no pairs at all,
    // unlike the placeholders for a missing section.
    if (!module)
        return {};
    DriverNames names = driver_names(*module);
    return {{"name", names.name},
            {"ddxHandler", names.handler},
            {"ddxInitFunc", names.init},
            {"AdapterManufacturer", or_unknown(first_pair_value(adapter, "Manufacturer"))},
            {"AdapterModel", or_unknown(first_pair_value(adapter, "Model"))}};
}

// Adding 0.5 before the cast rounds to the nearest centimetre: 17 inches are 43.18 cm and give
// "17-inch (43cm)".
std::string size_text(int32_t diagonal)
{
    // In 64 bits: the centimetres of a large diagonal do not fit 32.
    return std::to_string(diagonal) + "-inch (" + std::to_string(static_cast<int64_t>(diagonal * 2.54 + 0.5)) + "cm)";
}

// The XSCREENCONFIG instance of an adapter and a monitor.
Pairs screen_config_attributes(const DeviceRecord &adapter, const DeviceRecord &monitor)
{
    Section description = info_section(monitor, "MONITOR_DESCRIPTION");
    if (!description)
        return unknown_device(CAT_MONITOR);
    Section info = info_section(adapter, "ADAPTER_INFO");
    if (!info)
        return {};
    std::optional<std::string> pmi_file = entry_value(info.get(), "PMIFile");
    bool desktops = has_string_entry(info.get(), "Desktops", "Enabled");
    // The diagonal assumed when the monitor's file gives no usable CRTSize: 10 inches for a
    // laptop, otherwise 17.
    int32_t diagonal = has_string_entry(info.get(), "Laptop", "True") ? 10 : 17;
    const char *checksum = first_pair_value(adapter, "DisplayChksum");
    // May be null; the lookup of "dcm" and the loop at the end both treat that as a section
    // without entries.
    Section config = info_section(adapter, "CONFIG_INFO");
    std::string dcm = entry_value(config.get(), "dcm").value_or("Adapter");
    std::optional<std::string> module = entry_value(info.get(), "Module");
    if (!module || module->find(".ddx") == std::string::npos)
        return {};

    // A size of 0 would be no size at all, one beyond 32 bits no diagonal an
    // instance can carry: the default stands then.
    const DbEntry *crt_size = find_entry(description.get(), "CRTSize");
    if (crt_size && crt_size->kind == DB_INTEGER && crt_size->value.integer > 0 &&
        crt_size->value.integer <= INT32_MAX)
        diagonal = static_cast<int32_t>(crt_size->value.integer);
    // Resolution, depth, dots per inch and refresh rate below are all taken from this one mode, so
    // they agree with each other. The dots per inch also depend on the diagonal, which must be
    // settled by now.
    Mode mode = default_mode(display_modes(info->path, description->path));
    std::string res = std::to_string(mode.width) + "x" + std::to_string(mode.height);
    Dpi dpi = dpi_of(diagonal, mode.width, mode.height);
    std::string name = base_name(info->path);
    if (name.ends_with(".xqa"))
        name.resize(name.size() - 4);

    Pairs pairs{{"name", name},
                {"device", driver_names(*module).name},
                {"res", res},
                {"defdepth", std::to_string(depth_of(mode.colors))},
                {"size", size_text(diagonal)},
                {"board", std::string(relative_name(categories[CAT_DISPLAY].vendor_dirs, info->path))},
                {"monitor", std::string(relative_name(categories[CAT_MONITOR].vendor_dirs, description->path))},
                {"dpix", std::to_string(dpi.x)},
                {"dpiy", std::to_string(dpi.y)}};
    if (desktops)
        pairs.emplace_back("desktop", res);
    if (checksum)
        pairs.emplace_back("DisplayChksum", checksum);
    // Exactly one of "pmifile" and "hz" is written: a board that names a PMI file gets no refresh
    // rate here.
    if (pmi_file)
        pairs.emplace_back("pmifile", database_path(svpmi_dir, *pmi_file));
    else
        pairs.emplace_back("hz", rate_text(mode.hz));
    pairs.emplace_back("MonitorManufacturer", or_unknown(first_pair_value(monitor, "Manufacturer")));
    pairs.emplace_back("MonitorModel", or_unknown(first_pair_value(monitor, "Model")));
    pairs.emplace_back("dcm", dcm);
    // These entries come after the computed pairs, so a "name" among them is the one last_value
    // finds for listOfScreens. "dcm" is left out because it was added above, with its default.
    for (const DbEntry *entry = config ? config->entries : nullptr; entry; entry = entry->next)
        if (!same_key(entry->key, "dcm"))
            pairs.emplace_back(entry->key, entry_text(*entry));
    return pairs;
}

// The manufacturer and model pairs of the device whose file is `file`.
Pairs manufacturer_and_model(int32_t category, const char *file)
{
    const Category &info = categories[category];
    // A null file name is looked up as an empty one. When no section is found the result is empty,
    // and the caller appends nothing.
    DatabaseFile found = find_database_file(info.dir, file ? file : "");
    Section section = read_section(found, info.section, info.manufacturer_key, info.model_key);
    if (!section)
        return {};
    std::string model = or_unknown(section->value2);
    // Tested on value2 so that a memory size is not attached to the ZEL_UNKNOWN placeholder.
    if (category == CAT_DISPLAY && section->value2)
        model = decorated_board_model(section.get(), model);
    std::string prefix = dnsNames[category];
    return {{prefix + "Manufacturer", or_unknown(section->value1)}, {prefix + "Model", model}};
}

// Starts a program with its argument vector and waits for it; the status
// a shell would give (127 when it cannot be started).
int32_t run_command(const std::vector<std::string> &argv)
{
    // The pointers borrow the strings of argv, which outlive the call. No shell is involved and
    // posix_spawn does not search PATH, so the first argument must be the program's path, and argv
    // must not be empty.
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return 127;
    int status;
    // A wait interrupted by a signal is repeated; giving up would leave the child unreaped.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return 127;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child killed by signal 9 gives 137, as in a shell.
    return 128 + WTERMSIG(status);
}

} // namespace

// Nothing is read here, since the lists are loaded on first demand, so there is no error text to
// set.
DEVCATALOG_API unsigned char CDModuleInit(char ** /*errorText*/) { return 1; }

// Returns the number of records, 0 for a category without devices or -1 for an unknown category;
// in the last two cases *devices is not written. The records and their strings are heap copies
// that the caller frees, and they stay valid after CDModuleFinish has dropped the cached list.
DEVCATALOG_API int32_t CDModuleGetSupportedDevices(int32_t category, DeviceRecord **devices)
{
    if (category < 0 || category >= NUM_CATEGORIES)
        return -1;
    const CategoryList &list = category_list(category);
    if (list.count == 0)
        return 0;
    const Category &info = categories[category];
    DeviceRecord *records = heap_array<DeviceRecord>(list.count);
    DeviceRecord *record = records;
    for (const DbSection *section = list.head; section; section = section->next, record++) {
        std::string_view relative = relative_name(info.vendor_dirs, section->path);
        const char *model = section->value2 ? section->value2 : ZEL_UNKNOWN;
        record->category = category;
        record->name = heap_copy(listed_name(relative));
        record->device = heap_copy(listed_device(category, model));
        record->attrs = heap_array<AttrPair>(3);
        record->attrs[0] = heap_pair("Manufacturer", section->value1 ? section->value1 : ZEL_UNKNOWN);
        record->attrs[1] = heap_pair("Model", model);
        record->attrs[2] = heap_pair(info.file_attr, relative);
        record->count = 3;
    }
    *devices = records;
    return list.count;
}

DEVCATALOG_API DbSection *GetInfoDBSection(DeviceRecord *record, const char *section)
{
    if (!record || !section)
        return nullptr;
    // Ownership passes to the caller, who must free the section through the reader.
    return info_section(*record, section).release();
}

DEVCATALOG_API int32_t CDModuleGetDeviceMapping(DeviceRecord *devices, int32_t count, ConfigInstance **mapping)
{
    const DeviceRecord *chosen[NUM_CATEGORIES] = {};
    bool any = false;
    for (int32_t i = 0; i < count; i++) {
        int32_t category = devices[i].category;
        if (category >= 0 && category < NUM_CATEGORIES) {
            // A later device of the same category replaces an earlier one. The pointer refers to
            // the caller's array and is used only during this call.
            chosen[category] = &devices[i];
            any = true;
        }
    }
    if (!any)
        return -1;

    Pairs pairs[NUM_RECORD_TYPES];
    if (chosen[CAT_POINTER])
        pairs[REC_XINPUT] = device_attributes(*chosen[CAT_POINTER], CAT_POINTER);
    if (chosen[CAT_KEYBOARD])
        pairs[REC_KEYBOARD] = device_attributes(*chosen[CAT_KEYBOARD], CAT_KEYBOARD);
    if (chosen[CAT_DISPLAY])
        pairs[REC_XSCREEN] = screen_attributes(*chosen[CAT_DISPLAY]);
    // A screen configuration needs both devices, since its mode is worked out from the board's
    // file and the monitor's file together.
    if (chosen[CAT_DISPLAY] && chosen[CAT_MONITOR])
        pairs[REC_XSCREENCONFIG] = screen_config_attributes(*chosen[CAT_DISPLAY], *chosen[CAT_MONITOR]);
    // Filled last because it refers to the pointer and the screen by the names chosen above.
    pairs[REC_XDISPLAY] = {{"name", "0"},
                           {"coreKeyboard", "IKBD"},
                           {"corePointer", last_value(pairs[REC_XINPUT], "name")},
                           {"listOfScreens", last_value(pairs[REC_XSCREENCONFIG], "name")}};

    std::vector<ConfigInstance> instances;
    // Each record type gets an instance, even one without pairs, so the array has a fixed length
    // and is indexed by type.
    for (int32_t type = 0; type < NUM_RECORD_TYPES; type++)
        instances.push_back(make_instance(classDevNames[type], pairs[type]));
    *mapping = heap_instances(instances);
    return NUM_RECORD_TYPES;
}

DEVCATALOG_API int32_t CDModuleGetManufModel(ConfigInstance *instances, ConfigInstance **copies, int32_t count)
{
    std::vector<ConfigInstance> out;
    int32_t screen = -1; // the last XSCREEN instance takes the board's names
    for (int32_t i = 0; i < count; i++) {
        out.push_back(copy_instance(instances[i]));
        if (instances[i].className && std::strcmp(instances[i].className, "XSCREEN") == 0)
            screen = i;
    }
    // Every copy is made first, so names given to the XSCREEN copy stay even
    // when that instance comes after the one naming the board.
    for (int32_t i = 0; i < count; i++)
        for (int32_t p = 0; p < instances[i].count; p++)
            for (int32_t category = 0; category < NUM_CATEGORIES; category++) {
                const AttrPair &pair = instances[i].attrs[p];
                if (!pair.name || std::strcmp(pair.name, categories[category].file_attr) != 0)
                    continue;
                // Pointer, keyboard and monitor names go to the copy of the instance that names
                // the file. A board's names go to the XSCREEN copy and are dropped when there is
                // none.
                ConfigInstance *target = category != CAT_DISPLAY ? &out[i] : screen >= 0 ? &out[screen] : nullptr;
                if (target)
                    append_pairs(*target, manufacturer_and_model(category, pair.value));
            }
    *copies = heap_instances(out);
    return 1;
}

// Releases the cached lists, so a later request reads the database again. The programs are also
// taken from below the root, so a sandbox runs its own. Only the status of devlinks is returned;
// the results of the two commands before it are ignored.
DEVCATALOG_API int32_t CDModuleFinish(void)
{
    for (CategoryList &list : catalog.lists)
        release(list);
    // Remove the frame-buffer link, then let the system rebuild its device
    // nodes and links.
    run_command({zel::root_path("/usr/bin/rm"), "-f", zel::root_path("/dev/fb0")});
    // Runs before devlinks because the links are made for the device nodes that drvconfig sets up.
    run_command({zel::root_path("/usr/sbin/drvconfig")});
    return run_command({zel::root_path("/usr/sbin/devlinks")});
}

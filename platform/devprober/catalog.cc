#include "catalog.h"

#include "categories.h"
#include "conf.h"
#include "devinfodb.h"
#include "dvc.h"
#include "fs_read.h"
#include "paths.h"
#include "records.h"
#include "zel_root.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <strings.h>
#include <vector>

namespace devprober {
namespace {

// The keys of a board's "PCI_INFO" section.
constexpr const char *kPciSection = "PCI_INFO";
constexpr const char *kPciVendorKey = "VendorID";
constexpr const char *kPciDeviceKey = "DeviceID";

// What the probe asks devcatalog: the database files of a category, a
// board's PCI section, and a file's manufacturer and model as the device
// lists give them. Each file is read once; listing a whole category would
// read all of its files.
struct Devcatalog {
    decltype(&devinfodb_filelist) file_list = nullptr;
    decltype(&devinfodb_open) open = nullptr;
    decltype(&devinfodb_close) close = nullptr;
    decltype(&devinfodb_rdkeyvalsec) read_section = nullptr;
    decltype(&devinfodb_free_keyvalsec) free_section = nullptr;
    CDModuleGetManufModelFn manufacturer_and_model = nullptr;
};

// The module stays loaded for the rest of the process, as zelconfig keeps
// its own binding of it; both share one copy (same file).
const Devcatalog *devcatalog(std::string &error)
{
    static std::optional<Devcatalog> loaded;
    if (loaded)
        return &*loaded;
    std::string path = zel::root_path(paths::kDevcatalog);
    void *handle = dlopen(path.c_str(), RTLD_NOW);
    if (!handle) {
        error = "cannot load " + path + ": " + dlerror();
        return nullptr;
    }
    error.clear();
    auto bind = [&]<typename Fn>(Fn &slot, const char *symbol) {
        slot = reinterpret_cast<Fn>(dlsym(handle, symbol));
        if (!slot && error.empty())
            error = path + " does not provide " + symbol;
    };
    Devcatalog module;
    bind(module.file_list, "devinfodb_filelist");
    bind(module.open, "devinfodb_open");
    bind(module.close, "devinfodb_close");
    bind(module.read_section, "devinfodb_rdkeyvalsec");
    bind(module.free_section, "devinfodb_free_keyvalsec");
    bind(module.manufacturer_and_model, "CDModuleGetManufModel");
    if (!error.empty()) {
        dlclose(handle);
        return nullptr;
    }
    return &loaded.emplace(module);
}

// The full paths of a category's database files, in devcatalog's order.
std::vector<std::string> database_files(const Devcatalog &module, int32_t category)
{
    std::vector<std::string> paths;
    char **files = module.file_list(devcatalog::categories[category].dir, devcatalog::categories[category].ext);
    for (char **file = files; file && *file; file++) {
        paths.emplace_back(*file);
        free(*file);
    }
    free(files);
    return paths;
}

std::optional<uint32_t> entry_number(const DbEntry &entry)
{
    if (entry.kind == DB_INTEGER)
        return entry.value.integer >= 0 ? std::optional<uint32_t>(uint32_t(entry.value.integer)) : std::nullopt;
    return parse_number(entry.value.string);
}

// Whether some entry called `key` holds the number `wanted`.
bool section_has_number(const DbSection &section, const char *key, uint32_t wanted)
{
    for (const DbEntry *e = section.entries; e; e = e->next)
        if (strcasecmp(e->key, key) == 0 && entry_number(*e) == wanted)
            return true;
    return false;
}

bool names_pci_device(const Devcatalog &module, const std::string &board, uint16_t vendor, uint16_t device)
{
    FILE *stream = module.open(board.c_str());
    if (!stream)
        return false;
    DbSection *section = module.read_section(stream, kPciSection, nullptr, nullptr);
    module.close(stream);
    if (!section)
        return false;
    bool match = section_has_number(*section, kPciVendorKey, vendor) &&
                 section_has_number(*section, kPciDeviceKey, device);
    module.free_section(section);
    return match;
}

const char *pair_value(const ConfigInstance &instance, const std::string &name)
{
    for (int32_t i = 0; i < instance.count; ++i)
        if (instance.attrs[i].name && instance.attrs[i].name == name)
            return instance.attrs[i].value;
    return nullptr;
}

void release_instances(ConfigInstance *instances, int32_t count)
{
    for (int32_t i = 0; instances && i < count; ++i) {
        release_pairs(instances[i].attrs, instances[i].count);
        free(instances[i].className);
    }
    free(instances);
}

// The listed device of a category whose database file, relative to the
// category directory, is `file`: its manufacturer and model as devcatalog
// reads them from the file (one "XSCREEN" instance naming the file takes
// them for every category), named as the device lists name it. Nothing when
// the file lacks the category's section, which keeps it off the lists.
std::optional<CatalogEntry> listed_entry(const Devcatalog &module, int32_t category, std::string_view file)
{
    std::string file_text(file);
    AttrPair names_file{const_cast<char *>(extraAttrDev[category]), file_text.data()};
    ConfigInstance asked{const_cast<char *>("XSCREEN"), &names_file, 1};
    ConfigInstance *answer = nullptr;
    if (!module.manufacturer_and_model(&asked, &answer, 1) || !answer)
        return std::nullopt;
    std::string prefix = dnsNames[category];
    const char *manufacturer = pair_value(*answer, prefix + "Manufacturer");
    const char *model = pair_value(*answer, prefix + "Model");
    std::optional<CatalogEntry> entry;
    if (manufacturer && model)
        entry = CatalogEntry{std::string(devcatalog::listed_name(file)), devcatalog::listed_device(category, model),
                             manufacturer, model, file_text};
    release_instances(answer, 1);
    return entry;
}

} // namespace

bool catalog_available(std::string &error)
{
    return devcatalog(error) != nullptr;
}

std::optional<CatalogEntry> find_board(uint16_t vendor, uint16_t device)
{
    std::string error;
    const Devcatalog *module = devcatalog(error);
    if (!module)
        return std::nullopt;
    // Boards in the order of their file names: the first listed one that
    // names the IDs is the answer, and the files after it need not be read.
    const bool vendor_dirs = devcatalog::categories[CAT_DISPLAY].vendor_dirs;
    std::vector<std::pair<std::string, std::string>> boards; // relative name, path
    for (std::string &path : database_files(*module, CAT_DISPLAY)) {
        std::string file(devcatalog::relative_name(vendor_dirs, path));
        boards.emplace_back(std::move(file), std::move(path));
    }
    std::sort(boards.begin(), boards.end());
    for (const auto &[file, path] : boards)
        if (names_pci_device(*module, path, vendor, device))
            if (auto entry = listed_entry(*module, CAT_DISPLAY, file))
                return entry;
    return std::nullopt;
}

std::optional<CatalogEntry> find_device(int32_t category, std::string_view file)
{
    std::string error;
    const Devcatalog *module = devcatalog(error);
    if (!module)
        return std::nullopt;
    const bool vendor_dirs = devcatalog::categories[category].vendor_dirs;
    for (const std::string &path : database_files(*module, category))
        if (devcatalog::relative_name(vendor_dirs, path) == file)
            return listed_entry(*module, category, file);
    return std::nullopt;
}

} // namespace devprober

#include "catalog.h"

#include "conf.h"
#include "devinfodb.h"
#include "dvc.h"
#include "fs_read.h"
#include "paths.h"
#include "records.h"
#include "zel_root.h"

#include <cstring>
#include <dlfcn.h>
#include <strings.h>

namespace devprober {
namespace {

// The keys of a board's "PCI_INFO" section.
constexpr const char *kPciSection = "PCI_INFO";
constexpr const char *kPciVendorKey = "VendorID";
constexpr const char *kPciDeviceKey = "DeviceID";

struct Devcatalog {
    CDModuleGetSupportedDevicesFn supported_devices = nullptr;
    decltype(&GetInfoDBSection) info_section = nullptr;
    decltype(&devinfodb_free_keyvalsec) free_section = nullptr;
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
    auto bind = [&](const char *symbol) {
        void *address = dlsym(handle, symbol);
        if (!address && error.empty())
            error = path + " does not provide " + symbol;
        return address;
    };
    Devcatalog module;
    error.clear();
    module.supported_devices = reinterpret_cast<CDModuleGetSupportedDevicesFn>(bind("CDModuleGetSupportedDevices"));
    module.info_section = reinterpret_cast<decltype(&GetInfoDBSection)>(bind("GetInfoDBSection"));
    module.free_section = reinterpret_cast<decltype(&devinfodb_free_keyvalsec)>(bind("devinfodb_free_keyvalsec"));
    if (!error.empty()) {
        dlclose(handle);
        return nullptr;
    }
    return &loaded.emplace(module);
}

// The device records devcatalog lists for a category, released on scope exit.
class DeviceList {
public:
    DeviceList(const Devcatalog &module, int32_t category)
    {
        int32_t n = module.supported_devices(category, &records_);
        count_ = n > 0 && records_ ? n : 0;
    }
    ~DeviceList()
    {
        for (int32_t i = 0; i < count_; ++i)
            release_record(records_[i]);
        free(records_);
    }
    DeviceList(const DeviceList &) = delete;
    DeviceList &operator=(const DeviceList &) = delete;

    DeviceRecord *begin() { return records_; }
    DeviceRecord *end() { return records_ + count_; }

private:
    DeviceRecord *records_ = nullptr;
    int32_t count_ = 0;
};

const char *pair_value(const DeviceRecord &record, const char *name)
{
    for (int32_t i = 0; i < record.count; ++i)
        if (std::strcmp(record.attrs[i].name, name) == 0)
            return record.attrs[i].value;
    return nullptr;
}

CatalogEntry entry_of(const DeviceRecord &record)
{
    auto text = [](const char *value) { return std::string(value ? value : ZEL_UNKNOWN); };
    return CatalogEntry{text(record.name), text(record.device), text(pair_value(record, "Manufacturer")),
                        text(pair_value(record, "Model")), text(pair_value(record, extraAttrDev[record.category]))};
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

bool names_pci_device(const Devcatalog &module, DeviceRecord &board, uint16_t vendor, uint16_t device)
{
    DbSection *section = module.info_section(&board, kPciSection);
    if (!section)
        return false;
    bool match = section_has_number(*section, kPciVendorKey, vendor) &&
                 section_has_number(*section, kPciDeviceKey, device);
    module.free_section(section);
    return match;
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
    DeviceList boards(*module, CAT_DISPLAY);
    std::optional<CatalogEntry> found;
    for (DeviceRecord &board : boards) {
        if (!names_pci_device(*module, board, vendor, device))
            continue;
        CatalogEntry entry = entry_of(board);
        if (!found || entry.file < found->file)
            found = std::move(entry);
    }
    return found;
}

std::optional<CatalogEntry> find_device(int32_t category, std::string_view file)
{
    std::string error;
    const Devcatalog *module = devcatalog(error);
    if (!module)
        return std::nullopt;
    DeviceList devices(*module, category);
    for (DeviceRecord &record : devices) {
        CatalogEntry entry = entry_of(record);
        if (entry.file == file)
            return entry;
    }
    return std::nullopt;
}

} // namespace devprober

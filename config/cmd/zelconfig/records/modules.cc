/*
 * Loads the probe and devcatalog as shared objects, looks up their entry points by name and turns
 * the records they return into the working sets. InitModules comes first, because the probe, the
 * catalogue's initialisation and the list loading all call through the tables it fills. The
 * modules are not closed again, since those tables point into them. List entries borrow their
 * texts from the device records, so the texts must outlive the lists.
 */
#include "modules.h"

#include "xmalloc.h"
#include "zel_root.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <numeric>
#include <string>
#include <vector>

// A global because compareCombies receives only two indices. It is set for the length of one sort
// in LoadDeviceLists and is null afterwards.
DeviceListEntry *targetList;

namespace {

const char *const kPlatformDir = "/usr/velora/platform/";
const char *const kArchitecture = "i386";
const char *const kProbeModule = "/config/modules/probe/devprober.so";
const char *const kConfigModule = "/config/modules/config/devcatalog.so";

// The order must follow the PM_ slot numbers, and that of the next table the CM_ ones: bind stores
// the address of name i in slot i.
const char *const kProbeSymbols[PM_SLOTS] = {"ProbeInit", "Probe", "ProbeFinish", "ProbeMonitor"};
const char *const kConfigSymbols[CM_SLOTS] = {"CDModuleInit", "CDModuleGetSupportedDevices",
                                              "CDModuleGetDeviceMapping", "CDModuleMultiScreenDevices",
                                              "CDModuleFinish"};
// devcatalog entry points that the run calls without looking whether they
// are bound; a module without one is refused instead of crashing later.
const char *const kRequiredConfigSymbols[] = {"CDModuleGetSupportedDevices", "CDModuleGetDeviceMapping",
                                              "CDModuleFinish", "CDModuleGetManufModel",
                                              "CDModuleGetDeviceOptions"};

std::string module_path(const char *module)
{
    return zel::root_path(std::string(kPlatformDir) + kArchitecture + module);
}

// RTLD_NOW resolves the module's functions while opening it, so an unresolved one is reported here
// and not at its first call. Returns null after printing the reason.
void *open_module(const std::string &path)
{
    void *handle = dlopen(path.c_str(), RTLD_NOW);
    if (!handle)
        std::fprintf(stderr, "Error opening: %s  --  %s\n", path.c_str(), dlerror());
    return handle;
}

// A name the module does not export leaves null in its slot and is no error here; callers test the
// slot or rely on the required list.
void bind(void *handle, const char *const *symbols, int slots, void **table)
{
    for (int slot = 0; slot < slots; ++slot)
        table[slot] = dlsym(handle, symbols[slot]);
}

// Orders two optional texts; an entry without the text comes first, and two
// without it are equal.
int compare_present(const char *a, const char *b)
{
    if (a && b)
        return std::strcmp(a, b);
    // Each test counts as 0 or 1: only b present gives 0 - 1 = -1, only a present gives 1, neither
    // gives 0.
    return (a != nullptr) - (b != nullptr);
}

} // namespace

const char *LastPairValue(const DeviceRecord &record, const char *name)
{
    // The scan does not stop at a match, so a later pair replaces an earlier one. The result
    // points into the record and is not a copy.
    const char *value = nullptr;
    for (int32_t i = 0; i < record.count; ++i)
        if (records::same_text(record.attrs[i].name, name))
            value = record.attrs[i].value;
    return value;
}

// The tables are filled as it goes, so after -1 the probe slots may already be bound; the return
// value, not a filled slot, tells whether the run can proceed.
int InitModules(void **probeTable, void **configTable)
{
    void *probe = open_module(module_path(kProbeModule));
    if (!probe)
        return -1;
    bind(probe, kProbeSymbols, PM_SLOTS, probeTable);

    std::string catalog_path = module_path(kConfigModule);
    void *catalog = open_module(catalog_path);
    if (!catalog)
        return -1;
    bind(catalog, kConfigSymbols, CM_SLOTS, configTable);
    // These two have no slot in the table and are kept in bound:: instead.
    bound::CDModuleGetDeviceOptions =
        reinterpret_cast<CDModuleGetDeviceOptionsFn>(dlsym(catalog, "CDModuleGetDeviceOptions"));
    bound::CDModuleGetManufModel = reinterpret_cast<CDModuleGetManufModelFn>(dlsym(catalog, "CDModuleGetManufModel"));

    // Stops at the first absent name. CDModuleInit and CDModuleMultiScreenDevices are not
    // required, so their slots may stay null.
    for (const char *symbol : kRequiredConfigSymbols) {
        if (!dlsym(catalog, symbol)) {
            std::fprintf(stderr, "Error opening: %s  --  the module lacks the entry point %s\n", catalog_path.c_str(),
                         symbol);
            return -1;
        }
    }
    return 0;
}

int ProbeDevices(void **probeTable)
{
    // Cleared first so that the early return below leaves no count from a previous probe.
    DevAttrCount = 0;
    auto init = module_entry<ProbeInitFn>(probeTable, PM_INIT);
    auto probe = module_entry<ProbeFn>(probeTable, PM_PROBE);
    if (!init)
        return 0;
    char *message = nullptr;
    // The probe runs only after a non-zero answer from init; otherwise the count stays 0.
    if (init(&message) && probe)
        DevAttrCount = probe(&DevAttrs);
    // A negative count or a null array becomes 0, so loops over DevAttrs never start on them.
    if (DevAttrCount < 0 || !DevAttrs)
        DevAttrCount = 0;
    return DevAttrCount;
}

// Also -1 without a message when the module has no CDModuleInit.
int ConfigEditInit(void)
{
    auto init = module_entry<CDModuleInitFn>(ConfigModule, CM_INIT);
    if (!init)
        return -1;
    char *error = nullptr;
    if (init(&error))
        return 1;
    if (error)
        std::fprintf(stderr, "%s\n", error);
    return -1;
}

DeviceListEntry *MakeDevList(DeviceRecord *records, int n)
{
    // Room for one entry even when n is 0, so the caller gets a block to free in every case. Only
    // the array is the caller's; the texts belong to the records or are the shared ZEL_UNKNOWN.
    auto *entries = static_cast<DeviceListEntry *>(xmalloc(sizeof(DeviceListEntry) * (n > 0 ? n : 1)));
    for (int i = 0; i < n; ++i) {
        const char *manufacturer = LastPairValue(records[i], "Manufacturer");
        const char *model = LastPairValue(records[i], "Model");
        entries[i] = {records[i].category, records[i].name, records[i].device,
                      const_cast<char *>(manufacturer ? manufacturer : ZEL_UNKNOWN),
                      const_cast<char *>(model ? model : ZEL_UNKNOWN)};
    }
    return entries;
}

int compareDevices(const DeviceListEntry *a, const DeviceListEntry *b)
{
    if (a->category != b->category)
        return a->category < b->category ? -1 : 1;
    // Zero means equal, so only a difference returns here and the model decides between devices of
    // one manufacturer.
    if (int order = compare_present(a->manufacturer, b->manufacturer))
        return order;
    return compare_present(a->model, b->model);
}

int compareCombies(int i, int j)
{
    return compareDevices(&targetList[i], &targetList[j]);
}

// Sorts a list of indices instead of the devices, then applies that one order to entries and
// records alike; sorting the two arrays separately could break their pairing.
void LoadDeviceLists(void)
{
    auto supported = module_entry<CDModuleGetSupportedDevicesFn>(ConfigModule, CM_GET_SUPPORTED);
    for (int c = 0; c < NUM_CATEGORIES; ++c) {
        AttrDevList[c] = static_cast<DeviceRecord **>(xmalloc(sizeof(DeviceRecord *)));
        *AttrDevList[c] = nullptr;
        int32_t count = supported ? supported(c, AttrDevList[c]) : 0;
        // A count without an array, or a negative one, is taken as an empty category.
        cntDevList[c] = count > 0 && *AttrDevList[c] ? count : 0;

        DeviceRecord *records = *AttrDevList[c];
        DeviceListEntry *entries = MakeDevList(records, cntDevList[c]);
        std::vector<int> order(cntDevList[c]);
        std::iota(order.begin(), order.end(), 0);
        targetList = entries;
        // Stable, so devices that compare equal keep devcatalog's order.
        std::stable_sort(order.begin(), order.end(), [](int i, int j) { return compareCombies(i, j) < 0; });

        size_t slots = order.empty() ? 1 : order.size();
        DevList[c] = static_cast<DeviceListEntry **>(xmalloc(sizeof(DeviceListEntry *)));
        *DevList[c] = static_cast<DeviceListEntry *>(xmalloc(sizeof(DeviceListEntry) * slots));
        auto *sorted = static_cast<DeviceRecord *>(xmalloc(sizeof(DeviceRecord) * slots));
        // With order {2, 0, 1}, slot 0 of both arrays receives device 2, slot 1 device 0 and slot
        // 2 device 1.
        for (size_t k = 0; k < order.size(); ++k) {
            (*DevList[c])[k] = entries[order[k]];
            sorted[k] = records[order[k]];
        }
        // Only the two unsorted arrays are released. The copies are shallow, so the names and
        // pairs they point to remain in use. Freeing records this way requires devcatalog to have
        // allocated the array with malloc.
        std::free(entries);
        std::free(records);
        *AttrDevList[c] = sorted;
        targetList = nullptr;
    }
}

#include "reconcile.h"
#include "records.h"

#include "attrdefs.h"
#include "doconfig.h"
#include "modules.h"
#include "passwd.h"
#include "root_fs.h"
#include "run_options.h"
#include "ui.h"
#include "vlconfig_store.h"
#include "xmalloc.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using records::determined;
using records::same_text;
using records::unknown;

const char *or_unknown(const char *text)
{
    return text ? text : ZEL_UNKNOWN;
}

// A prefixed manufacturer or model attribute ("AdapterManufacturer") of an
// instance, or null.
const char *named_value(ConfigInstance *instance, int category, const char *what)
{
    std::string name = std::string(dnsNames[category]) + what;
    return GetAttributeValue(instance, 1, name.c_str());
}

// The current device of the category takes the manufacturer and model of its
// record's first two pairs.
void select_from_record(int category)
{
    DevRec[category].manufacturer = AttrDevRec[category].attrs[0].value;
    DevRec[category].model = AttrDevRec[category].attrs[1].value;
}

void make_unknown(DeviceListEntry &entry, int category)
{
    entry = {category, nullptr, nullptr, unknown(), unknown()};
}

// ---- Steps of the run ------------------------------------------------------

void read_stored_checksums()
{
    for (int k = 0; k < NUM_CHECKSUMS; ++k) {
        VLconfigSums[k] = nullptr;
        for (int i = 0; i < VLConfigRec_cnt; ++i) {
            if (GetRecordType(&VLConfigRec[i]) == chkInds[k]) {
                VLconfigSums[k] = GetAttributeValue(&VLConfigRec[i], 1, chkNames[k]);
                break;
            }
        }
    }
}

// CopyMappingRecExMan appended "Unknown" manufacturer and model pairs where
// the stored instance had none; each mapping record keeps exactly the stored
// attributes.
void drop_added_names()
{
    for (int t = 0; t < NUM_RECORD_TYPES; ++t)
        if (afterEx[t] != beforeEx[t])
            attrMapping[t].count = beforeEx[t];
}

// The manufacturer and model texts of the database files the stored records
// name, through devcatalog. The stored names stay the ones in force (a stored
// device the database does not know must still show as such); the copies
// the database appended would otherwise grow the file on every rewrite.
void enrich_from_database()
{
    ConfigInstance *copies = nullptr;
    if (bound::CDModuleGetManufModel(attrMapping, &copies, attrMapCount) && copies)
        AdoptManufModel(copies, KEEP_FIRST_PAIR);
    if (copies) {
        attrMappingVL = copies;
        attrMapCountVL = attrMapCount;
    }
}

void first_configuration_from_probe()
{
    CreateAttrsFromProbe(DevAttrs, DevAttrCount);
    for (int c = 0; c < NUM_CATEGORIES; ++c) {
        DeviceListEntry *entry = MakeDevList(&AttrDevRec[c], 1);
        DevRec[c] = *entry;
        xfree(entry);
        make_unknown(VLDevRec[c], DevRec[c].category);
    }
}

void apply_defaults()
{
    for (int c = 0; c < NUM_CATEGORIES; ++c) {
        if (!DevRec[c].manufacturer) {
            make_unknown(DevRec[c], c);
            make_unknown(VLDevRec[c], c);
        }
        if (!AttrDevRec[c].attrs) {
            AttrDevRec[c].category = DevRec[c].category;
            AttrDevRec[c].name = DevRec[c].name;
            AttrDevRec[c].device = DevRec[c].device;
            SetDevicePairs(&AttrDevRec[c], nullptr, nullptr, devNameAttr[c], nullptr);
            DevRec[c].manufacturer = DevRec[c].model = unknown();
        }
    }
}

// The run result before the cycle; sets ChkMask.
int run_result()
{
    int undefined = VLconfig_all_defined();
    int result = undefined ? -(256 + undefined) : 0;
    if (wasTestedOK == 3)
        return 0;
    for (int k = 0; k < 2; ++k) { // display and pointer; the keyboard is never compared
        const DeviceRecord &record = AttrDevRec[k];
        if (record.count > 3)
            currentSums[k] = record.attrs[3].value;
        if (currentSums[k] && !same_text(currentSums[k], VLconfigSums[k]))
            result = -(-result | (1 << attrDevOffs[chkInds[k]]));
    }
    if (wasTestedOK == 0)
        result = -128;
    else if (wasTestedOK == 2)
        result = 0;
    ChkMask = -result;
    return result;
}

// The ends of the run before any screen; true with *result set when the run
// ends.
bool ends_early(int computed, int *result)
{
    if (!test_only_mode && !no_arg_mode && !get_server_mode() && VLconfig_all_defined() == 0) {
        std::fputs("All devices are configured...\n", stderr);
        *result = computed ? computed : 1;
        return true;
    }
    if (!test_only_mode)
        return false;
    *result = computed;
    if (computed >= 0 || (computed <= -256 && FirstReboot()))
        return true;
    // Without the start-up marker ask_for_passwd asks nothing and answers 0.
    if (ask_for_passwd() != 0) {
        *result = -16;
        return true;
    }
    return false;
}

// Boot-time check: the lists are loaded only now, and the probed devices
// that wait for them are selected.
void select_waiting_devices()
{
    LoadDeviceLists();
    if (!attrMapping)
        return;
    for (int c = 0; c < NUM_CATEGORIES; ++c) {
        if (!devToSet[c])
            continue;
        int i = GetSelectedDevice(c);
        if (i == -1)
            continue;
        if (i < -1)
            i = -(i + 2);
        const DeviceRecord &probed = AttrDevRec[c];
        bool has_checksum = probed.count > 3;
        SetDevicePairs(&AttrDevRec[c], nullptr, nullptr, extraAttrDev[c], nullptr,
                       has_checksum ? probed.attrs[3].name : nullptr, has_checksum ? probed.attrs[3].value : nullptr);
        DevRec[c].manufacturer = DevRec[c].model = unknown();
        SetSelectedDevice(c, i);
    }
}

// ---- Weighing one probe record ---------------------------------------------

struct Probed {
    const char *manufacturer, *model, *file, *checksum;
};

// The checksum of a probe record: its pair 3; the monitor without one takes
// the display adapter's.
const char *probed_checksum(DeviceRecord *records, int n, int i)
{
    if (records[i].count >= 4)
        return records[i].attrs[3].value;
    if (records[i].category != CAT_MONITOR)
        return nullptr;
    const char *checksum = nullptr;
    for (int j = 0; j < n; ++j)
        if (records[j].category == CAT_DISPLAY && records[j].count > 3)
            checksum = records[j].attrs[3].value;
    return checksum;
}

void merge_one(DeviceRecord &probe, const Probed &probed)
{
    const int c = probe.category;
    const char *key = extraAttrDev[c];
    const int t = devAttrs[c];
    const int k = indByDev[c];
    const char *storedSum = VLconfigSums[k];
    const char *storedManufacturer = or_unknown(named_value(&attrMapping[t], c, "Manufacturer"));
    const char *storedModel = or_unknown(named_value(&attrMapping[t], c, "Model"));
    DeviceRecord &current = AttrDevRec[c];

    SetDevicePairs(&current, storedManufacturer, storedModel, key,
                   GetAttributeValue(VLConfigRec, VLConfigRec_cnt, key));
    select_from_record(c);

    bool stays = !probed.manufacturer || !probed.model ||
                 (same_text(storedManufacturer, probed.manufacturer) && same_text(storedModel, probed.model)) ||
                 !determined(probed.manufacturer) ||
                 (determined(storedManufacturer) && probed.checksum && same_text(storedSum, probed.checksum));
    auto keep_with_checksum = [&] {
        if (probed.checksum)
            SetDevicePairs(&current, current.attrs[0].value, current.attrs[1].value, key, current.attrs[2].value,
                           chkNames[k], probed.checksum);
        select_from_record(c);
    };
    if (stays) {
        keep_with_checksum();
        return;
    }

    SetDevicePairs(&current, probed.manufacturer, probed.model, key, probed.file);
    select_from_record(c);
    int i = GetSelectedDevice(c);
    if (i == -1) {
        SetDevicePairs(&current, nullptr, nullptr, key, nullptr);
        keep_with_checksum();
        return;
    }
    if (i < -1) {
        // The stored manufacturer's unlisted model stays; it keeps the probed
        // checksum like every other outcome, so that the change is seen.
        if (same_text(storedManufacturer, probed.manufacturer)) {
            keep_with_checksum();
            return;
        }
        i = -(i + 2);
    }
    if (cntDevList[c] == 0) {
        devToSet[c] = 1;
        MoveAttribute(&current, &probe);
        return;
    }
    SetDevicePairs(&current, nullptr, nullptr, key, nullptr, probed.checksum ? chkNames[k] : nullptr, probed.checksum);
    select_from_record(c);
    SetSelectedDevice(c, i);
}

} // namespace

void CopyDevRec(const DeviceListEntry *src, DeviceListEntry *dst)
{
    *dst = *src;
}

void CreateAttrsFromProbe(DeviceRecord *records, int n)
{
    // Every category is reset, not only the first n: a probe that reports
    // fewer than four devices would otherwise leave the others' records with
    // category 0, and their placeholders would be mapped as display adapters.
    for (int i = 0; i < NUM_CATEGORIES; ++i)
        AttrDevRec[i] = {i, nullptr, nullptr, nullptr, 0};
    for (int i = 0; i < n; ++i)
        if (records[i].category >= 0 && records[i].category < NUM_CATEGORIES)
            MoveAttribute(&AttrDevRec[records[i].category], &records[i]);
}

void CreateAttrsFromFile(ConfigInstance *instances, int n)
{
    for (int i = 0; i < n; ++i) {
        int t = GetRecordType(&instances[i]);
        if (t < 0 || t == REC_XDISPLAY)
            continue;
        int c = attrDevs[t];
        if (AttrDevRec[c].device)
            continue;
        VLDevRec[c].category = DevRec[c].category = AttrDevRec[c].category = c;
        AttrDevRec[c].name = DevRec[c].name;
        AttrDevRec[c].device = DevRec[c].device;
        SetDevicePairs(&AttrDevRec[c], named_value(&instances[i], c, "Manufacturer"),
                       named_value(&instances[i], c, "Model"), extraAttrDev[c],
                       GetAttributeValue(instances, n, extraAttrDev[c]));
        DevRec[c].manufacturer = VLDevRec[c].manufacturer = xstrdup(AttrDevRec[c].attrs[0].value);
        DevRec[c].model = VLDevRec[c].model = xstrdup(AttrDevRec[c].attrs[1].value);
    }
}

void MergeConfigsWithProbe(DeviceRecord *records)
{
    int n = DevAttrCount;
    if (VLConfigRec_cnt < 5) {
        for (int i = 0; i < n; ++i) {
            int c = records[i].category;
            if (c >= 0 && c < NUM_CATEGORIES && AttrDevRec[c].category != c)
                DevRec[c].category = AttrDevRec[c].category = c;
        }
    }
    for (int i = 0; i < n; ++i) {
        DeviceRecord &probe = records[i];
        if (probe.category < 0 || probe.category >= NUM_CATEGORIES)
            continue;
        Probed probed = {LastPairValue(probe, "Manufacturer"), LastPairValue(probe, "Model"),
                         LastPairValue(probe, extraAttrDev[probe.category]), probed_checksum(records, n, i)};
        merge_one(probe, probed);
    }
}

int VLconfig_all_defined(void)
{
    if (!VLconfig_exists())
        return 7;
    int mask = 0;
    return CheckUnknownsOnExit(0, 0, &mask) == 1 ? mask : 0;
}

bool ReconcileConfiguration(int *result)
{
    for (void *&slot : ProbeModule)
        slot = nullptr;
    for (void *&slot : ConfigModule)
        slot = nullptr;
    if (InitModules(ProbeModule, ConfigModule) != 0) {
        *result = -1;
        return true;
    }
    ConfigEditInit();
    if (get_server_mode()) {
        ui_init();
        return false;
    }

    bool probed = ProbeDevices(ProbeModule) != 0;
    if (ReadVLconfigFile() == -2) {
        *result = 1; // a file that is there but unreadable is never written over
        return true;
    }
    if (!test_only_mode)
        LoadDeviceLists();
    if (VLConfigRec_cnt) {
        read_stored_checksums();
        CreateAttrsFromFile(VLConfigRec, VLConfigRec_cnt);
        CreateMappingRecords();
        drop_added_names();
        enrich_from_database();
        if (probed)
            MergeConfigsWithProbe(DevAttrs);
    } else if (probed) {
        first_configuration_from_probe();
    }
    apply_defaults();
    ui_init();

    int computed = run_result();
    wasTestedOK = 0;
    if (ends_early(computed, result))
        return true;

    if (test_only_mode)
        select_waiting_devices();
    if (!attrMapping) {
        auto map_devices = module_entry<CDModuleGetDeviceMappingFn>(ConfigModule, CM_GET_MAPPING);
        attrMapCount = map_devices(AttrDevRec, NUM_CATEGORIES, &attrMapping);
    }
    return false;
}

int do_xconfig(void)
{
    int result = 0;
    if (ReconcileConfiguration(&result))
        return result;
    result = do_config();
    if (get_server_mode())
        return result;
    if (checkforfbdevice() > 0 && wasTestedOK == 0 && !not_regular() && !get_dump_mode())
        module_entry<CDModuleFinishFn>(ConfigModule, CM_FINISH)();
    return result;
}

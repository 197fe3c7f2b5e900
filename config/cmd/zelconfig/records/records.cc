/*
 * Holds the device and attribute records of one run in shared globals and provides the operations
 * that copy, edit, trim and free them. CreateMappingRecords sorts the stored instances of
 * VLConfigRec by GetRecordType and deep-copies them into attrMapping, one slot per type, so
 * VLConfigRec has to be filled first; AdoptManufModel indexes those slots directly and needs them
 * built. A new selection travels from a DevList entry into DevRec and AttrDevRec, then through the
 * bound mapping entry point back into the attrMapping slots that the category affects. Mapping
 * records own their strings, while DevRec and VLDevRec only point at strings held elsewhere, which
 * is why replaced device arrays stay allocated.
 */
#include "records.h"

#include "xmalloc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

DeviceListEntry DevRec[NUM_CATEGORIES];
DeviceListEntry VLDevRec[NUM_CATEGORIES];
DeviceRecord AttrDevRec[NUM_CATEGORIES];
DeviceRecord **AttrDevList[NUM_CATEGORIES];
DeviceListEntry **DevList[NUM_CATEGORIES];
int32_t cntDevList[NUM_CATEGORIES];
ConfigInstance *attrMapping;
int32_t attrMapCount;
ConfigInstance *attrMappingVL;
int32_t attrMapCountVL;
ConfigInstance *VLConfigRec;
int32_t VLConfigRec_cnt;
DeviceRecord *DevAttrs;
int32_t DevAttrCount;
char *currentSums[NUM_CHECKSUMS];
char *VLconfigSums[NUM_CHECKSUMS];
int32_t devToSet[NUM_CATEGORIES];
int32_t beforeEx[NUM_RECORD_TYPES];
int32_t afterEx[NUM_RECORD_TYPES];
int32_t ChkMask;
int wasTestedOK;
int suppress;
int curMapIdx[ATTR_INDEX_SLOTS];
int owcMapIdx[ATTR_INDEX_SLOTS];
int *genMapIdx = curMapIdx;

void *ProbeModule[PM_SLOTS];
void *ConfigModule[CM_SLOTS];
namespace bound {
CDModuleGetDeviceOptionsFn CDModuleGetDeviceOptions;
CDModuleGetManufModelFn CDModuleGetManufModel;
} // namespace bound

bool records::same_text(const char *a, const char *b)
{
    return a && b && std::strcmp(a, b) == 0;
}

bool records::determined(const char *text)
{
    return text && std::strcmp(text, ZEL_UNKNOWN) != 0;
}

char *records::unknown()
{
    return const_cast<char *>(ZEL_UNKNOWN);
}

namespace {

using records::determined;
using records::same_text;
using records::unknown;

// A count of 0 still gets room for one pair. CreateMappingRecords takes a null attrs as "slot not
// filled", so a copy of an instance without pairs needs a real array.
AttrPair *new_pairs(int32_t count)
{
    return static_cast<AttrPair *>(xmalloc(sizeof(AttrPair) * (count > 0 ? count : 1)));
}

AttrPair duplicate_pair(const char *name, const char *value)
{
    return AttrPair{xstrdup(name), xstrdup(value)};
}

AttrPair *find_pair(const ConfigInstance &inst, const char *name)
{
    for (int32_t i = 0; i < inst.count; ++i)
        if (same_text(inst.attrs[i].name, name))
            return &inst.attrs[i];
    return nullptr;
}

// Starts dst as a copy of src with room for `extra` pairs more.
void copy_with_room(ConfigInstance *dst, const ConfigInstance *src, int32_t extra)
{
    dst->className = xstrdup(src->className);
    dst->attrs = new_pairs(src->count + extra);
    for (int32_t i = 0; i < src->count; ++i)
        dst->attrs[i] = duplicate_pair(src->attrs[i].name, src->attrs[i].value);
    // The spare room is not counted: the caller appends with count++, so count stays the number of
    // valid pairs.
    dst->count = src->count;
}

} // namespace

void MoveAttribute(DeviceRecord *dst, const DeviceRecord *src)
{
    *dst = *src;
}

void MoveAttributeChkSum(DeviceRecord *dst, const DeviceRecord *src)
{
    dst->category = src->category;
    dst->name = src->name;
    dst->device = src->device;
    // Three pairs against four means that the source has no checksum and the destination carries
    // one at index 3. The pairs are duplicated because the source array belongs to the device
    // list: a fourth pair does not fit there, and sharing strings would give them two owners.
    // dst->count is already 4 and needs no change.
    if (src->count == 3 && dst->count == 4) {
        AttrPair checksum = dst->attrs[3];
        AttrPair *pairs = new_pairs(4);
        for (int i = 0; i < 3; ++i)
            pairs[i] = duplicate_pair(src->attrs[i].name, src->attrs[i].value);
        pairs[3] = duplicate_pair(checksum.name, checksum.value);
        dst->attrs = pairs;
    } else {
        dst->attrs = src->attrs;
        dst->count = src->count;
    }
}

// Overwrites dst without freeing it, so a filled dst must go through FreeMappingRec first, as the
// callers here do.
void CopyMappingRec(ConfigInstance *dst, const ConfigInstance *src)
{
    copy_with_room(dst, src, 0);
}

void CopyMappingRecExMan(ConfigInstance *dst, const ConfigInstance *src)
{
    int type = GetRecordType(src);
    // REC_NONE is below the range and the display type above it; neither has a device category to
    // take a prefix from.
    if (type < REC_XINPUT || type > REC_XSCREENCONFIG) {
        CopyMappingRec(dst, src);
        return;
    }
    std::string prefix = dnsNames[attrDevs[type]];
    const std::string keys[2] = {prefix + "Manufacturer", prefix + "Model"};
    bool missing[2];
    int32_t extra = 0;
    for (int k = 0; k < 2; ++k) {
        // Counting the gaps first lets the array be allocated once at its final size. An XSCREEN
        // with only AdapterModel gives missing = {true, false} and extra = 1, and
        // AdapterManufacturer then lands behind the existing pairs.
        missing[k] = !find_pair(*src, keys[k].c_str());
        extra += missing[k];
    }
    copy_with_room(dst, src, extra);
    for (int k = 0; k < 2; ++k)
        if (missing[k])
            dst->attrs[dst->count++] = duplicate_pair(keys[k].c_str(), ZEL_UNKNOWN);
}

// Leaving the record empty makes a second call harmless: it frees null pointers and loops over
// zero pairs. CreateMappingRecords relies on this when it frees slots that were only zeroed.
void FreeMappingRec(ConfigInstance *inst)
{
    std::free(inst->className);
    for (int32_t i = 0; i < inst->count; ++i) {
        std::free(inst->attrs[i].name);
        std::free(inst->attrs[i].value);
    }
    std::free(inst->attrs);
    *inst = ConfigInstance{};
}

int GetRecordType(const ConfigInstance *inst)
{
    for (int type = 0; type < NUM_RECORD_TYPES; ++type) {
        if (!same_text(inst->className, classDevNames[type]))
            continue;
        // An XINPUT without "buttons" ends the search at once, because no later type could share
        // its class name.
        if (type == REC_XINPUT && !find_pair(*inst, "buttons"))
            return REC_NONE;
        return type;
    }
    return REC_NONE;
}

// The result points into the instance, so it dangles once SetAttributeValue, RemoveAttribute or
// FreeMappingRec touches that pair.
char *GetAttributeValue(ConfigInstance *instances, int n, const char *name)
{
    for (int i = 0; i < n; ++i)
        if (AttrPair *pair = find_pair(instances[i], name))
            return pair->value;
    return nullptr;
}

void SetAttributeValue(ConfigInstance *instances, int n, const char *name, const char *value)
{
    for (int i = 0; i < n; ++i) {
        ConfigInstance &inst = instances[i];
        if (AttrPair *pair = find_pair(inst, name)) {
            char *copy = xstrdup(value); // before the free: value may be that very string
            std::free(pair->value);
            pair->value = copy;
        } else {
            inst.attrs = static_cast<AttrPair *>(xrealloc(inst.attrs, sizeof(AttrPair) * (inst.count + 1)));
            inst.attrs[inst.count++] = duplicate_pair(name, value);
        }
    }
}

void RemoveAttribute(ConfigInstance *instances, int n, const char *name)
{
    for (int i = 0; i < n; ++i) {
        ConfigInstance &inst = instances[i];
        AttrPair *pair = find_pair(inst, name);
        if (!pair)
            continue;
        std::free(pair->name);
        std::free(pair->value);
        AttrPair *end = inst.attrs + inst.count;
        // The number moved excludes the removed pair and those before it: with 4 pairs and a match
        // at index 1, two pairs move down. For the last pair it is zero.
        std::memmove(pair, pair + 1, sizeof(AttrPair) * (end - pair - 1));
        --inst.count;
    }
}

void DropRepeatedAttributes(ConfigInstance *inst, int32_t stored, RepeatedKept kept)
{
    // Keeping the first, an appended pair goes when its name stands before
    // it; keeping the last, any pair goes when an appended pair after it has
    // its name. Names only the stored pairs hold keep every copy; pair 0
    // always stays.
    for (int32_t i = 1; i < inst->count;) {
        // With KEEP_LAST_PAIR only appended pairs after i are searched. Take stored = 3 and the
        // names name, MouseModel, ptrfile, MouseManufacturer, MouseModel: at i = 1 the search
        // covers 3 to 4, finds the name at 4 and drops pair 1. With KEEP_FIRST_PAIR pairs 1 and 2
        // are skipped as stored, and at i = 4 the search from 1 finds the earlier MouseModel and
        // drops pair 4.
        int32_t from = kept == KEEP_FIRST_PAIR ? 1 : std::max(i + 1, stored);
        int32_t to = kept == KEEP_FIRST_PAIR ? i : inst->count;
        bool drop = false;
        if (kept == KEEP_LAST_PAIR || i >= stored)
            for (int32_t j = from; j < to && !drop; ++j)
                drop = same_text(inst->attrs[j].name, inst->attrs[i].name);
        if (!drop) {
            ++i;
            continue;
        }
        std::free(inst->attrs[i].name);
        std::free(inst->attrs[i].value);
        std::memmove(inst->attrs + i, inst->attrs + i + 1, sizeof(AttrPair) * (inst->count - i - 1));
        // The index does not advance after a drop, since the next pair has moved into place i.
        // Losing a stored pair moves the border to the appended ones down too; otherwise the first
        // appended pair would count as stored.
        --inst->count;
        if (i < stored)
            --stored;
    }
}

// The positions are fixed: AdoptManufModel reads the manufacturer at 0 and the model at 1, and
// MoveAttributeChkSum expects the checksum at 3. Arguments may point into the record's old array,
// because it is not freed.
void SetDevicePairs(DeviceRecord *record, const char *manufacturer, const char *model, const char *key,
                    const char *file, const char *checksumName, const char *checksum)
{
    int32_t count = checksum ? 4 : 3;
    AttrPair *pairs = new_pairs(count);
    pairs[0] = duplicate_pair("Manufacturer", manufacturer ? manufacturer : ZEL_UNKNOWN);
    pairs[1] = duplicate_pair("Model", model ? model : ZEL_UNKNOWN);
    pairs[2] = duplicate_pair(key, file ? file : ZEL_UNKNOWN);
    if (checksum)
        pairs[3] = duplicate_pair(checksumName, checksum);
    record->attrs = pairs;
    record->count = count;
}

void AdoptManufModel(const ConfigInstance *copies, RepeatedKept kept)
{
    for (int c = 0; c < NUM_CATEGORIES; ++c) {
        ConfigInstance &inst = attrMapping[devAttrs[c]];
        // Read before FreeMappingRec clears the count; DropRepeatedAttributes needs it to tell
        // stored pairs from appended ones. An equal count is taken as nothing gained.
        int32_t stored = inst.count;
        if (copies[devAttrs[c]].count == stored)
            continue;
        FreeMappingRec(&inst);
        CopyMappingRec(&inst, &copies[devAttrs[c]]);
        DropRepeatedAttributes(&inst, stored, kept);

        std::string prefix = dnsNames[c];
        const char *file = GetAttributeValue(&inst, 1, extraAttrDev[c]);
        if (!file)
            file = GetAttributeValue(attrMapping, attrMapCount, extraAttrDev[c]);
        DeviceRecord &record = AttrDevRec[c];
        record = DeviceRecord{c, nullptr, nullptr, nullptr, 0};
        SetDevicePairs(&record, GetAttributeValue(&inst, 1, (prefix + "Manufacturer").c_str()),
                       GetAttributeValue(&inst, 1, (prefix + "Model").c_str()), extraAttrDev[c], file);
        // Both entries share the strings of the new array, so freeing record.attrs would leave
        // DevRec and VLDevRec dangling.
        DevRec[c] = VLDevRec[c] = DeviceListEntry{c, nullptr, nullptr, record.attrs[0].value, record.attrs[1].value};
    }
}

int GetDevTypeByName(const char *keyword)
{
    for (int category = 0; category < NUM_CATEGORIES; ++category)
        if (same_text(keyword, catnames[category]))
            return category;
    return -1;
}

int GetSelectedDevice(int category)
{
    // The monitor is looked up by its current entry like every other
    // category: a copy frozen at its first sighting would keep showing the
    // old monitor after the user picked another one.
    const char *manufacturer;
    const char *model;
    if (genMapIdx == curMapIdx) {
        manufacturer = DevRec[category].manufacturer;
        model = DevRec[category].model;
    } else {
        manufacturer = VLDevRec[category].manufacturer ? VLDevRec[category].manufacturer : unknown();
        model = VLDevRec[category].model ? VLDevRec[category].model : unknown();
    }

    if (!determined(DevRec[category].manufacturer))
        return -1;
    if (cntDevList[category] == 0)
        return 0;
    const DeviceListEntry *list = *DevList[category];
    int result = -1;
    for (int i = 0; i < cntDevList[category]; ++i) {
        if (!same_text(list[i].manufacturer, manufacturer))
            continue;
        if (same_text(list[i].model, model))
            return i;
        // The offset of 2 keeps a manufacturer-only match apart from -1 (not found) and from index
        // 0: a first match at i = 0 gives -2, at i = 1 gives -3. Only the first one is kept, while
        // the loop goes on looking for an exact match.
        if (result == -1)
            result = -(i + 2);
    }
    return result;
}

void SetSelectedDevice(int category, int index)
{
    // Also covers an empty list, so DevList is not dereferenced while its cell is unset.
    if (index < 0 || index >= cntDevList[category])
        return;
    DeviceListEntry &current = DevRec[category];
    const DeviceListEntry &chosen = (*DevList[category])[index];
    if (same_text(chosen.model, current.model) && same_text(chosen.manufacturer, current.manufacturer))
        return;
    current.model = chosen.model;
    current.manufacturer = chosen.manufacturer;
    current.name = chosen.name;
    current.device = chosen.device;
    // Has to come before the mapping call, which reads AttrDevRec to derive the new records.
    MoveAttributeChkSum(&AttrDevRec[category], &(*AttrDevList[category])[index]);

    // Without the entry point the selection stays changed and the mapping records keep their old
    // contents.
    auto map_devices = module_entry<CDModuleGetDeviceMappingFn>(ConfigModule, CM_GET_MAPPING);
    if (!map_devices)
        return;
    ConfigInstance *fresh = nullptr;
    int32_t count = map_devices(AttrDevRec, NUM_CATEGORIES, &fresh);
    if (!fresh)
        return;
    // The row lists record types and ends early at a negative entry. Types beyond either array are
    // skipped.
    for (int32_t type : mapRecsEffByDev[category]) {
        if (type < 0)
            break;
        if (type >= count || type >= attrMapCount)
            continue;
        FreeMappingRec(&attrMapping[type]);
        CopyMappingRec(&attrMapping[type], &fresh[type]);
    }
    // The slots above received deep copies, so the whole fresh array can be released, including
    // records that were not used.
    for (int32_t i = 0; i < count; ++i)
        FreeMappingRec(&fresh[i]);
    std::free(fresh);
}

void ResetWorkingSets(void)
{
    for (int c = 0; c < NUM_CATEGORIES; ++c) {
        DevRec[c] = VLDevRec[c] = DeviceListEntry{};
        AttrDevRec[c] = DeviceRecord{};
        AttrDevList[c] = nullptr;
        DevList[c] = nullptr;
        cntDevList[c] = devToSet[c] = 0;
    }
    attrMapping = attrMappingVL = VLConfigRec = nullptr;
    attrMapCount = attrMapCountVL = VLConfigRec_cnt = 0;
    DevAttrs = nullptr;
    DevAttrCount = 0;
    for (int i = 0; i < NUM_CHECKSUMS; ++i)
        currentSums[i] = VLconfigSums[i] = nullptr;
    for (int t = 0; t < NUM_RECORD_TYPES; ++t)
        beforeEx[t] = afterEx[t] = 0;
    ChkMask = wasTestedOK = 0;
    for (int i = 0; i < ATTR_INDEX_SLOTS; ++i)
        curMapIdx[i] = owcMapIdx[i] = 0;
    genMapIdx = curMapIdx;
}

void CreateMappingRecords(void)
{
    attrMapCount = NUM_RECORD_TYPES;
    attrMapping = static_cast<ConfigInstance *>(xmalloc(sizeof(ConfigInstance) * NUM_RECORD_TYPES));
    // Zeroed slots let the loop call FreeMappingRec on them before their first copy, and leave
    // attrs null where no instance arrives.
    std::memset(attrMapping, 0, sizeof(ConfigInstance) * NUM_RECORD_TYPES);
    for (int i = 0; i < VLConfigRec_cnt; ++i) {
        // An instance of no type (an "XINPUT" that is not the pointer) has no
        // mapping slot: taking the display's would lose "XDISPLAY" from the
        // written file. The store keeps such instances as they are.
        int t = GetRecordType(&VLConfigRec[i]);
        if (t < 0)
            continue;
        // When two stored instances have the same type the later one wins, in the slot and in both
        // counts. afterEx minus beforeEx is the number of "Unknown" pairs added, 0 to 2.
        beforeEx[t] = VLConfigRec[i].count;
        FreeMappingRec(&attrMapping[t]);
        CopyMappingRecExMan(&attrMapping[t], &VLConfigRec[i]);
        afterEx[t] = attrMapping[t].count;
    }
    // Types without a stored instance still get their class name, with no pairs.
    for (int t = 0; t < NUM_RECORD_TYPES; ++t)
        if (!attrMapping[t].attrs)
            attrMapping[t].className = xstrdup(classDevNames[t]);
}

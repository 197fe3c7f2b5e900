// zelconfig/records: working sets, bound modules, run options, record operations. Calls nothing above.
//
// The working sets of one run of zelconfig and the operations on its records.
//
// Every working set lives in records.cc, zero or null at start (genMapIdx
// points at curMapIdx). They own the records they hold; records replaced
// during a run are not freed, since the process ends soon after. The module
// binding fills the bound entry-point tables below; the reconciliation, the
// store, the screens and the silent paths read and change the sets.
//
// The two entry points of devcatalog that live outside the tables share their
// names with the prototypes in dvc.h, so they are kept in namespace `bound`:
// bound::CDModuleGetDeviceOptions, bound::CDModuleGetManufModel.
#pragma once

#include "conf.h"
#include "dev.h"
#include "dvc.h"

#include <cstdint>

// ---- Working sets ----------------------------------------------------------

extern DeviceListEntry DevRec[NUM_CATEGORIES];   // per category the device selected now
extern DeviceListEntry VLDevRec[NUM_CATEGORIES]; // per category the device of the stored VLconfig
extern DeviceRecord AttrDevRec[NUM_CATEGORIES];  // per category the current record, checksum included
// Per category a cell holding the array of every device devcatalog supports,
// and a cell holding the matching list entries (same order), cntDevList long.
extern DeviceRecord **AttrDevList[NUM_CATEGORIES];
extern DeviceListEntry **DevList[NUM_CATEGORIES];
extern int32_t cntDevList[NUM_CATEGORIES];

extern ConfigInstance *attrMapping; // the configuration to write, indexed by RecordType
extern int32_t attrMapCount;        // 5 once built
extern ConfigInstance *attrMappingVL; // the mapping derived from the stored file
extern int32_t attrMapCountVL;
extern ConfigInstance *VLConfigRec; // every instance read from the stored VLconfig
extern int32_t VLConfigRec_cnt;
extern DeviceRecord *DevAttrs; // the probe's result
extern int32_t DevAttrCount;

extern char *currentSums[NUM_CHECKSUMS];  // probed checksum per checksum index, or null
extern char *VLconfigSums[NUM_CHECKSUMS]; // stored checksum per checksum index, or null
extern int32_t devToSet[NUM_CATEGORIES];  // 1: select the probed device once the lists are loaded
extern int32_t beforeEx[NUM_RECORD_TYPES]; // pair counts of stored instances around CopyMappingRecExMan
extern int32_t afterEx[NUM_RECORD_TYPES];
extern int32_t ChkMask;  // magnitude of the run result: changed and undefined categories
extern int wasTestedOK;  // test state of the configuration
extern int suppress;     // set when the user suppressed the mismatch warning

// Instance index sets, one slot per attribute definition: curMapIdx indexes
// attrMapping, owcMapIdx the stored VLConfigRec (while the mismatch screen is
// built); genMapIdx points at the set in use. The attribute definitions fill
// them.
inline constexpr int ATTR_INDEX_SLOTS = 6;
extern int curMapIdx[ATTR_INDEX_SLOTS];
extern int owcMapIdx[ATTR_INDEX_SLOTS];
extern int *genMapIdx;

// ---- Bound module entry points ---------------------------------------------

// The probe module's and devcatalog's entry points in slot order (PM_*, CM_*
// of dvc.h); a symbol the module lacks leaves its slot null.
extern void *ProbeModule[PM_SLOTS];
extern void *ConfigModule[CM_SLOTS];
namespace bound {
extern CDModuleGetDeviceOptionsFn CDModuleGetDeviceOptions;
extern CDModuleGetManufModelFn CDModuleGetManufModel;
} // namespace bound

// The entry in `slot` of a table as its function type, e.g.
// module_entry<CDModuleGetDeviceMappingFn>(ConfigModule, CM_GET_MAPPING).
template <typename Fn> Fn module_entry(void *const *table, int slot)
{
    return reinterpret_cast<Fn>(table[slot]);
}

// ---- The records' strings --------------------------------------------------
namespace records {
// Equal strings; a null string equals nothing.
bool same_text(const char *a, const char *b);
// Neither null nor "Unknown".
bool determined(const char *text);
// The shared literal "Unknown", for the records' writable string fields;
// never freed.
char *unknown();
} // namespace records

// ---- Record operations -----------------------------------------------------
// All work in place and report no errors; new strings and arrays come from
// the memory operations (malloc-compatible).

// Copies the five words of src: its strings and pair array now belong to dst.
void MoveAttribute(DeviceRecord *dst, const DeviceRecord *src);
// Moves src onto dst but keeps dst's checksum pair when src has 3 pairs and
// dst 4 (the pairs are then duplicated into a new array).
void MoveAttributeChkSum(DeviceRecord *dst, const DeviceRecord *src);
// Deep copy: new class name, new pair array, every string duplicated.
void CopyMappingRec(ConfigInstance *dst, const ConfigInstance *src);
// Deep copy that appends the category's "<prefix>Manufacturer" and
// "<prefix>Model" with "Unknown" where src lacks them (types 0..3 only).
void CopyMappingRecExMan(ConfigInstance *dst, const ConfigInstance *src);
// Frees the class name, both strings of every pair and the pair array (not
// the record itself) and leaves the record empty.
void FreeMappingRec(ConfigInstance *inst);
// The RecordType of an instance by its class name; "XINPUT" only with a
// "buttons" attribute; REC_NONE otherwise.
int GetRecordType(const ConfigInstance *inst);
// The value of the first pair called name in the n instances, in order; null
// when none has it. Not a copy.
char *GetAttributeValue(ConfigInstance *instances, int n, const char *name);
// In each instance: replaces the first pair's value by a copy, or appends
// (copy of name, copy of value).
void SetAttributeValue(ConfigInstance *instances, int n, const char *name, const char *value);
// In each instance: frees the first pair called name and closes the gap.
void RemoveAttribute(ConfigInstance *instances, int n, const char *name);
// devcatalog appends the manufacturer and model names it reads (after the
// first `stored` pairs) even where the instance already has them: each name
// it appended keeps only one pair, its first (the stored one) or its last
// (the newest). A name only the stored pairs hold keeps every copy; pair 0,
// the instance name, stays.
enum RepeatedKept { KEEP_FIRST_PAIR, KEEP_LAST_PAIR };
void DropRepeatedAttributes(ConfigInstance *inst, int32_t stored, RepeatedKept kept);
// Gives a device record a new array of the pairs ("Manufacturer", m),
// ("Model", mo), (key, file), copies with "Unknown" for null, and
// (checksumName, checksum) when a checksum is given. The old array is left
// alone: list entries and other records may point into it.
void SetDevicePairs(DeviceRecord *record, const char *manufacturer, const char *model, const char *key,
                    const char *file, const char *checksumName = nullptr, const char *checksum = nullptr);
// Takes devcatalog's enriched copy of the five mapping records
// (CDModuleGetManufModel): each category whose record devAttrs[c] gained
// pairs gets a deep copy of it, trimmed by DropRepeatedAttributes(kept) of
// the names it gained, and its AttrDevRec, DevRec and VLDevRec renewed from
// it: the prefixed manufacturer and model, and the database file of the
// record or else of the first mapping record naming one (the display's
// "board" stands in the screen configuration, not in the screen). The copies
// stay the caller's.
void AdoptManufModel(const ConfigInstance *copies, RepeatedKept kept);
// The category of a keyword of catnames; -1 for any other word.
int GetDevTypeByName(const char *keyword);

// Where the category's current device stands in its database list (DevList):
// its index; -(i + 2) when only the manufacturer matched, i being the first
// entry of that manufacturer; -1 when not in the list or not determined; 0
// for an empty list.
int GetSelectedDevice(int category);
// Makes list entry `index` the category's current device and renews the
// mapping records it affects through devcatalog's CDModuleGetDeviceMapping
// (ConfigModule[CM_GET_MAPPING]). Nothing happens for an index outside the
// list or for the device already selected.
void SetSelectedDevice(int category, int index);

// attrMapping from the stored instances (VLConfigRec), one record per
// RecordType.
void CreateMappingRecords(void);

// Clears every working set and the selection state to their start values
// (the records they held are not freed; their owners free them). For tests
// that run several scenarios in one process.
void ResetWorkingSets(void);

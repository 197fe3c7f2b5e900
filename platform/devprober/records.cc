/*
 * Converts a finding into a plain record of malloc blocks and frees such records again. A
 * make_record that fails halfway cleans up through release_record, so the release code has to cope
 * with partly filled records.
 */
#include "records.h"

#include "conf.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace devprober {

bool make_record(const ProbedDevice &found, DeviceRecord &record)
{
    record = DeviceRecord{found.category, nullptr, nullptr, nullptr, 0};
    std::pair<const char *, const std::string *> pairs[4] = {
        {"Manufacturer", &found.manufacturer},
        {"Model", &found.model},
        {extraAttrDev[found.category], &found.file},
        {chkNames[indByDev[found.category]], found.checksum ? &*found.checksum : nullptr},
    };
    // Without a checksum the fourth pair holds a null value pointer; a count of 3 keeps the loop
    // from dereferencing it.
    int count = found.checksum ? 4 : 3;
    record.name = strdup(found.name.c_str());
    record.device = strdup(found.device.c_str());
    // Zeroed pairs let release_pairs run after a failed strdup, as free() ignores null.
    record.attrs = static_cast<AttrPair *>(calloc(count, sizeof(AttrPair)));
    bool ok = record.name && record.device && record.attrs;
    if (record.attrs) {
        record.count = count;
        for (int i = 0; i < count; ++i) {
            record.attrs[i].name = strdup(pairs[i].first);
            record.attrs[i].value = strdup(pairs[i].second->c_str());
            ok = ok && record.attrs[i].name && record.attrs[i].value;
        }
    }
    if (!ok)
        release_record(record);
    return ok;
}

void release_pairs(AttrPair *pairs, int32_t count)
{
    for (int32_t i = 0; pairs && i < count; ++i) {
        free(pairs[i].name);
        free(pairs[i].value);
    }
    free(pairs);
}

void release_record(DeviceRecord &record)
{
    release_pairs(record.attrs, record.count);
    free(record.name);
    free(record.device);
    // Clearing the pointers and the count makes a second release free nothing; the category
    // survives.
    record = DeviceRecord{record.category, nullptr, nullptr, nullptr, 0};
}

} // namespace devprober

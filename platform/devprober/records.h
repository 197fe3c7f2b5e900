// The probe's findings and their conversion into the DeviceRecords handed to
// zelconfig: every string and array a malloc block, so free() releases it.
#pragma once

#include "dev.h"

#include <optional>
#include <string>

namespace devprober {

// One category's finding; every field not determined stays "Unknown".
struct ProbedDevice {
    explicit ProbedDevice(int32_t category) : category(category) {}

    int32_t category;
    std::string name = "Unknown";          // database entry name (file path without extension)
    std::string device = "Unknown";        // device node
    std::string manufacturer = "Unknown";
    std::string model = "Unknown";
    std::string file = "Unknown";          // database file relative to the category directory
    std::optional<std::string> checksum;   // set when the hardware itself was found
};

// Fills `record` with pairs "Manufacturer", "Model", the category's file key
// and, with a checksum, the category's checksum pair at index 3. False (and
// `record` left empty) when memory runs out.
bool make_record(const ProbedDevice &found, DeviceRecord &record);

// Frees what make_record allocated and empties the record.
void release_record(DeviceRecord &record);

// Frees `count` pairs of malloc strings and their malloc array.
void release_pairs(AttrPair *pairs, int32_t count);

} // namespace devprober

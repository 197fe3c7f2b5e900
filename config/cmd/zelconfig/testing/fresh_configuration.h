// A fresh process-wide configuration for tests and fuzz targets of the
// unattended roads: five empty instances, no module, probe or database lists
// bound, and the given stand-in in devcatalog's CDModuleGetManufModel.
#pragma once

#include "records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

inline void fresh_configuration(CDModuleGetManufModelFn manuf_model)
{
    bound::CDModuleGetManufModel = manuf_model;
    std::fill(std::begin(ConfigModule), std::end(ConfigModule), nullptr);
    std::fill(std::begin(ProbeModule), std::end(ProbeModule), nullptr);
    attrMapCount = NUM_RECORD_TYPES;
    attrMapping = static_cast<ConfigInstance *>(std::calloc(NUM_RECORD_TYPES, sizeof(ConfigInstance)));
    for (int t = 0; t < NUM_RECORD_TYPES; ++t)
        attrMapping[t].className = strdup(classDevNames[t]);
}

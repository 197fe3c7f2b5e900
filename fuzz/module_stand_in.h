// What the zelconfig targets put in devcatalog's place: CDModuleGetManufModel
// copies the five instances and gives each one that names its database file
// a manufacturer and model derived from the file's name, as the module adds
// them from the database. No module, probe or database lists are bound.
#pragma once

#include "fresh_configuration.h"
#include "records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzz {

inline int32_t stand_in_manuf_model(ConfigInstance *instances, ConfigInstance **copies, int32_t count)
{
    *copies = static_cast<ConfigInstance *>(std::calloc(static_cast<size_t>(count), sizeof(ConfigInstance)));
    for (int32_t i = 0; i < count; ++i) {
        CopyMappingRec(&(*copies)[i], &instances[i]);
        for (int category = 0; category < NUM_CATEGORIES; ++category) {
            if (devAttrs[category] != i)
                continue;
            const char *file = GetAttributeValue(&instances[i], 1, extraAttrDev[category]);
            if (!file)
                continue;
            std::string prefix = dnsNames[category];
            SetAttributeValue(&(*copies)[i], 1, (prefix + "Manufacturer").c_str(), file);
            SetAttributeValue(&(*copies)[i], 1, (prefix + "Model").c_str(), file);
        }
    }
    return 1;
}

// A fresh process-wide configuration of five empty instances with the
// stand-in bound.
inline void fresh_configuration()
{
    ::fresh_configuration(stand_in_manuf_model);
}

} // namespace fuzz

// Building the records devcatalog hands out: attribute pairs and
// configuration instances in malloc blocks the caller frees, and lookups in
// the records it is given. Internal to the module.
#pragma once

#include "dev.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devcatalog {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A pair of malloc copies.
AttrPair heap_pair(std::string_view name, std::string_view value);

// A malloc array of `pairs` with malloc strings; null when empty.
AttrPair *heap_pairs(const Pairs &pairs);

// An instance of class `className` holding `pairs`.
ConfigInstance make_instance(const char *className, const Pairs &pairs);

// A deep copy of `instance`.
ConfigInstance copy_instance(const ConfigInstance &instance);

// Appends `pairs` to the instance's pair array.
void append_pairs(ConfigInstance &instance, const Pairs &pairs);

// A malloc array of the instances (which it takes over); null when empty.
ConfigInstance *heap_instances(const std::vector<ConfigInstance> &instances);

// The value of the first or the last pair called `name`, or null.
const char *first_pair_value(const AttrPair *attrs, int32_t count, std::string_view name);
const char *last_pair_value(const AttrPair *attrs, int32_t count, std::string_view name);

template <typename Record> const char *first_pair_value(const Record &record, std::string_view name)
{
    return first_pair_value(record.attrs, record.count, name);
}
template <typename Record> const char *last_pair_value(const Record &record, std::string_view name)
{
    return last_pair_value(record.attrs, record.count, name);
}

// `value`, or "Unknown" when it is null.
inline std::string or_unknown(const char *value) { return value ? value : "Unknown"; }

} // namespace devcatalog

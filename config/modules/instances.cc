/*
 * Turns name/value pairs into attribute arrays and configuration instances whose memory is
 * released with free, and finds values in such arrays by name. Work on an existing instance passes
 * through a Pairs vector: pairs_of copies its strings out, a null name or value becoming an empty
 * string, and heap_pairs builds a fresh array. An empty list gives a null array with a count of 0,
 * so readers go by the count.
 */
#include "instances.h"

#include "dbsection.h"

#include <cstdlib>
#include <cstring>

namespace devcatalog {

AttrPair heap_pair(std::string_view name, std::string_view value) { return {heap_copy(name), heap_copy(value)}; }

AttrPair *heap_pairs(const Pairs &pairs)
{
    if (pairs.empty())
        return nullptr;
    AttrPair *array = heap_array<AttrPair>(pairs.size());
    for (size_t i = 0; i < pairs.size(); i++)
        array[i] = heap_pair(pairs[i].first, pairs[i].second);
    return array;
}

ConfigInstance make_instance(const char *className, const Pairs &pairs)
{
    return {heap_copy(className), heap_pairs(pairs), static_cast<int32_t>(pairs.size())};
}

static Pairs pairs_of(const ConfigInstance &instance)
{
    Pairs pairs;
    for (int32_t i = 0; i < instance.count; i++)
        pairs.emplace_back(instance.attrs[i].name ? instance.attrs[i].name : "",
                           instance.attrs[i].value ? instance.attrs[i].value : "");
    return pairs;
}

ConfigInstance copy_instance(const ConfigInstance &instance)
{
    return make_instance(instance.className ? instance.className : "", pairs_of(instance));
}

void append_pairs(ConfigInstance &instance, const Pairs &pairs)
{
    if (pairs.empty())
        return;
    // The old strings are copied out before they are freed below. The array is then rebuilt whole:
    // 2 held pairs and 3 added give a count of 5.
    Pairs all = pairs_of(instance);
    all.insert(all.end(), pairs.begin(), pairs.end());
    for (int32_t i = 0; i < instance.count; i++) {
        std::free(instance.attrs[i].name);
        std::free(instance.attrs[i].value);
    }
    std::free(instance.attrs);
    instance.attrs = heap_pairs(all);
    instance.count = static_cast<int32_t>(all.size());
}

ConfigInstance *heap_instances(const std::vector<ConfigInstance> &instances)
{
    if (instances.empty())
        return nullptr;
    ConfigInstance *array = heap_array<ConfigInstance>(instances.size());
    // Copies the structs but not what they point to, so both sets share their strings and pair
    // arrays.
    std::copy(instances.begin(), instances.end(), array);
    return array;
}

const char *first_pair_value(const AttrPair *attrs, int32_t count, std::string_view name)
{
    for (int32_t i = 0; i < count; i++)
        if (attrs[i].name && attrs[i].name == name)
            return attrs[i].value;
    return nullptr;
}

const char *last_pair_value(const AttrPair *attrs, int32_t count, std::string_view name)
{
    for (int32_t i = count - 1; i >= 0; i--)
        if (attrs[i].name && attrs[i].name == name)
            return attrs[i].value;
    return nullptr;
}

} // namespace devcatalog

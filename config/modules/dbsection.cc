/*
 * Turns the reader's linked records into plain C++ values and looks up their entries by key. The
 * lookups take a null section as an empty one, so they can be applied directly to the result of a
 * read that found nothing. Texts and lists are returned as copies and outlive the section they
 * came from.
 */
#include "dbsection.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace devcatalog {

char *heap_copy(std::string_view text)
{
    // The extra byte is the terminating zero: heap_array hands out zeroed memory, so the copy
    // below need not write it.
    char *copy = heap_array<char>(text.size() + 1);
    std::memcpy(copy, text.data(), text.size());
    return copy;
}

std::string entry_text(const DbEntry &entry)
{
    if (entry.kind == DB_INTEGER)
        return std::to_string(entry.value.integer);
    return entry.value.string ? entry.value.string : "";
}

bool same_key(std::string_view key, std::string_view wanted)
{
    // The lengths are compared first because strncasecmp is given only one of them; without that,
    // "dev" would match the start of "device".
    return key.size() == wanted.size() && strncasecmp(key.data(), wanted.data(), wanted.size()) == 0;
}

const DbEntry *find_entry(const DbSection *section, std::string_view key)
{
    for (const DbEntry *entry = section ? section->entries : nullptr; entry; entry = entry->next)
        if (same_key(entry->key, key))
            return entry;
    return nullptr;
}

std::optional<std::string> entry_value(const DbSection *section, std::string_view key)
{
    const DbEntry *entry = find_entry(section, key);
    if (!entry)
        return std::nullopt;
    return entry_text(*entry);
}

bool has_string_entry(const DbSection *section, std::string_view key, std::string_view value)
{
    // Goes on past entries of the same key with another value, where find_entry would stop:
    // "Disabled" listed before "Enabled" still finds "Enabled".
    for (const DbEntry *entry = section ? section->entries : nullptr; entry; entry = entry->next)
        if (same_key(entry->key, key) && entry->kind == DB_STRING && entry->value.string == value)
            return true;
    return false;
}

long integer_value(const DbSection *section, std::string_view key)
{
    const DbEntry *entry = find_entry(section, key);
    return entry && entry->kind == DB_INTEGER ? entry->value.integer : 0;
}

Section read_section(const std::string &path, const char *name, const char *key1, const char *key2)
{
    if (path.empty())
        return nullptr;
    return Section(read_file_section(path.c_str(), name, key1, key2));
}

std::vector<std::string> read_array(const std::string &path, const char *name)
{
    Stream stream = path.empty() ? nullptr : open_stream(path);
    if (!stream)
        return {};
    ArraySection section{devinfodb_rdarraysec(stream.get(), name)};
    return array_values(section.get());
}

std::vector<std::string> array_values(const DbArraySection *section)
{
    std::vector<std::string> values;
    for (const DbArrayItem *item = section ? section->entries : nullptr; item; item = item->next)
        values.emplace_back(item->value);
    return values;
}

std::string base_name(std::string_view path)
{
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace devcatalog

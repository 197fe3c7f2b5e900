// Helpers of devcatalog over the reader's records: owners that release them,
// lookups of entries by key and heap copies for what crosses the module
// boundary. Internal to the module.
#pragma once

#include "devinfodb.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Marks a definition as one of the module's exported entry points.
#define DEVCATALOG_API extern "C" __attribute__((visibility("default")))

namespace devcatalog {

// A malloc copy of `text` for the caller to free(); ends the process when
// memory is exhausted, since no answer of the module can be built then.
char *heap_copy(std::string_view text);

// A zeroed malloc array of `count` elements (never null), ending the process
// like heap_copy when memory is exhausted.
template <typename T> T *heap_array(size_t count)
{
    void *block = std::calloc(count ? count : 1, sizeof(T));
    if (!block) {
        std::fputs("devcatalog: out of memory\n", stderr);
        std::exit(1);
    }
    return static_cast<T *>(block);
}

struct StreamCloser {
    void operator()(FILE *stream) const { devinfodb_close(stream); }
};
struct SectionFreer {
    void operator()(DbSection *section) const { devinfodb_free_keyvalsec(section); }
};
struct ArrayFreer {
    void operator()(DbArraySection *section) const { devinfodb_free_arrayvalsec(section); }
};
using Stream = std::unique_ptr<FILE, StreamCloser>;
using Section = std::unique_ptr<DbSection, SectionFreer>;
using ArraySection = std::unique_ptr<DbArraySection, ArrayFreer>;

// Opens `path` through the reader; the caller keeps `path` alive meanwhile.
inline Stream open_stream(const std::string &path) { return Stream(devinfodb_open(path.c_str())); }

// What a badly formed database line ends in, after its report: the process
// ends with status 1 unless a handler is set. A harness that reads many
// files in one process sets one that does not return (it throws); the reader
// frees what it built on the way out.
using FatalHandler = void (*)();
void set_fatal_handler(FatalHandler handler);

// Whether an entry's key is `wanted`, case ignored.
bool same_key(std::string_view key, std::string_view wanted);

// The text of an entry's value; integers in decimal.
std::string entry_text(const DbEntry &entry);

// The first entry called `key` (case ignored) in list order, that is the
// last one in the file; null when there is none.
const DbEntry *find_entry(const DbSection *section, std::string_view key);

// The text of find_entry's value.
std::optional<std::string> entry_value(const DbSection *section, std::string_view key);

// Whether some entry called `key` has the string value `value`.
bool has_string_entry(const DbSection *section, std::string_view key, std::string_view value);

// Integer value of the first entry called `key`, or 0 (also for a string).
long integer_value(const DbSection *section, std::string_view key);

// The first section `name` of the file at `path` with the values of the
// wanted keys, as devinfodb_open and devinfodb_rdkeyvalsec give it, read
// without a FILE; null when the file cannot be opened or lacks it. With
// `dir`, a descriptor of the file's directory, the file is opened by its name
// relative to it. With `only`, the section's list keeps just the entries of
// that key (none for ""); every line is still parsed and checked.
DbSection *read_file_section(const char *path, const char *name, const char *key1, const char *key2,
                             int dir = AT_FDCWD, std::optional<std::string_view> only = std::nullopt);

// read_file_section with an owner; null also for an empty path.
Section read_section(const std::string &path, const char *name, const char *key1 = nullptr,
                     const char *key2 = nullptr);

// The items of the first array section `name` of the file at `path`, in
// list order; empty when the file or the section is missing.
std::vector<std::string> read_array(const std::string &path, const char *name);

// The items of an array section in list order (last line of the file first).
std::vector<std::string> array_values(const DbArraySection *section);

// The last path component of `path`.
std::string base_name(std::string_view path);

} // namespace devcatalog

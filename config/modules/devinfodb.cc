// The device database reader: line reading, sections, and the directory and
// file lists of the database tree.
#include "dbsection.h"
#include "zel_root.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace devcatalog;

namespace {

// The reader's state; one file is parsed at a time.
struct ReaderState {
    // Lines are read in 256-byte pieces; a longer line counts as several.
    char dbbuf[256] = "";
    int lineno = 0;
    std::string curfile;  // the file named in error reports
    bool putback = false; // dbbuf (a section header) is to be read again
    std::vector<std::string> dirs; // the list devinfodb_dirlist builds
};

ReaderState reader;

bool is_skipped(const char *line)
{
    const char *text = line + std::strspn(line, " \t\r\n");
    return *text == '\0' || (text[0] == '/' && text[1] == '/');
}

const char *skip_blanks(const char *text) { return text + std::strspn(text, " \t"); }

// Ends the process with the report of a badly formed line.
[[noreturn]] void fatal(const char *discovered)
{
    std::fprintf(stderr, "File %s\n", reader.curfile.c_str());
    std::fprintf(stderr, "corrupted or badly formed device info data base at line %d\n", reader.lineno);
    std::fprintf(stderr, "Discovered in %s\n", discovered);
    std::fprintf(stderr, "Line is : \n%s", reader.dbbuf);
    std::exit(1);
}

// The next line that is neither blank nor a comment, the put-back one first.
const char *nextdbline(FILE *stream)
{
    if (reader.putback) {
        reader.putback = false;
        if (!is_skipped(reader.dbbuf))
            return reader.dbbuf;
    }
    while (std::fgets(reader.dbbuf, sizeof reader.dbbuf, stream)) {
        reader.lineno++;
        if (!is_skipped(reader.dbbuf))
            return reader.dbbuf;
    }
    reader.dbbuf[0] = '\0';
    return nullptr;
}

bool starts_section(const char *line) { return *skip_blanks(line) == '['; }

// Whether `line` is the header of section `name`: the bracketed name, case
// ignored; whatever follows the closing bracket does not count.
bool is_header_of(const char *line, const char *name)
{
    std::string header = std::string("[") + name + "]";
    return strncasecmp(skip_blanks(line), header.c_str(), header.size()) == 0;
}

// Passes over lines until the header of `name`; false at end of file.
bool find_section(FILE *stream, const char *name)
{
    while (const char *line = nextdbline(stream))
        if (is_header_of(line, name))
            return true;
    return false;
}

// The next line of the current section; null at its end, where a following
// header is put back for the next search.
const char *next_section_line(FILE *stream)
{
    const char *line = nextdbline(stream);
    if (line && starts_section(line)) {
        reader.putback = true;
        return nullptr;
    }
    return line;
}

// The first run of characters outside `delimiters`, leading ones skipped.
std::string first_token(const char *text, const char *delimiters)
{
    text += std::strspn(text, delimiters);
    return std::string(text, std::strcspn(text, delimiters));
}

// The text after an opening quote up to the last quote of the line; false
// when the opening quote is the only one.
bool quoted_text(const char *quote, std::string &text)
{
    const char *last = std::strrchr(quote, '"');
    if (last == quote)
        return false;
    text.assign(quote + 1, last);
    return true;
}

DbEntry *parse_entry(const char *line)
{
    const char *key = skip_blanks(line);
    size_t key_length = std::strcspn(key, " \t=");
    if (key_length == 0)
        fatal("getkeyval: find end of keyword");
    const char *equals = std::strchr(key + key_length, '=');
    if (!equals)
        fatal("getkeyval: find equal sign");
    const char *value = skip_blanks(equals + 1);

    DbEntry *entry = heap_array<DbEntry>(1);
    entry->key = heap_copy(std::string_view(key, key_length));
    if (*value == '"') {
        std::string text;
        if (!quoted_text(value, text))
            fatal("getkeyval: find end of string property");
        entry->kind = DB_STRING;
        entry->value.string = heap_copy(text);
    } else if (std::isdigit(static_cast<unsigned char>(*value))) {
        char *end = nullptr;
        errno = 0;
        long number = std::strtol(value, &end, 0); // decimal, 0x hexadecimal, leading-0 octal
        if (end == value || errno == ERANGE)
            fatal("getkeyval: get integer value");
        entry->kind = DB_INTEGER;
        entry->value.integer = number;
    } else {
        std::string token = first_token(value, " \t\r\n;");
        if (token.empty())
            fatal("getkeyval: get keyword token");
        entry->kind = DB_STRING;
        entry->value.string = heap_copy(token);
    }
    return entry;
}

DbArrayItem *parse_item(const char *line)
{
    const char *text = skip_blanks(line);
    std::string value;
    if (*text == '"') {
        if (!quoted_text(text, value))
            fatal("getarrayval: find end of string value");
    } else {
        value = first_token(text, " \t\r\n,;"); // one element per line; the rest is ignored
        if (value.empty())
            fatal("getkeyval: get string token");
    }
    DbArrayItem *item = heap_array<DbArrayItem>(1);
    item->kind = DB_STRING;
    item->value = heap_copy(value);
    return item;
}

// Reads section `name` from the stream's position: each line parsed into a
// record put at the head of the section's list. Null when it is absent.
template <typename SectionT, typename Parse> SectionT *read_lines(FILE *stream, const char *name, Parse parse)
{
    if (!stream || !find_section(stream, name))
        return nullptr;
    SectionT *section = heap_array<SectionT>(1);
    section->name = heap_copy(name);
    while (const char *line = next_section_line(stream)) {
        auto *record = parse(line);
        record->next = section->entries;
        section->entries = record;
        section->count++;
    }
    return section;
}

// Frees a section with its list; `free_fields` frees what a record holds.
template <typename SectionT, typename FreeFields> void free_section(SectionT *section, FreeFields free_fields)
{
    if (!section)
        return;
    for (auto *record = section->entries; record;) {
        auto *next = record->next;
        free_fields(record);
        std::free(record);
        record = next;
    }
    std::free(section->name);
    std::free(section->path);
    std::free(section->value1);
    std::free(section->value2);
    std::free(section);
}

// Adds the subdirectories of `path` to the directory list; false when an
// entry's status could not be taken.
bool scan_dirs(const std::string &path, bool append)
{
    if (!append)
        reader.dirs.clear();
    DIR *dir = opendir(path.c_str());
    if (!dir) {
        if (!append)
            std::fprintf(stderr, "Missing directory %s\n", path.c_str());
        return true;
    }
    bool ok = true;
    while (const dirent *entry = readdir(dir)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, ".."))
            continue;
        std::string full = path + "/" + entry->d_name;
        struct stat status;
        if (lstat(full.c_str(), &status) != 0) {
            std::perror(full.c_str());
            ok = false;
            break;
        }
        if (S_ISDIR(status.st_mode))
            reader.dirs.push_back(full);
    }
    closedir(dir);
    return ok;
}

// A NULL-terminated malloc array of malloc copies; null when `paths` is
// empty or memory runs out (reported with `out_of_memory`).
char **path_list(const std::vector<std::string> &paths, const char *out_of_memory)
{
    if (paths.empty())
        return nullptr;
    auto **list = static_cast<char **>(std::calloc(paths.size() + 1, sizeof(char *)));
    for (size_t i = 0; list && i < paths.size(); i++) {
        list[i] = strdup(paths[i].c_str());
        if (!list[i]) {
            for (size_t j = 0; j < i; j++)
                std::free(list[j]);
            std::free(list);
            list = nullptr;
        }
    }
    if (!list)
        std::fputs(out_of_memory, stderr);
    return list;
}

} // namespace

DEVCATALOG_API FILE *devinfodb_open(const char *path)
{
    reader.lineno = 0;
    reader.putback = false;
    FILE *stream = std::fopen(path, "re");
    if (stream)
        reader.curfile = path;
    return stream;
}

DEVCATALOG_API void devinfodb_close(FILE *stream)
{
    if (stream)
        std::fclose(stream);
}

DEVCATALOG_API DbSection *devinfodb_rdkeyvalsec(FILE *stream, const char *name, const char *key1, const char *key2)
{
    DbSection *section = read_lines<DbSection>(stream, name, parse_entry);
    if (!section)
        return nullptr;
    // The first entry in list order is the last one of the file.
    for (auto [slot, key] : {std::pair{&section->value1, key1}, std::pair{&section->value2, key2}})
        if (key)
            if (std::optional<std::string> value = entry_value(section, key))
                *slot = heap_copy(*value);
    return section;
}

DEVCATALOG_API void devinfodb_free_keyvalsec(DbSection *section)
{
    free_section(section, [](DbEntry *entry) {
        std::free(entry->key);
        if (entry->kind == DB_STRING)
            std::free(entry->value.string);
    });
}

DEVCATALOG_API DbArraySection *devinfodb_rdarraysec(FILE *stream, const char *name)
{
    return read_lines<DbArraySection>(stream, name, parse_item);
}

DEVCATALOG_API void devinfodb_free_arrayvalsec(DbArraySection *section)
{
    free_section(section, [](DbArrayItem *item) { std::free(item->value); });
}

DEVCATALOG_API char **devinfodb_dirlist(const char *path, int append)
{
    if (!scan_dirs(path, append != 0))
        return nullptr;
    return path_list(reader.dirs, "devinfodb_dirlist: out of memory\n");
}

DEVCATALOG_API char **devinfodb_filelist(const char *dir, const char *ext)
{
    const std::string category_dir = std::string(win_home_path()) + dir;
    scan_dirs(category_dir, false);

    // Boards may also lie in the alternative board trees.
    std::string_view dir_text(dir);
    size_t accel = dir_text.find("QVTXaccel/boards");
    if (dir_text.find("/boards") != std::string_view::npos && accel != std::string_view::npos) {
        size_t before = reader.dirs.size();
        scan_dirs(std::string(win_home_path()) + std::string(dir_text.substr(0, accel)) + "xf86/boards", true);
        if (reader.dirs.size() == before)
            scan_dirs(zel::root_path("/etc/velora") + dir, true);
    }

    std::vector<std::string> dirs = reader.dirs;
    if (dirs.empty())
        dirs.push_back(category_dir);

    std::vector<std::string> files;
    for (const std::string &path : dirs) {
        DIR *handle = opendir(path.c_str());
        if (!handle) {
            std::fprintf(stderr, "Missing directory %s\n", category_dir.c_str());
            return nullptr;
        }
        while (const dirent *entry = readdir(handle)) {
            const char *dot = std::strrchr(entry->d_name, '.');
            if (dot && std::strcmp(dot, ext) == 0)
                files.push_back(path + "/" + entry->d_name);
        }
        closedir(handle);
    }
    return path_list(files, "devinfodb_filelist: out of memory\n");
}

// The device database reader: line reading, sections, and the directory and
// file lists of the database tree.
#include "dbsection.h"
#include "zel_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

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
    FatalHandler on_fatal = nullptr; // see set_fatal_handler
};

ReaderState reader;

// Where the reader takes its lines from: a stream of the exported interface,
// or a descriptor read through a buffer of its own, which spares the module's
// own reads a FILE, its buffer and its status call per file: an ordinary
// database file comes in one read.
class LineSource {
public:
    explicit LineSource(FILE *stream) : stream_(stream) {}
    // Takes the descriptor over: it is closed with the source, also when a
    // fatal report unwinds.
    explicit LineSource(int fd) : fd_(fd) {}
    ~LineSource()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    LineSource(const LineSource &) = delete;
    LineSource &operator=(const LineSource &) = delete;

    // The next piece of the file cut as fgets cuts it: through the next
    // newline, at most `size` - 1 bytes, terminated; false at the end of the
    // file or on a read error.
    bool next(char *line, size_t size)
    {
        if (stream_)
            return std::fgets(line, static_cast<int>(size), stream_) != nullptr;
        size_t length = 0;
        while (length + 1 < size) {
            if (start_ == end_ && !fill())
                break;
            size_t take = std::min(size - 1 - length, end_ - start_);
            if (const void *newline = std::memchr(buffer_ + start_, '\n', take))
                take = static_cast<const char *>(newline) - (buffer_ + start_) + 1;
            std::memcpy(line + length, buffer_ + start_, take);
            length += take;
            start_ += take;
            if (line[length - 1] == '\n')
                break;
        }
        line[length] = '\0';
        return length > 0 && !failed_;
    }

private:
    bool fill()
    {
        ssize_t got;
        do
            got = read(fd_, buffer_, sizeof buffer_);
        while (got < 0 && errno == EINTR);
        failed_ = got < 0;
        start_ = 0;
        end_ = got > 0 ? static_cast<size_t>(got) : 0;
        return got > 0;
    }

    FILE *stream_ = nullptr;
    int fd_ = -1;
    bool failed_ = false;
    size_t start_ = 0, end_ = 0;
    char buffer_[8192];
};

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
    if (reader.on_fatal)
        reader.on_fatal();
    std::exit(1);
}

// The next line that is neither blank nor a comment, the put-back one first.
const char *nextdbline(LineSource &source)
{
    if (reader.putback) {
        reader.putback = false;
        if (!is_skipped(reader.dbbuf))
            return reader.dbbuf;
    }
    while (source.next(reader.dbbuf, sizeof reader.dbbuf)) {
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
    const char *text = skip_blanks(line);
    size_t length = std::strlen(name);
    return text[0] == '[' && strncasecmp(text + 1, name, length) == 0 && text[length + 1] == ']';
}

// Passes over lines until the header of `name`; false at end of file.
bool find_section(LineSource &source, const char *name)
{
    while (const char *line = nextdbline(source))
        if (is_header_of(line, name))
            return true;
    return false;
}

// The next line of the current section; null at its end, where a following
// header is put back for the next search.
const char *next_section_line(LineSource &source)
{
    const char *line = nextdbline(source);
    if (line && starts_section(line)) {
        reader.putback = true;
        return nullptr;
    }
    return line;
}

// The first run of characters outside `delimiters`, leading ones skipped.
std::string_view first_token(const char *text, const char *delimiters)
{
    text += std::strspn(text, delimiters);
    return std::string_view(text, std::strcspn(text, delimiters));
}

// The text after an opening quote up to the last quote of the line; nullopt
// when the opening quote is the only one.
std::optional<std::string_view> quoted_text(const char *quote)
{
    const char *last = std::strrchr(quote, '"');
    if (last == quote)
        return std::nullopt;
    return std::string_view(quote + 1, last - quote - 1);
}

// The line's entry; every check comes before the allocation, so that a
// fatal handler that unwinds leaves nothing behind.
// One key/value line, its texts still in the line.
struct EntryText {
    std::string_view key;
    int32_t kind;          // DB_STRING or DB_INTEGER
    std::string_view text; // DB_STRING
    long integer;          // DB_INTEGER
};

EntryText parse_entry(const char *line)
{
    const char *key = skip_blanks(line);
    size_t key_length = std::strcspn(key, " \t=");
    if (key_length == 0)
        fatal("getkeyval: find end of keyword");
    const char *equals = std::strchr(key + key_length, '=');
    if (!equals)
        fatal("getkeyval: find equal sign");
    const char *value = skip_blanks(equals + 1);

    int32_t kind = DB_STRING;
    std::string_view text;
    long number = 0;
    if (*value == '"') {
        std::optional<std::string_view> quoted = quoted_text(value);
        if (!quoted)
            fatal("getkeyval: find end of string property");
        text = *quoted;
    } else if (std::isdigit(static_cast<unsigned char>(*value))) {
        char *end = nullptr;
        errno = 0;
        number = std::strtol(value, &end, 0); // decimal, 0x hexadecimal, leading-0 octal
        if (end == value || errno == ERANGE)
            fatal("getkeyval: get integer value");
        kind = DB_INTEGER;
    } else {
        text = first_token(value, " \t\r\n;");
        if (text.empty())
            fatal("getkeyval: get keyword token");
    }
    return {std::string_view(key, key_length), kind, text, number};
}

DbEntry *new_entry(const EntryText &text)
{
    DbEntry *entry = heap_array<DbEntry>(1);
    entry->key = heap_copy(text.key);
    entry->kind = text.kind;
    if (text.kind == DB_INTEGER)
        entry->value.integer = text.integer;
    else
        entry->value.string = heap_copy(text.text);
    return entry;
}

// A malloc copy of an entry's value as text.
char *value_copy(const EntryText &entry)
{
    if (entry.kind == DB_STRING)
        return heap_copy(entry.text);
    return heap_copy(std::to_string(entry.integer));
}


DbArrayItem *parse_item(const char *line)
{
    const char *text = skip_blanks(line);
    std::string_view value;
    if (*text == '"') {
        std::optional<std::string_view> quoted = quoted_text(text);
        if (!quoted)
            fatal("getarrayval: find end of string value");
        value = *quoted;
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

// Reads section `name` from the stream's position: each line parsed by
// `parse` (given the section so far) into a record put at the head of the
// section's list, or into none. Null when the section is absent. The section
// is held by `Owner` until it is complete, for a fatal handler that unwinds.
template <typename SectionT, typename Owner, typename Parse>
SectionT *read_lines(LineSource &source, const char *name, Parse parse)
{
    if (!find_section(source, name))
        return nullptr;
    Owner section(heap_array<SectionT>(1));
    section->name = heap_copy(name);
    while (const char *line = next_section_line(source)) {
        auto *record = parse(line, *section);
        if (!record)
            continue;
        record->next = section->entries;
        section->entries = record;
        section->count++;
    }
    return section.release();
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

// Whether a directory entry is itself a directory, a symbolic link not
// followed: the type the directory gives, or the entry's status where the
// file system gives none. Nullopt when that status cannot be taken.
std::optional<bool> is_directory(const dirent &entry, const std::string &full)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    struct stat status;
    if (lstat(full.c_str(), &status) != 0) {
        std::perror(full.c_str());
        return std::nullopt;
    }
    return S_ISDIR(status.st_mode);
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
        std::optional<bool> directory = is_directory(*entry, full);
        if (!directory) {
            ok = false;
            break;
        }
        if (*directory)
            reader.dirs.push_back(std::move(full));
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

namespace {

// Opening a file starts the line count and the put-back state afresh,
// whether or not the file opens.
void reset_reader()
{
    reader.lineno = 0;
    reader.putback = false;
}

// A key/value section with the values of the wanted keys (the last
// occurrence of each); its list keeps every entry, or with `only` just those
// called so.
DbSection *read_keyval(LineSource &source, const char *name, const char *key1, const char *key2,
                       std::optional<std::string_view> only = std::nullopt)
{
    return read_lines<DbSection, Section>(source, name, [&](const char *line, DbSection &section) -> DbEntry * {
        EntryText entry = parse_entry(line);
        for (auto [slot, key] : {std::pair{&section.value1, key1}, std::pair{&section.value2, key2}})
            if (key && same_key(entry.key, key)) {
                std::free(*slot);
                *slot = value_copy(entry);
            }
        return !only || same_key(entry.key, *only) ? new_entry(entry) : nullptr;
    });
}

} // namespace

DbSection *devcatalog::read_file_section(const char *path, const char *name, const char *key1, const char *key2,
                                         int dir, std::optional<std::string_view> only)
{
    reset_reader();
    const char *slash = std::strrchr(path, '/');
    int fd = dir == AT_FDCWD || !slash ? open(path, O_RDONLY | O_CLOEXEC) : openat(dir, slash + 1, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    reader.curfile = path;
    LineSource source(fd);
    return read_keyval(source, name, key1, key2, only);
}

void devcatalog::set_fatal_handler(FatalHandler handler)
{
    reader.on_fatal = handler;
}

DEVCATALOG_API FILE *devinfodb_open(const char *path)
{
    reset_reader();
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
    if (!stream)
        return nullptr;
    LineSource source(stream);
    return read_keyval(source, name, key1, key2);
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
    if (!stream)
        return nullptr;
    LineSource source(stream);
    return read_lines<DbArraySection, ArraySection>(source, name,
                                                    [](const char *line, DbArraySection &) { return parse_item(line); });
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

/*
 * Reads whole files and directory listings with POSIX calls and cuts text into lines, words,
 * numbers and trimmed pieces. A file that cannot be read gives nullopt, a directory that cannot be
 * opened an empty list. trim, split_lines and split_words return views into the caller's text,
 * which has to outlive them unchanged.
 */
#include "fs_read.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace devprober {

// Plain descriptor reads: a file stream would set up the C++ locale and its
// buffers at every start of the program for a few short files.
std::optional<std::string> read_file(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char buffer[4096];
    // Reads until end of file instead of asking for the size first, since files in /proc commonly
    // report a size of 0.
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before it delivered data; this is no failure, so try
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file, a negative count an error. Both close the descriptor, and
        // an error discards what was read so far.
        if (n <= 0) {
            close(fd);
            if (n < 0)
                return std::nullopt;
            return content;
        }
        content.append(buffer, size_t(n));
    }
}

std::optional<std::string> read_attribute(const std::string &path)
{
    auto content = read_file(path);
    if (!content)
        return std::nullopt;
    std::string_view text = *content;
    text = text.substr(0, text.find('\n'));
    // The view points into the local content, so the result has to be a copy.
    return std::string(trim(text));
}

std::vector<std::string> list_directory(const std::string &path)
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(path.c_str()), closedir);
    if (!dir)
        return names;
    while (const dirent *entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    // readdir promises no order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<uint32_t> parse_number(std::string_view text)
{
    std::string digits(trim(text));
    // strtoul accepts a sign and would wrap "-1" to the largest unsigned long, which passes the
    // range check below where that type has 32 bits.
    if (digits.empty() || digits.front() == '-' || digits.front() == '+')
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    // Base 0 follows the C prefixes: "0x10de" is 4318, "42" is 42, but "010" is octal 8.
    unsigned long value = std::strtoul(digits.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    // "a\n\nb" gives "a", "" and "b", while "a\n" gives only "a".
    while (!text.empty()) {
        size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> split_words(std::string_view text)
{
    constexpr std::string_view blanks = " \t\n\v\f\r";
    std::vector<std::string_view> words;
    for (size_t start = text.find_first_not_of(blanks); start != std::string_view::npos;
         start = text.find_first_not_of(blanks, start)) {
        // A last word with no blank after it ends at the end of the text.
        size_t end = std::min(text.find_first_of(blanks, start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end;
    }
    return words;
}

std::string_view trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    // Blank text has to stop here: substr with npos as its start throws.
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

} // namespace devprober

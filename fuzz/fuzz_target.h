// What every fuzz target shares. A target defines LLVMFuzzerTestOneInput;
// libFuzzer calls it with each generated input (clang builds), the replay
// driver (replay_main.cc) with each file of a corpus (every build). A target
// returns 0 for an input it handled; a fault ends the process: a sanitizer
// report, or check() failing with the property it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fuzz {

// Aborts with `property` on standard error unless `holds`.
void check(bool holds, std::string_view property);

inline std::string_view as_text(const uint8_t *data, size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}

// The input split at its first newline: the line (without it) and the rest.
struct FirstLine {
    std::string_view line;
    std::string_view rest;
};
FirstLine split_first_line(std::string_view input);

// A file that holds one input, for readers that take a path: an anonymous
// memory file reached as /proc/self/fd/N, rewritten for each input.
class InputFile {
public:
    InputFile();
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    void write(std::string_view content);
    const std::string &path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// A private directory below $TMPDIR (or /tmp), removed with its contents when
// the process ends; the same one for every input of a run.
const std::string &scratch_dir();

// Replaces the file `path` by `content` (plain open/write; for fixtures).
void write_file(const std::string &path, std::string_view content);
// The whole file, or "" when it cannot be read.
std::string read_file(const std::string &path);

} // namespace fuzz

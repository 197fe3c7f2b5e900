/*
 * Gives the fuzz targets their property check, input splitting and files to feed to code that
 * takes a path. A failed check aborts the process, and the helpers report their own setup failures
 * the same way. InputFile keeps its content in memory and can be rewritten between inputs, while
 * the scratch directory is made on first use and lasts until normal exit.
 */
#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

void check(bool holds, std::string_view property)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz: property violated: %.*s\n", static_cast<int>(property.size()), property.data());
    std::abort();
}

FirstLine split_first_line(std::string_view input)
{
    size_t newline = input.find('\n');
    if (newline == std::string_view::npos)
        return {input, {}};
    // The newline goes to neither part: "ab\ncd" gives "ab" and "cd".
    return {input.substr(0, newline), input.substr(newline + 1)};
}

InputFile::InputFile() : fd_(memfd_create("fuzz-input", MFD_CLOEXEC))
{
    check(fd_ >= 0, "an anonymous memory file can be made");
    // Opening this path gives a reader its own offset, starting at 0, wherever write() left fd_.
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

InputFile::~InputFile()
{
    close(fd_);
}

void InputFile::write(std::string_view content)
{
    // Truncating does not move the offset; without the seek, a second write would leave a gap of
    // zero bytes in front.
    bool ok = ftruncate(fd_, 0) == 0 && lseek(fd_, 0, SEEK_SET) == 0;
    for (size_t done = 0; ok && done < content.size();) {
        ssize_t n = ::write(fd_, content.data() + done, content.size() - done);
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    check(ok, "the input fits the memory file");
}

namespace {

struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zel-fuzz.XXXXXX";
        check(mkdtemp(pattern.data()) != nullptr, "a scratch directory can be made");
        // mkdtemp has replaced the X's in place by now.
        path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

const std::string &scratch_dir()
{
    static ScratchDir dir;
    return dir.path;
}

void write_file(const std::string &path, std::string_view content)
{
    FILE *file = std::fopen(path.c_str(), "we");
    check(file != nullptr, "a fixture file can be written");
    bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // fclose comes first so that it runs even after a short write; it also reports errors in
    // flushing buffered data.
    ok = std::fclose(file) == 0 && ok;
    check(ok, "a fixture file can be written");
}

std::string read_file(const std::string &path)
{
    std::string content;
    FILE *file = std::fopen(path.c_str(), "re");
    if (!file)
        return content;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        content.append(chunk, n);
    std::fclose(file);
    return content;
}

} // namespace fuzz

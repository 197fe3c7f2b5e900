// Test helper: a private root directory (mkdtemp) that ZELCONFIG_ROOT points
// at while the object lives; files are written by their fixed paths.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace devprober::test {

class TempRoot {
public:
    TempRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "devprober.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        setenv("ZELCONFIG_ROOT", root_.c_str(), 1);
    }
    ~TempRoot()
    {
        unsetenv("ZELCONFIG_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempRoot(const TempRoot &) = delete;
    TempRoot &operator=(const TempRoot &) = delete;

    const std::string &root() const { return root_; }
    std::string path(std::string_view fixed) const { return root_ + std::string(fixed); }

    void write_file(std::string_view fixed, std::string_view content) const
    {
        std::filesystem::path file = path(fixed);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    }
    void make_dir(std::string_view fixed) const { std::filesystem::create_directories(path(fixed)); }
    void remove(std::string_view fixed) const { std::filesystem::remove_all(path(fixed)); }

private:
    std::string root_;
};

inline std::string as_text(const std::vector<uint8_t> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace devprober::test

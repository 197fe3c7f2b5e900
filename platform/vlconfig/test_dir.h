// A temporary directory of one test (mkdtemp), removed with its content.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Gives a test its own directory for the object's lifetime, in which it plants files, reads them
// back and checks which names remain, all by paths relative to that directory.
class TestDir {
public:
    TestDir()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vlconfig-test.XXXXXX";
        // mkdtemp fills in the X's in the string's own buffer, so pattern then holds the real
        // name.
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TestDir()
    {
        // The error_code overloads report instead of throwing; an exception leaving the destructor
        // would end the test program.
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TestDir(const TestDir &) = delete;
    TestDir &operator=(const TestDir &) = delete;

    std::string operator/(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }

    void write(const std::string &name, const std::string &content) const
    {
        std::ofstream(*this / name, std::ios::binary) << content;
    }
    std::string read(const std::string &name) const
    {
        // A file that does not open reads as "", just like an empty one.
        std::ifstream in(*this / name, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    // Names in the directory (or its subdirectory `sub`), sorted.
    std::string listing(const std::string &sub = "") const
    {
        std::string names;
        std::vector<std::string> sorted;
        for (const auto &entry : std::filesystem::directory_iterator(sub.empty() ? path_ : *this / sub))
            sorted.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order; sorting permits exact comparisons such as "conf
        // conf.BAK ", trailing space included.
        std::sort(sorted.begin(), sorted.end());
        for (const auto &name : sorted)
            names += name + " ";
        return names;
    }

private:
    std::string path_;
};

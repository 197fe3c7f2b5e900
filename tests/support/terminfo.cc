// Test terminal descriptions: xterm-256color without some or all of its
// function keys, compiled with tic into a private directory.
#include "zel_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace zeltest {

namespace {

namespace fs = std::filesystem;

// `name` from xterm-256color without the capabilities the sed expression
// deletes.
void compile_entry(const fs::path &dir, const std::string &name, const std::string &drop)
{
    const fs::path source = dir / (name + ".src");
    const std::string make = "infocmp -1 -x xterm-256color | sed -e '" + drop +
                             "' -e '1,/^xterm-256color|/s/^xterm-256color|[^,]*,/" + name + "|test entry,/' > '" +
                             source.string() + "' && tic -x -o '" + dir.string() + "' '" + source.string() + "'";
    if (std::system(make.c_str()) != 0)
        throw std::runtime_error("cannot compile the test terminfo entry " + name);
}

struct TerminfoDir {
    fs::path path;
    TerminfoDir()
    {
        std::string pattern = (fs::temp_directory_path() / "terminfo.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path = pattern;
        compile_entry(path, "xterm-nokf4", "/^\\tkf4=/d");
        compile_entry(path, "xterm-nofkeys", "/^\\tkf[0-9]*=/d");
    }
    ~TerminfoDir() { fs::remove_all(path); }
};

} // namespace

const std::string &test_terminfo_dir()
{
    static TerminfoDir dir;
    static const std::string path = dir.path.string();
    return path;
}

} // namespace zeltest

// Stand-in for a system command ("/usr/bin/rm", "/usr/sbin/eeprom", ...) in a
// sandbox root. It is copied to the command's fixed path below the root; each
// call appends one line to "<root>/var/log/zel-commands.log": the fixed path
// it was invoked as, then every argument, separated by tabs, with backslash,
// tab and newline escaped as \\, \t and \n. It prints
// "<root>/var/log/zel-commands.d/<name>.stdout" when that exists and exits with
// the status in "<name>.status" (0 without one), <name> being the fixed path
// with '/' turned into '_'. The root is the nearest ancestor of the program
// that holds the log, so the stand-in never writes outside its sandbox, even
// when the caller cleared the environment.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char *const kLog = "var/log/zel-commands.log";
const char *const kSettings = "var/log/zel-commands.d";

std::string escape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

std::string read_whole(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

int main(int argc, char **argv)
{
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "command stand-in: cannot find itself: %s\n", error.message().c_str());
        return 127;
    }
    fs::path root = self.parent_path();
    while (!fs::exists(root / kLog) && root != root.root_path())
        root = root.parent_path();
    if (!fs::exists(root / kLog)) {
        std::fprintf(stderr, "command stand-in %s: no %s in any parent directory\n", self.c_str(), kLog);
        return 127;
    }

    std::string fixed = "/" + self.lexically_relative(root).string();
    std::string line = escape(fixed);
    for (int i = 1; i < argc; ++i)
        line += "\t" + escape(argv[i]);
    line += "\n";
    int log = open((root / kLog).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (log < 0 || write(log, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        std::fprintf(stderr, "command stand-in %s: cannot log the call: %s\n", fixed.c_str(), std::strerror(errno));
        return 127;
    }
    close(log);

    std::string name = fixed;
    for (char &c : name)
        if (c == '/')
            c = '_';
    fs::path settings = root / kSettings;
    if (fs::exists(settings / (name + ".stdout"))) {
        std::string text = read_whole(settings / (name + ".stdout"));
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    if (fs::exists(settings / (name + ".status")))
        return std::atoi(read_whole(settings / (name + ".status")).c_str());
    return 0;
}

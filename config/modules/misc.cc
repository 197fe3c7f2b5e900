// Where the database lies: the window system's home directory and the paths
// of database files below it.
#include "dbsection.h"
#include "zel_root.h"

#include <string>
#include <string_view>

using namespace devcatalog;

namespace {

// A database file name is a file name with at most one vendor directory
// before it. Names also come from stored configurations and boot servers,
// so anything that would leave the database tree is refused.
bool is_database_name(std::string_view name)
{
    auto plain = [](std::string_view part) {
        return !part.empty() && part != "." && part != ".." && part.find('/') == std::string_view::npos;
    };
    size_t slash = name.find('/');
    if (slash == std::string_view::npos)
        return plain(name);
    return plain(name.substr(0, slash)) && plain(name.substr(slash + 1));
}

bool opens(const std::string &path) { return open_stream(path) != nullptr; }

} // namespace

DEVCATALOG_API const char *win_home_path(void)
{
    // One buffer for the life of the module, refreshed from the root on each
    // call; reserved so that its address stays put. The text is copied in:
    // assigning the new string would move its buffer in and free this one.
    static std::string home = [] {
        std::string buffer;
        buffer.reserve(4096);
        return buffer;
    }();
    std::string path = zel::root_path("/usr/velora");
    home.assign(path.data(), path.size());
    return home.c_str();
}

DEVCATALOG_API char *build_db_pathname(const char *dir, const char *name)
{
    if (!is_database_name(name))
        return nullptr;
    std::string path = std::string(win_home_path()) + dir + "/" + name;
    if (!opens(path) && std::string_view(dir).find("QVTXaccel/boards") != std::string_view::npos) {
        path = std::string(win_home_path()) + "/etc/devdata/xf86/boards/" + name;
        if (!opens(path))
            path = zel::root_path("/etc/velora") + dir + "/" + name;
    }
    return heap_copy(path);
}

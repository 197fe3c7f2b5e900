// Where the database lies: the window system's home directory and the paths
// of database files below it.
#include "categories.h"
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

} // namespace

DatabaseFile devcatalog::find_database_file(const char *dir, std::string_view name)
{
    if (!is_database_name(name))
        return {};
    const std::string file_name(name);
    DatabaseFile file;
    auto opens = [&file](std::string path) {
        file.path = std::move(path);
        file.stream = open_stream(file.path);
        return file.stream != nullptr;
    };
    if (!opens(std::string(win_home_path()) + dir + "/" + file_name) &&
        std::string_view(dir).find("QVTXaccel/boards") != std::string_view::npos &&
        !opens(std::string(win_home_path()) + "/etc/devdata/xf86/boards/" + file_name))
        opens(zel::root_path("/etc/velora") + dir + "/" + file_name);
    return file;
}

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
    DatabaseFile file = find_database_file(dir, name);
    return file.path.empty() ? nullptr : heap_copy(file.path);
}

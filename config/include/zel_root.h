// Where the system's fixed paths and the trial display live.
//
// Every fixed path ("/etc/velora/server/etc/VLconfig", "/tmp/.zelboot",
// "/usr/velora/...") is resolved below ZELCONFIG_ROOT, so the whole system can
// run inside a sandbox root; unset or empty means "/". The controlling
// terminal and the X server's socket are not relocated. ZELCONFIG_DISPLAY is
// the trial run's display number ("0" by default). Used by every component;
// nothing else builds a fixed path.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace zel {

// The sandbox root without a trailing slash; "" for the real root.
inline std::string root_dir()
{
    const char *value = std::getenv("ZELCONFIG_ROOT");
    std::string root = value ? value : "";
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root;
}

// The fixed absolute path `fixed` as it lies below the root.
inline std::string root_path(std::string_view fixed)
{
    std::string path = root_dir();
    if (!fixed.empty() && fixed.front() != '/')
        path += '/';
    path += fixed;
    return path;
}

// The trial display number: digits only, since it becomes part of a socket
// path and of DISPLAY. nullopt when ZELCONFIG_DISPLAY holds anything else.
inline std::optional<std::string> display_number()
{
    const char *value = std::getenv("ZELCONFIG_DISPLAY");
    std::string number = (value && *value) ? value : "0";
    if (number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return number;
}

// ":N", the DISPLAY value of the trial run.
inline std::optional<std::string> display_name()
{
    auto number = display_number();
    if (!number)
        return std::nullopt;
    return ":" + *number;
}

// "/tmp/.X11-unix/XN", the trial server's socket (never below the root).
inline std::optional<std::string> display_socket()
{
    auto number = display_number();
    if (!number)
        return std::nullopt;
    return "/tmp/.X11-unix/X" + *number;
}

} // namespace zel

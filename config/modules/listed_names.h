// How devcatalog's device lists name a device found in a database file. The
// hardware probe names what it finds with the same functions, so that its
// records name a device exactly as the lists do.
#pragma once

#include "conf.h"
#include "dev.h"

#include <cstdint>
#include <string_view>

namespace devcatalog {

// A file's name relative to its category directory: vendor directory and
// file name for the categories whose files stand in vendor directories
// (boards and monitors), the file name alone otherwise.
inline std::string_view relative_name(bool vendor_dirs, std::string_view path)
{
    size_t last = path.rfind('/');
    if (last == std::string_view::npos)
        return path;
    if (!vendor_dirs || last == 0)
        return path.substr(last + 1);
    size_t vendor = path.rfind('/', last - 1);
    return path.substr(vendor == std::string_view::npos ? 0 : vendor + 1);
}

// A listed device's entry name: its relative file name without the extension.
inline std::string_view listed_name(std::string_view relative) { return relative.substr(0, relative.rfind('.')); }

// The device node a listed device of `category` with model text `model` names.
inline const char *listed_device(int32_t category, std::string_view model)
{
    switch (category) {
    case CAT_DISPLAY:
        return "/dev/chanmux";
    case CAT_POINTER:
        return model.find("Serial") != std::string_view::npos ? "/dev/tty00" : ZEL_UNKNOWN;
    case CAT_KEYBOARD:
        return "/dev/vt00";
    default:
        return ZEL_UNKNOWN;
    }
}

} // namespace devcatalog

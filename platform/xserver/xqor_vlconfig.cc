// configured_screen: the part of Xqor's screen choice that asks libvlconfig.
#include "xqor_screen.h"

#include "vlconfig.h"

#include <sys/stat.h>

#include <cerrno>

namespace xqor {

std::optional<Screen> configured_screen(const std::string &path, std::string &error)
{
    struct stat st;
    // Only a missing file means defaults. Any other stat failure goes on to VLconfigInit, so that
    // an existing but unreachable file is not taken for an unconfigured one.
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT)
        return Screen{}; // nothing configured yet
    if (VLconfigInit(path.c_str(), 0, 0, 0, 0) != 0) {
        error = std::string("cannot read the configuration: ") + VLconfigError();
        return std::nullopt;
    }
    char **names = VLconfigGetClassNames("XSCREENCONFIG");
    if (!names || !names[0]) {
        VLconfigFreeClassNames(names);
        return Screen{};
    }
    // Copied because the name is still needed for both lookups and the error text after the list
    // is freed.
    std::string instance = names[0];
    VLconfigFreeClassNames(names);
    auto screen = parse_screen(VLconfigGetAttribute("XSCREENCONFIG", instance.c_str(), "res"),
                               VLconfigGetAttribute("XSCREENCONFIG", instance.c_str(), "defdepth"), error);
    // Released only after parse_screen has read them; the Screen holds plain numbers and the error
    // its own copy of the text.
    VLconfigFreeAttribute("res");
    VLconfigFreeAttribute("defdepth");
    if (!screen)
        error = path + ": XSCREENCONFIG \"" + instance + "\": " + error;
    return screen;
}

} // namespace xqor

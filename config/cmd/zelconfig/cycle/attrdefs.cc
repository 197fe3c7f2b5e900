/*
 * Ties the screen attributes to their category, record type and describing function, and turns
 * stored values into display text. The table's describe pointers lead to the functions below it,
 * whose results are heap strings for the caller to free. ui_init sets the help directory, again
 * only after a locale change, and then copies the record types into curMapIdx.
 */
#include "attrdefs.h"

#include "tty_help.h"
#include "xmalloc.h"
#include "zel_root.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// A row's position is also its slot in curMapIdx, so reordering rows moves the slots too.
const AttrDefinition attrDefinition[numAttrDef] = {
    {"MonitorManufacturer", CAT_DISPLAY, "monitor", REC_XSCREENCONFIG, nullptr, nullptr},
    {"size", CAT_DISPLAY, "__size__", REC_XSCREENCONFIG, "MonitorSize", MakeDefaultAttrDescr},
    {"defdepth", CAT_DISPLAY, "__depth__", REC_XSCREENCONFIG, "Resolutions/NumColors", MakeDefaultAttrDescr},
    {"res", CAT_DISPLAY, nullptr, REC_XSCREENCONFIG, nullptr, MakeDefaultAttrDescr},
    {"desktop", CAT_DISPLAY, "__desktop__", REC_XSCREENCONFIG, "Desktops", MakeDesktopDescr},
    {"dev", CAT_POINTER, "__device__", REC_XINPUT, "MouseDev", MakeMouseDevDescr},
};

char *MakeDefaultAttrDescr(const char *, const char *value, int)
{
    return value ? xstrdup(value) : nullptr;
}

char *MakeDesktopDescr(const char *name, const char *value, int confirm)
{
    return MakeDefaultAttrDescr(name, value, confirm);
}

char *MakeMouseDevDescr(const char *, const char *value, int confirm)
{
    if (!value)
        return nullptr;
    size_t length = std::strlen(value);
    // Looks for "tty" followed by exactly two characters at the end: in "/dev/tty00", ten long, it
    // compares from offset 5, and "00" plus 1 gives COM1. The length test comes first because a
    // shorter value would put the offset before the string.
    if (length >= 5 && std::strncmp(value + length - 5, "tty", 3) == 0) {
        int port = std::atoi(value + length - 2) + 1;
        std::string text = std::string(value) + " (COM" + std::to_string(port) + " port)";
        return xstrdup(text.c_str());
    }
    return confirm ? nullptr : xstrdup(value);
}

namespace {

// The screen layer's start-up state: the locale the help directory was
// built for.
struct UiStart {
    std::string locale;
};

UiStart &ui_start()
{
    static UiStart state;
    return state;
}

constexpr size_t kHelpPathMax = 1024;
constexpr size_t kLocaleMax = 31;

std::string help_dir_below(const std::string &root, const std::string &locale)
{
    return root + "/" + locale + "/help/zelconfig.help";
}

void prepare_helpdir()
{
    // A null locale only queries the setting. The result is copied because a later setlocale may
    // overwrite it.
    const char *current = std::setlocale(LC_MESSAGES, nullptr);
    std::string locale = std::string(current ? current : "C").substr(0, kLocaleMax);
    // Compares the shortened name, the same form that is stored below. The environment is read
    // only after this, so a new ZELCONFIG_HELPROOT has no effect until the locale changes.
    if (locale == ui_start().locale)
        return;
    const char *env_root = std::getenv("ZELCONFIG_HELPROOT");
    std::string root = env_root && *env_root ? env_root : zel::root_path("/usr/velora/lib/locale");
    std::string dir = help_dir_below(root, locale);
    if (access(dir.c_str(), X_OK) != 0)
        dir = help_dir_below(root, "C");
    // A help root too long for the viewer's paths is refused, not cut.
    if (dir.size() >= kHelpPathMax)
        dir = help_dir_below(zel::root_path("/usr/velora/lib/locale"), "C");
    set_helpdir(dir.c_str());
    ui_start().locale = locale;
}

} // namespace

void ui_init(void)
{
    prepare_helpdir();
    for (int i = 0; i < numAttrDef; ++i)
        curMapIdx[i] = attrDefinition[i].recordType;
}

#include "silent.h"

#include "bootparam.h"
#include "devdesc.h"
#include "doconfig.h"
#include "except.h"
#include "records.h"
#include "xmalloc.h"
#include "zel_root.h"
#include "zel_text.h"
#include "zelconfig.h"

#include <cerrno>
#include <cstdlib>
#include <libintl.h>
#include <new>
#include <sstream>
#include <vector>

namespace {

const char *const kLookupCommand = "/sbin/bpgetfile";
// The monitor description the probe module generates from the monitor's own
// identification data.
const char *const kPnpMonitor = "pnp/edidgen.vda";

// A carriage return is white space too: answer files written with CRLF line
// ends would otherwise carry it in every value.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool ends_word(char c)
{
    return is_space(c) || c == '{' || c == '}';
}

// Drops the rest of an entry that is not taken, from just after its '=': up
// to a '}' closing its block, or else to the end of its line. Returns the
// position after it.
size_t skip_entry(std::string_view content, size_t at, bool &in_block)
{
    while (at < content.size()) {
        char c = content[at++];
        if (c == '{')
            in_block = true;
        else if (in_block && c == '}') {
            in_block = false;
            break;
        } else if (!in_block && c == '\n')
            break;
    }
    return at;
}

std::string whole_file(FILE *file)
{
    std::string content;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        content.append(chunk, n);
    return content;
}

// The attribute name after a ';' of a description, up to its '=' (or the
// next item), with every pair of underscores left out.
std::string undecorated_name(std::string_view description, size_t &at)
{
    size_t end = std::min(description.find('=', at), description.find(';', at));
    end = std::min(end, description.size());
    std::string name;
    for (; at < end; ++at) {
        if (description[at] == '_' && at + 1 < end && description[at + 1] == '_')
            ++at;
        else
            name += description[at];
    }
    return name;
}

struct LookupStep {
    int (*fill)(void);
    int flag;
    const char *message;
};
// The order in which the silent fill asks about the categories.
const LookupStep kLookupSteps[] = {
    {get_display_silent, CFG_DISPLAY, N_("Looking for Display configuration data")},
    {get_monitor_silent, CFG_MONITOR, N_("Looking for Monitor configuration data")},
    {get_pointer_silent, CFG_POINTER, N_("Looking for Pointer configuration data")},
    {get_keyboard_silent, CFG_KEYBOARD, N_("Looking for Keyboard configuration data")},
};

} // namespace

std::string ConvertSysidText(std::string_view content, int &accepted)
{
    std::string text = std::string(SYSID_CLIENT) + ":";
    size_t entry_start = text.size();
    bool skipping = true;
    bool in_block = false;
    bool single_quoted = false;
    bool double_quoted = false;
    accepted = 0;

    size_t at = 0;
    while (at < content.size()) {
        char c = content[at];
        if (skipping) {
            if (is_space(c)) {
                ++at;
                continue;
            }
            skipping = false;
        }
        if (!single_quoted && !double_quoted && ends_word(c)) {
            for (; at < content.size() && ends_word(content[at]); ++at) {
                if (content[at] == '{')
                    in_block = true;
                else if (content[at] == '}')
                    in_block = false;
            }
            text += ';';
            if (at == content.size())
                break;
            if (in_block) {
                text += "__"; // an attribute name begins
            } else {
                text += ' '; // a new entry begins
                entry_start = text.size();
            }
            continue;
        }
        if (c == '=' && !in_block) {
            if (!ValidZELKeyword(std::string_view(text).substr(entry_start), accepted)) {
                at = skip_entry(content, at + 1, in_block);
                text.resize(entry_start);
                skipping = true;
                continue;
            }
        } else if (c == '=') {
            text += "__"; // the attribute name ends
        }
        if (c == '{')
            in_block = true;
        else if (c == '}')
            in_block = false;
        else {
            if (c == '\'')
                single_quoted = !single_quoted;
            else if (c == '"')
                double_quoted = !double_quoted;
            text += c;
        }
        ++at;
    }
    return text;
}

int ParseSysidFile(FILE *file)
{
    int accepted = 0;
    std::string text = ConvertSysidText(whole_file(file), accepted);
    if (accepted != 3)
        return 1;
    if (!KeyboardKeywordFound())
        std::fputs("Warning: keyboard information not in sysidcfg, use default.\n", stderr);
    if (processAttrs(text) != 0)
        return 1; // without the modules nothing could be applied: keep the stored file
    checkpnpmonitor();
    // A configuration that was not written must not count as done (the
    // unconfigured marker would go).
    return DvcCommit() != 0 ? 1 : 0;
}

int BuildZELconfig(FILE *file)
{
    return ParseSysidFile(file);
}

void checkpnpmonitor(void)
{
    if (!MappingHeld())
        return;
    const ConfigInstance &screen = attrMapping[REC_XSCREENCONFIG];
    bool pnp = false;
    for (int32_t i = 0; i < screen.count; ++i)
        pnp = pnp || (records::same_text(screen.attrs[i].name, "monitor") &&
                      records::same_text(screen.attrs[i].value, kPnpMonitor));
    auto init = module_entry<ProbeInitFn>(ProbeModule, PM_INIT);
    auto probe_monitor = module_entry<ProbeMonitorFn>(ProbeModule, PM_MONITOR);
    if (!pnp || !init || !probe_monitor)
        return;
    char *message = nullptr;
    if (!init(&message))
        return;
    DeviceRecord unknown_monitor{};
    unknown_monitor.device = xstrdup(ZEL_UNKNOWN);
    DeviceRecord identified{};
    probe_monitor(&unknown_monitor, &identified, 0);
}

std::string BuildSysidString(std::string_view description)
{
    std::string entry;
    bool attributes = false;
    for (size_t at = 0; at < description.size();) {
        if (description[at] != ';') {
            entry += description[at++];
            continue;
        }
        entry += attributes ? "\n\t" : " {\n\t";
        attributes = true;
        ++at;
        entry += undecorated_name(description, at);
    }
    entry += attributes ? "\n}\n" : "\n";
    return entry;
}

void BuildSysidcfg(FILE *file)
{
    try {
        for (int category : {CAT_KEYBOARD, CAT_DISPLAY, CAT_POINTER, CAT_MONITOR})
            std::fprintf(file, "%s\n", BuildSysidString(BuildString(category)).c_str());
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        std::perror("calloc failed");
        std::exit(1);
    }
}

int SilentFillNode(int category, std::chrono::milliseconds lookup_time)
{
    if (category < 0 || category >= NUM_CATEGORIES || !MappingHeld())
        return 1;
    std::string output;
    std::vector<std::string> command = {zel::root_path(kLookupCommand), "-R", "0", catnames[category]};
    if (int status = read_generic(command, output, lookup_time))
        return status;
    // Three words: the first two are not used, the third is the node.
    std::istringstream words(output);
    std::string unused, node;
    if (!(words >> unused >> unused >> node))
        return 1;
    if (node == ZEL_UNKNOWN) {
        SetUnknownInstance(category);
        return 0;
    }
    return ParseNode(node, category) ? 0 : 1;
}

int get_display_silent(void) { return SilentFillNode(CAT_DISPLAY); }
int get_pointer_silent(void) { return SilentFillNode(CAT_POINTER); }
int get_keyboard_silent(void) { return SilentFillNode(CAT_KEYBOARD); }
int get_monitor_silent(void) { return SilentFillNode(CAT_MONITOR); }

int do_silent(void)
{
    set_except_mode(0);
    int missing = 0;
    for (const LookupStep &step : kLookupSteps) {
        verb_msg("%s ...", gettext(step.message));
        if (!force_prompt && step.fill() == 0) {
            verb_msg("%s\n", gettext("(Found)."));
        } else {
            missing |= step.flag;
            verb_msg("%s\n", gettext("(Not Found)."));
        }
    }
    if (force_prompt)
        return missing;
    for (int category = 0; category < NUM_CATEGORIES; ++category)
        if (!DevRec[category].manufacturer || !DevRec[category].model)
            ResetCategoryToUnknown(category);
    SetDisplayInstance();
    return missing ? CFG_ALL : 0;
}

#include "sysidcfg.h"

#include "commit.h"
#include "devdesc.h"
#include "modules.h"
#include "records.h"
#include "vlconfig_store.h"
#include "xmalloc.h"

#include <cstdio>
#include <string>

namespace {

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

int processAttrs(const std::string &text)
{
    if (ReadVLconfigFile() == -2)
        return -1; // the stored file is never written over
    std::fill(std::begin(ProbeModule), std::end(ProbeModule), nullptr);
    std::fill(std::begin(ConfigModule), std::end(ConfigModule), nullptr);
    if (InitModules(ProbeModule, ConfigModule) != 0)
        return -1;
    ConfigEditInit();
    CreateMappingRecords();
    ApplyClientDescriptions(text, SYSID_CLIENT, true);
    return 0;
}

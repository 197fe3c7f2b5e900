// The boot-parameters database: any database is rewritten for one client
// and read back. The input's first line is the client ("-client" removes
// its entries, as -u -s does), the rest the database. After a commit every
// other client's entries stay as they were, the client's line is one complete
// physical line that keeps its other entries and ends with the four
// descriptions written, and the readers find those descriptions there. A
// refused client name changes nothing.
#include "bootparam.h"
#include "devdesc.h"
#include "fuzz_target.h"
#include "module_stand_in.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace {

const char *const kKeywords[] = {"display=", "pointer=", "keyboard=", "monitor="};

bool is_device_entry(const std::string &token)
{
    for (const char *keyword : kKeywords)
        if (token.rfind(keyword, 0) == 0)
            return true;
    return false;
}

std::string without_quotes(std::string text)
{
    std::erase(text, '"');
    return text;
}

// The logical line of `client` as the writer finds it; "" when it has none.
std::string line_of(std::string_view text, std::string_view client)
{
    size_t start = FindClientLine(text, client);
    if (start == std::string_view::npos)
        return "";
    return std::string(text.substr(start, DescriptionLineEnd(text, start) - start));
}

// The entries of a logical line, as the writer splits it: each continuation
// read as two spaces.
std::vector<std::string> entries_of(std::string line)
{
    for (size_t at = 0; (at = line.find("\\\n", at)) != std::string::npos;)
        line.replace(at, 2, "  ");
    return zel::_find_space(line);
}

// The first word of every logical line: the clients the database holds.
std::vector<std::string> clients_of(std::string_view text)
{
    std::vector<std::string> names;
    for (size_t start = 0; start < text.size();) {
        size_t end = DescriptionLineEnd(text, start);
        std::string_view line = text.substr(start, end - start);
        names.emplace_back(line.substr(0, line.find_first_of(" \t\\\n")));
        if (end >= text.size())
            break;
        start = end + 1;
    }
    return names;
}

// The configuration a commit writes: one instance per class, values with
// blanks among them.
void hold_configuration()
{
    static bool held = false;
    if (held)
        return;
    held = true;
    fuzz::fresh_configuration();
    auto set = [](int type, std::vector<std::pair<const char *, const char *>> pairs) {
        ConfigInstance &inst = attrMapping[type];
        inst.attrs = static_cast<AttrPair *>(std::calloc(pairs.size(), sizeof(AttrPair)));
        for (size_t i = 0; i < pairs.size(); ++i)
            inst.attrs[i] = {strdup(pairs[i].first), strdup(pairs[i].second)};
        inst.count = static_cast<int32_t>(pairs.size());
    };
    set(REC_XINPUT, {{"name", "ps2mouse"}, {"buttons", "3"}, {"dev", "/dev/kdmouse"}, {"ptrfile", "ps2-3.ptr"}});
    set(REC_KEYBOARD, {{"name", "IKBD"}, {"kbdfile", "pc101-us.kbd"}});
    set(REC_XSCREEN, {{"name", "QVTXnvidia"}, {"ddxHandler", "ddxQVTXnvidia.so.1"}});
    set(REC_XSCREENCONFIG, {{"name", "geforce2mx"}, {"res", "1024x768"}, {"size", "17-inch (43cm)"},
                            {"desktop", "1024 x 768"}, {"board", "nvidia/geforce2mx.xqa"}});
    SetDisplayInstance();
}

void check_commit(const std::string &before, const std::string &after, const std::string &client, bool removed)
{
    int client_lines = 0;
    for (const std::string &other : clients_of(before)) {
        client_lines += other == client;
        if (other != client)
            fuzz::check(entries_of(line_of(before, other)) == entries_of(line_of(after, other)),
                        "another client's entries stay as they were");
    }
    if (client_lines > 1)
        return; // a later line of the client becomes its line once the first one goes

    size_t start = FindClientLine(after, client);
    std::string line = line_of(after, client);
    if (start == std::string::npos) {
        fuzz::check(removed, "a committed client has a line");
        return;
    }
    fuzz::check(line.find('\n') == std::string::npos, "the client's line is one physical line");
    fuzz::check(start + line.size() < after.size() && after[start + line.size()] == '\n',
                "the client's line ends with a newline");
    std::vector<std::string> old_kept, kept, devices;
    for (const std::string &token : entries_of(line_of(before, client)))
        if (!is_device_entry(token))
            old_kept.push_back(token);
    for (const std::string &token : zel::_find_space(line))
        (is_device_entry(token) ? devices : kept).push_back(token);
    if (FindClientLine(before, client) != std::string::npos)
        fuzz::check(kept == old_kept, "the client's other entries stay, in their order");
    if (removed) {
        fuzz::check(devices.empty(), "a removed client keeps no device entry");
        return;
    }
    std::vector<std::string> written;
    for (int category : {CAT_KEYBOARD, CAT_DISPLAY, CAT_MONITOR, CAT_POINTER})
        written.push_back(BuildString(category));
    fuzz::check(devices == written, "the client's line ends with the four descriptions");

    // The readers take the first place where a keyword's text occurs in the
    // line, so they see what was written unless a kept entry holds one.
    bool keyword_in_kept = false;
    for (const std::string &token : kept)
        for (const char *keyword : kKeywords)
            keyword_in_kept = keyword_in_kept || token.find(keyword) != std::string::npos;
    if (keyword_in_kept || client == "*")
        return;
    std::vector<std::string> expected;
    for (int category : {CAT_DISPLAY, CAT_KEYBOARD, CAT_POINTER, CAT_MONITOR})
        expected.push_back(without_quotes(BuildString(category)));
    fuzz::check(zel::_find_keywords(after, client) == expected, "the readers find the descriptions written");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string database = [] {
        const std::string &root = fuzz::scratch_dir();
        setenv("ZELCONFIG_ROOT", root.c_str(), 1);
        mkdir((root + "/etc").c_str(), 0755);
        return root + "/etc/bootparams";
    }();
    hold_configuration();

    auto [first, rest] = fuzz::split_first_line(fuzz::as_text(data, size));
    bool removing = !first.empty() && first[0] == '-';
    std::string client(removing ? first.substr(1) : first);
    client.resize(std::min(client.size(), client.find('\0'))); // the name as a C string holds it
    std::string before(rest);
    fuzz::write_file(database, before);

    int status = removing ? bootparam_remove(client.c_str()) : CommitBootparam(client.c_str());
    std::string after = fuzz::read_file(database);
    if (status != 0) {
        fuzz::check(after == before, "a refused commit leaves the database as it was");
        return 0;
    }
    check_commit(before, after, client, removing);
    return 0;
}

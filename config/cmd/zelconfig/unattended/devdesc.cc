/*
 * Reads and writes the one-line text form of a device category's configuration. On the reading
 * side a client's line is located, joined over its continuations and cut into keyword
 * descriptions, and each node with attributes is turned into name and value pairs in attrMapping,
 * after which the bound module is asked for manufacturer and model names. On the writing side the
 * same instance is turned back into text whose quoting those readers undo. The state is global:
 * attrMapping, the device records and the keyword flags. A mapping must be held before a node is
 * applied or a description built.
 */
#include "devdesc.h"

#include "modules.h"
#include "records.h"
#include "run_options.h"
#include "vlconfig_store.h"
#include "xmalloc.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace {

// The slots of a client's descriptions follow this order.
const char *const kKeywordTexts[] = {"display=", "keyboard=", "pointer=", "monitor="};
constexpr size_t kMaxDescriptions = 4;
// Seven characters tell the four keywords apart.
constexpr size_t kKeywordPrefix = 7;
const char *const kDefaultClient = "*";

// The keywords ValidZELKeyword accepted in this run, never reset by a run.
struct KeywordFlags {
    int display_catagory_found = 0;
    int pointer_catagory_found = 0;
    int keyboard_catagory_found = 0;
    int monitor_catagory_found = 0;
} keywords;

// Null for a category outside these four, which ValidZELKeyword takes as "not a keyword".
int *keyword_flag(int category)
{
    switch (category) {
    case CAT_DISPLAY: return &keywords.display_catagory_found;
    case CAT_POINTER: return &keywords.pointer_catagory_found;
    case CAT_KEYBOARD: return &keywords.keyboard_catagory_found;
    case CAT_MONITOR: return &keywords.monitor_catagory_found;
    }
    return nullptr;
}

// Length of the separator at text[at]: 1 for a space or tab, 2 for a
// continuation, 0 otherwise.
size_t separator_at(std::string_view text, size_t at)
{
    if (at >= text.size())
        return 0;
    if (text[at] == ' ' || text[at] == '\t')
        return 1;
    // A backslash before anything but a newline, or at the very end of the text, is an ordinary
    // character.
    if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '\n')
        return 2;
    return 0;
}

bool starts_with(std::string_view text, std::string_view prefix)
{
    // substr clamps the length, so a text shorter than the prefix compares unequal instead of
    // being read past its end.
    return text.substr(0, prefix.size()) == prefix;
}

// The physical line from `start` on, as one logical line: leading newlines
// skipped, each continuation replaced by `joiner`, up to the first other
// newline. A backslash escaped by one before it continues nothing, so the
// line ends where DescriptionLineEnd (the writer's) says.
std::string logical_line(std::string_view text, size_t start, std::string_view joiner)
{
    while (start < text.size() && text[start] == '\n')
        ++start;
    std::string line;
    for (size_t i = start; i < text.size(); ++i) {
        // Tested before the escape case below, which would also match backslash-newline and copy
        // it into the line.
        if (separator_at(text, i) == 2) {
            line += joiner;
            ++i;
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            // Both characters are consumed together, so the second backslash of a pair cannot join
            // with a following newline: after two backslashes the newline ends the line.
            line += text.substr(i, 2);
            ++i;
        } else if (text[i] == '\n') {
            break;
        } else {
            line += text[i];
        }
    }
    return line;
}

std::vector<std::string> descriptions_of(std::string_view text, std::string_view client, std::string_view joiner,
                                         bool answer_file)
{
    size_t start = FindClientLine(text, client, answer_file);
    if (start == std::string_view::npos)
        return {};
    return zel::_fill_ptrs(logical_line(text, start, joiner));
}

// From `at`, the first separator outside double quotes (each quote toggles
// `quoted`), or the end of the text.
size_t quoted_run_end(std::string_view text, size_t at, bool &quoted)
{
    for (; at < text.size(); ++at) {
        // A quote that is never closed keeps `quoted` set, and the run then goes to the end of the
        // text.
        if (text[at] == '"')
            quoted = !quoted;
        else if (!quoted && separator_at(text, at))
            break;
    }
    return at;
}

// Where a description that starts at `start` ends: at the first separator
// outside double quotes, counted from its own start (a quote before the
// ':', as in display="srv:name", is one of its quotes, and the quotes of one
// description do not run on into the next), or at the end of the line.
size_t description_end(std::string_view line, size_t start)
{
    bool quoted = false;
    return quoted_run_end(line, start, quoted);
}

std::string without_quotes_after_colon(std::string description)
{
    // Quotes before the first ':' stay, and a description without a ':' is returned unchanged:
    // display="srv:d";__a__=1 becomes display="srv:d;__a__=1.
    size_t colon = description.find(':');
    if (colon != std::string::npos)
        description.erase(std::remove(description.begin() + colon, description.end(), '"'), description.end());
    return description;
}

// A text as the readers carry it: on one physical line (a line break would
// end the description's line) and without double quotes (the readers drop
// them all, and a lone one would take the rest of the line into the value).
std::string one_line(std::string_view text)
{
    std::string line(text);
    // Line breaks become spaces rather than vanish, so the words on both sides stay apart;
    // BuildString then quotes the value because of the space.
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
    return line;
}

// A screen size such as "17-inch (43cm)" as one word.
std::string one_word_size(std::string_view value)
{
    // For a value of spaces only, find_first_not_of gives npos; the min turns that into the size,
    // so substr yields an empty string instead of throwing.
    std::string size(value.substr(std::min(value.find_first_not_of(' '), value.size())));
    size_t space = size.find(' ');
    // Only the first inner space goes. If another one remains, BuildString still puts the value in
    // quotes.
    if (space != std::string::npos)
        size.erase(space, 1);
    return size;
}

std::string this_host()
{
    // The array is zeroed and gethostname is told one byte less, so the text is terminated even if
    // a long name is cut. On failure the host part is empty.
    char host[257] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    return host;
}

AttrPair make_pair(const char *name, const char *value)
{
    // Both strings are heap copies that the pair owns; free_pairs releases them.
    return AttrPair{xstrdup(name), xstrdup(value)};
}

AttrPair *pair_array(const std::vector<AttrPair> &pairs)
{
    // Room for at least one pair is requested, so an empty list does not lead to a zero-sized
    // allocation. The copy is shallow: the strings now belong to the array, and the vector must
    // not be used to free them.
    auto *array = static_cast<AttrPair *>(xmalloc(sizeof(AttrPair) * std::max<size_t>(pairs.size(), 1)));
    std::copy(pairs.begin(), pairs.end(), array);
    return array;
}

void free_pairs(AttrPair *pairs, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        std::free(pairs[i].name);
        std::free(pairs[i].value);
    }
    std::free(pairs);
}

// Accepts null because a module that failed may have handed back no copies.
void free_instances(ConfigInstance *instances, int32_t count)
{
    if (!instances)
        return;
    for (int32_t i = 0; i < count; ++i)
        FreeMappingRec(&instances[i]);
    std::free(instances);
}

std::string_view without_decoration(std::string_view name)
{
    if (starts_with(name, "__"))
        name.remove_prefix(2);
    // The size check keeps size() - 2 from wrapping around on a name of fewer than two characters.
    // Each end is handled by itself, so "__res__" gives "res" and "plain" stays as it is.
    if (name.size() >= 2 && name.substr(name.size() - 2) == "__")
        name.remove_suffix(2);
    return name;
}

// The pairs a node gives its instance: ("name", instance name) and its
// attribute items.
std::vector<AttrPair> node_pairs(std::string_view instance_name, std::string_view attributes)
{
    // A server part still in front is dropped: "srv2:ati" gives the name "ati".
    size_t colon = instance_name.find(':');
    if (colon != std::string_view::npos)
        instance_name.remove_prefix(colon + 1);
    std::vector<AttrPair> pairs{make_pair("name", std::string(instance_name).c_str())};
    while (auto item = NextAttrPair(attributes))
        pairs.push_back(make_pair(std::string(without_decoration(item->name)).c_str(), item->value.c_str()));
    return pairs;
}

} // namespace

// Adds up separators until one has length 0: a space, a tab and a space give 3.
int zel::_skip_sep(std::string_view text)
{
    size_t at = 0;
    while (size_t length = separator_at(text, at))
        at += length;
    return static_cast<int>(at);
}

std::vector<std::string> zel::_fill_ptrs(std::string_view line)
{
    size_t from = _skip_sep(line);
    std::vector<size_t> starts;
    // The loop follows the slot order, which fixes the order of the result. A keyword is matched
    // by its text alone, at its first occurrence, even if that lies inside another description's
    // quoted value.
    for (const char *keyword : kKeywordTexts)
        if (size_t at = line.find(keyword, from); at != std::string_view::npos)
            starts.push_back(at);

    std::vector<std::string> descriptions;
    // Each end is found independently of the other starts, so two descriptions may overlap when a
    // quote is left open.
    for (size_t start : starts) {
        size_t end = description_end(line, start);
        descriptions.push_back(without_quotes_after_colon(std::string(line.substr(start, end - start))));
    }
    return descriptions;
}

std::vector<std::string> zel::_find_keywords(std::string_view text, std::string_view client, bool answer_file)
{
    // The joiners differ: a continuation in the client's line becomes a space and separates, while
    // in the default line it disappears and glues both halves together, so "1" continued by "2"
    // reads "12".
    std::vector<std::string> found = descriptions_of(text, client, " ", answer_file);
    for (const std::string &fallback : descriptions_of(text, kDefaultClient, "", answer_file)) {
        if (found.size() >= kMaxDescriptions)
            break;
        // Only the keyword is compared, so the client's own description wins as a whole;
        // attributes of the default one are not merged into it.
        bool present = std::any_of(found.begin(), found.end(), [&](const std::string &d) {
            return d.compare(0, kKeywordPrefix, fallback, 0, kKeywordPrefix) == 0;
        });
        if (!present)
            found.push_back(fallback);
    }
    return found;
}

std::vector<std::string> zel::_find_space(std::string_view text)
{
    std::vector<std::string> tokens;
    size_t at = 0;
    for (;;) {
        at += _skip_sep(text.substr(at));
        if (at >= text.size())
            return tokens;
        size_t start = at;
        bool quoted = false;
        // The character at `at` is no separator here, so the token has at least one character and
        // the loop advances. Unlike _fill_ptrs, the quotes stay in the token.
        at = quoted_run_end(text, at, quoted);
        tokens.emplace_back(text.substr(start, at - start));
    }
}

std::optional<std::string_view> zel::_get_devname(std::string_view &cursor)
{
    if (cursor.empty())
        return std::nullopt;
    size_t semicolon = cursor.find(';');
    std::string_view item = cursor.substr(0, semicolon);
    // The ';' is consumed with its item, so "ati;" gives one item and then the end, while "a;;b"
    // gives an empty item in the middle.
    cursor.remove_prefix(semicolon == std::string_view::npos ? cursor.size() : semicolon + 1);
    return item;
}

size_t FindClientLine(std::string_view text, std::string_view client, bool colon_ends_name)
{
    if (client.empty())
        return std::string_view::npos;
    for (size_t start = 0; start < text.size();) {
        if (starts_with(text.substr(start), client)) {
            size_t after = start + client.size();
            // The name must end here, or "c1" would match the line of "c10". The end of the text
            // is checked first because text[after] would be out of range there.
            if (after == text.size() || text[after] == '\n' || (colon_ends_name && text[after] == ':') ||
                separator_at(text, after))
                return start;
        }
        // A physical line after a continuation belongs to the line before.
        size_t end = DescriptionLineEnd(text, start);
        if (end >= text.size())
            break;
        start = end + 1;
    }
    return std::string_view::npos;
}

size_t DescriptionLineEnd(std::string_view text, size_t start)
{
    size_t at = start;
    // Stepping over a backslash together with its successor skips an escaped newline. The step is
    // 2 only if a successor exists, so the result never exceeds text.size().
    while (at < text.size() && text[at] != '\n')
        at += text[at] == '\\' && at + 1 < text.size() ? 2 : 1;
    return at;
}

int NumAttrInNode(std::string_view node)
{
    int count = 0;
    // The '=' is looked for in what remains after the item just taken, so the instance name is not
    // counted and an item without a value may be: "ati;junk;a=1" gives 2. ApplyClientDescriptions
    // only asks whether the number is above 0.
    while (zel::_get_devname(node))
        if (node.find('=') != std::string_view::npos)
            ++count;
    return count;
}

std::optional<NodeAttribute> NextAttrPair(std::string_view &cursor)
{
    while (auto item = zel::_get_devname(cursor)) {
        size_t equals = item->find('=');
        if (equals == std::string_view::npos)
            continue; // an item without a value is no attribute
        std::string_view value = item->substr(equals + 1);
        if (starts_with(value, "\""))
            value.remove_prefix(1);
        // The value can be empty by now, if it was a single quote that the step above removed.
        if (!value.empty() && value.back() == '"')
            value.remove_suffix(1);
        return NodeAttribute{std::string(item->substr(0, equals)), std::string(value)};
    }
    return std::nullopt;
}

int ParseNode(std::string_view node, int category)
{
    if (category < 0 || category >= NUM_CATEGORIES || !MappingHeld())
        return 0;
    std::string_view cursor = node;
    auto instance_name = zel::_get_devname(cursor);
    if (!instance_name)
        return 0;

    ConfigInstance &inst = attrMapping[devAttrs[category]];
    // Keeps the old pointers, not a deep copy; the old pairs must stay allocated until the module
    // has answered, because a failure puts them back.
    const ConfigInstance previous = inst;
    std::vector<AttrPair> pairs = node_pairs(*instance_name, cursor);
    inst.attrs = pair_array(pairs);
    inst.count = static_cast<int32_t>(pairs.size());

    ConfigInstance *copies = nullptr;
    auto manuf_model = bound::CDModuleGetManufModel;
    // The module is given all the instances, not just this one, so it can name devices of other
    // categories too. Success without copies counts as failure.
    if (!manuf_model || !manuf_model(attrMapping, &copies, NUM_RECORD_TYPES) || !copies) {
        free_instances(copies, NUM_RECORD_TYPES);
        free_pairs(inst.attrs, inst.count);
        inst = previous;
        return 0;
    }
    // A later node may name another file: its names are the ones in force.
    AdoptManufModel(copies, KEEP_LAST_PAIR);
    free_instances(copies, NUM_RECORD_TYPES);
    return 1;
}

bool MappingHeld(void)
{
    // The count is checked as well as the pointer, since callers index by record type up to
    // NUM_RECORD_TYPES - 1.
    return attrMapping && attrMapCount >= NUM_RECORD_TYPES;
}

std::string BuildString(int category)
{
    if (category < 0 || category >= NUM_CATEGORIES || !MappingHeld())
        return "";
    std::string prefix = dnsNames[category];
    // The name already stands before the first ';', and manufacturer and model are left out
    // because ParseNode gets them from the module again when the text is read.
    const std::string skipped[] = {"name", prefix + "Manufacturer", prefix + "Model"};
    ConfigInstance &inst = attrMapping[devAttrs[category]];
    const char *instance_name = GetAttributeValue(&inst, 1, "name");

    std::string text = std::string(catnames[category]) + "=" + this_host() + ":" +
                       one_line(instance_name ? instance_name : ZEL_UNKNOWN);
    for (int32_t i = 0; i < inst.count; ++i) {
        const AttrPair &pair = inst.attrs[i];
        std::string name = one_line(pair.name ? pair.name : "");
        if (std::find(std::begin(skipped), std::end(skipped), name) != std::end(skipped))
            continue;
        std::string value = one_line(pair.value ? pair.value : "");
        // Outside dump mode "17-inch (43cm)" is written as 17-inch(43cm), which needs no quotes.
        if (!get_dump_mode() && name == "size")
            value = one_word_size(value);
        // one_line has removed the value's own quotes, so the pair added here is the only one and
        // the readers find the right end.
        if (value.find_first_of(" \t") != std::string::npos) // a tab separates as a space does
            value = "\"" + value + "\"";
        text += ";__" + name + "__=" + value;
    }
    return text;
}

int ValidZELKeyword(std::string_view word, int &count)
{
    // The lookup takes a C string, and a string_view need not be terminated, hence the copy.
    int category = GetDevTypeByName(std::string(word).c_str());
    int *flag = keyword_flag(category);
    if (!flag || *flag)
        return 0;
    *flag = 1;
    if (category != CAT_KEYBOARD)
        ++count;
    return 1;
}

bool KeyboardKeywordFound(void)
{
    return keywords.keyboard_catagory_found != 0;
}

void ResetKeywordFlags(void)
{
    keywords = KeywordFlags{};
}

void ApplyClientDescriptions(std::string_view text, std::string_view client, bool answer_file)
{
    // Builds the whole mapping before any node is applied, since ParseNode refuses to work without
    // one. Each instance starts with its class name and no pairs, so a category without a usable
    // description stays empty.
    attrMapCount = NUM_RECORD_TYPES;
    attrMapping = static_cast<ConfigInstance *>(xmalloc(sizeof(ConfigInstance) * NUM_RECORD_TYPES));
    for (int t = 0; t < NUM_RECORD_TYPES; ++t)
        attrMapping[t] = ConfigInstance{xstrdup(classDevNames[t]), nullptr, 0};
    LoadDeviceLists();

    for (const std::string &description : zel::_find_keywords(text, client, answer_file)) {
        size_t colon = description.find(':');
        if (colon == std::string::npos)
            continue; // no server part: where its node starts is unknown
        int category = GetDevTypeByName(description.substr(0, description.find('=')).c_str());
        std::string_view node = std::string_view(description).substr(colon + 1);
        // A node with an instance name alone, such as "QVTXnvidia", is passed over and its
        // instance keeps no pairs.
        if (category >= 0 && NumAttrInNode(node) > 0)
            ParseNode(node, category);
    }
    // Comes last because it reads the pointer and screen names that the nodes have just set.
    SetDisplayInstance();
}

void SetDisplayInstance(void)
{
    if (!MappingHeld())
        return;
    const char *pointer = GetAttributeValue(&attrMapping[REC_XINPUT], 1, "name");
    const char *screens = GetAttributeValue(&attrMapping[REC_XSCREENCONFIG], 1, "name");
    ConfigInstance &display = attrMapping[REC_XDISPLAY];
    // make_pair copies the names, so this instance shares no strings with the two it refers to.
    // The keyboard name is fixed, and the count of 4 below must match this list.
    std::vector<AttrPair> pairs = {make_pair("name", "0"), make_pair("coreKeyboard", "IKBD"),
                                   make_pair("corePointer", pointer ? pointer : ZEL_UNKNOWN),
                                   make_pair("listOfScreens", screens ? screens : ZEL_UNKNOWN)};
    FreeMappingRec(&display);
    display = ConfigInstance{xstrdup(classDevNames[REC_XDISPLAY]), pair_array(pairs), 4};
}

void MarkCategoryUnknown(int category)
{
    DeviceRecord &record = AttrDevRec[category];
    record.category = category;
    SetDevicePairs(&record, ZEL_UNKNOWN, ZEL_UNKNOWN, extraAttrDev[category], ZEL_UNKNOWN);
    // Both list entries borrow the record's strings instead of owning copies, so whoever replaces
    // the record's pairs must set these pointers again.
    for (DeviceListEntry *entry : {&DevRec[category], &VLDevRec[category]}) {
        entry->category = category;
        entry->manufacturer = record.attrs[0].value;
        entry->model = record.attrs[1].value;
    }
}

void ResetCategoryToUnknown(int category)
{
    MarkCategoryUnknown(category);
    // MarkCategoryUnknown leaves these pointers alone, so they would go on naming the earlier
    // device.
    AttrDevRec[category].name = AttrDevRec[category].device = nullptr;
    DevRec[category].name = DevRec[category].device = nullptr;
    VLDevRec[category].name = VLDevRec[category].device = nullptr;
    if (MappingHeld()) {
        int t = devAttrs[category];
        attrMapping[t] = ConfigInstance{xstrdup(classDevNames[t]), nullptr, 0};
    }
}

void SetUnknownInstance(int category)
{
    if (!MappingHeld())
        return;
    ConfigInstance &inst = attrMapping[devAttrs[category]];
    // The class name stays; only the pairs are replaced.
    inst.attrs = pair_array({make_pair("name", ZEL_UNKNOWN)});
    inst.count = 1;
}

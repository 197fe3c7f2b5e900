// zelconfig/unattended: device descriptions, answer file, boot parameters, silent fill. Calls store, records, notices.
//
// Device descriptions: one category's configuration carried as text, as the
// system identification file, the boot-parameters database and the boot
// parameter lookup hold it:
//
//     keyword=server:instance;__attribute__=value;__attribute__="a value"
//
// with the keywords "display=", "pointer=", "keyboard=" and "monitor=".
// This component finds a client's descriptions in a text, splits a node (the
// part after the first ':') into its instance name and attribute items,
// applies a node to the configuration of records.h (attrMapping and the
// category's DevRec, VLDevRec and AttrDevRec), and builds a category's
// description from attrMapping. Used by the sysidcfg reader and dump, the
// boot-parameters reader and writer and the silent fill.
//
// The names with a leading underscore are reserved at global scope and live
// in namespace zel.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The client name under which the sysidcfg reader hands over its converted
// text ("xxx:display=...").
inline constexpr const char *SYSID_CLIENT = "xxx";

namespace zel {
// Length of the run of separators (space, tab, backslash-newline) at the
// start of text.
int _skip_sep(std::string_view text);
// The descriptions of one description line, in the order display, keyboard,
// pointer, monitor whatever their order in the line; each ends at the first
// separator outside the double quotes counted from its own start; double
// quotes after the first ':' removed.
std::vector<std::string> _fill_ptrs(std::string_view line);
// The descriptions of `client` in text, completed by those of the default
// line "*" for the categories the client's line lacks; at most four. The
// client's line is found as the boot-parameters writer finds it, and, in the
// converted answer-file text (`answer_file`), also ended by a ':'
// ("xxx:display=...").
std::vector<std::string> _find_keywords(std::string_view text, std::string_view client, bool answer_file = false);
// The tokens of text: separated by separators, a double-quoted part keeping
// its separators.
std::vector<std::string> _find_space(std::string_view text);
// The next ';'-separated item of a node, the cursor moving past it;
// nullopt at the end.
std::optional<std::string_view> _get_devname(std::string_view &cursor);
} // namespace zel

// Where the line of `client` starts in text: at the start or after a
// newline that ends a line (not a continuation), the whole name followed by
// a separator, a newline, the end or, with `colon_ends_name` (the converted
// sysidcfg text, "xxx:display=..."), a ':'. npos when there is none or the
// name is empty.
size_t FindClientLine(std::string_view text, std::string_view client, bool colon_ends_name = false);
// Where the line that starts at `start` ends: at the first newline that no
// backslash escapes, or at the end of the text.
size_t DescriptionLineEnd(std::string_view text, size_t start);

// Number of attribute items of a node: each position after a ';' from which
// an '=' still follows counts.
int NumAttrInNode(std::string_view node);
// The next attribute item (one holding '=') of a node, split at its first
// '='; the value loses one leading and one trailing double quote. nullopt at
// the end.
struct NodeAttribute {
    std::string name;
    std::string value;
};
std::optional<NodeAttribute> NextAttrPair(std::string_view &cursor);

// Applies a node to the instance of `category` in attrMapping: ("name",
// instance name) and the node's attributes (the "__" decoration removed),
// then lets devcatalog add each instance's manufacturer and model, renewing
// the records of every category whose instance it extended. 1 on success;
// 0 for an empty node or a failing module, the instance then left as it was.
int ParseNode(std::string_view node, int category);

// Whether a configuration of five instances is held (attrMapping).
bool MappingHeld(void);

// The description of a category built from attrMapping; "" without one.
std::string BuildString(int category);

// 1 the first time in a run that word is one of "display", "pointer",
// "keyboard", "monitor"; an accepted keyword other than "keyboard" adds 1 to
// count. 0 for a repeated keyword or any other word.
int ValidZELKeyword(std::string_view word, int &count);
// Whether ValidZELKeyword accepted "keyboard" in this run.
bool KeyboardKeywordFound(void);
// Forgets the accepted keywords; for tests that run several scenarios in one
// process.
void ResetKeywordFlags(void);

// The steps shared with the boot-parameters reader: a fresh attrMapping of
// five instances named after classDevNames, the device lists loaded, each
// description of `client` that has attributes applied (found as
// _find_keywords finds them), then the "XDISPLAY" instance.
void ApplyClientDescriptions(std::string_view text, std::string_view client, bool answer_file = false);
// Instance 4 becomes "XDISPLAY" "0" naming the pointer and screen instances.
void SetDisplayInstance(void);
// The category's device records say "Unknown" (manufacturer, model and
// database file).
void MarkCategoryUnknown(int category);
// MarkCategoryUnknown, with no entry name or device node, and the category's
// instance emptied to its class name.
void ResetCategoryToUnknown(int category);
// The category's instance holds only ("name", "Unknown").
void SetUnknownInstance(int category);

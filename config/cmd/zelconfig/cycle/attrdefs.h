// The attribute definitions of the attribute screens and of the attribute
// lines of the confirmation and mismatch screens: which attribute of which
// configuration instance each screen sets, which option list devcatalog
// offers for it and how a value is described. Also the screen layer's
// start-up (help directory, current instance index set). The screens
// (ui_attrs.cc, ui_category.cc) walk the table; the configuration run calls
// ui_init.
#pragma once

#include "records.h"

#include <cstdint>

// Turns an attribute value into the text of a menu item (confirm 0) or of a
// confirmation line (confirm 1); a new heap string, or null for no text.
using AttrDescrFn = char *(*)(const char *name, const char *value, int confirm);

struct AttrDefinition {
    const char *attribute;  // attribute name in the instance
    int32_t category;       // DeviceCategory of the pass that shows it
    const char *object;     // screen object key, or null
    int32_t recordType;     // RecordType of the instance that holds it
    const char *option;     // option list asked of devcatalog, or null
    AttrDescrFn describe;   // null: the attribute is never described
};

inline constexpr int numAttrDef = ATTR_INDEX_SLOTS;
extern const AttrDefinition attrDefinition[numAttrDef];

// Description functions of the table (new heap strings from the memory
// operations, or null).
char *MakeDefaultAttrDescr(const char *name, const char *value, int confirm); // a copy of the value
char *MakeDesktopDescr(const char *name, const char *value, int confirm);     // a copy of the value
// A serial port ("/dev/tty00") as "/dev/tty00 (COM1 port)"; another device
// gets no confirmation line and its own name as menu item.
char *MakeMouseDevDescr(const char *name, const char *value, int confirm);

// Prepares the screens: the help directory of the message locale (below
// "ZELCONFIG_HELPROOT" when set, else "/usr/velora/lib/locale"; the "C"
// directory when the locale has none) and curMapIdx from the table.
void ui_init(void);

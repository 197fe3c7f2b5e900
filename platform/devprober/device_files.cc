#include "device_files.h"

#include "pointer.h"

#include <algorithm>

namespace devprober {
namespace {

struct BusFile {
    uint16_t bus;
    const char *file;
};
// PS/2 mice have had a middle button or wheel for decades: the three-button file.
constexpr BusFile kPointerFiles[] = {
    {kBusPs2, "ps2-3.ptr"},
    {kBusUsb, "usb.ptr"},
};

struct KeyboardFile {
    std::string_view layout; // XKB layout name
    std::string_view model;  // XKB model name
    const char *file;
};
// The first file of each layout is its usual keyboard, taken for any other model.
constexpr KeyboardFile kKeyboardFiles[] = {
    {"us", "pc104", "pc104-us.kbd"}, {"us", "pc101", "pc101-us.kbd"},
    {"gb", "pc105", "pc105-uk.kbd"}, {"gb", "pc102", "pc102-uk.kbd"},
    {"de", "pc105", "pc105-de.kbd"}, {"de", "pc102", "pc102-de.kbd"},
    {"ch", "pc105", "pc105-sg.kbd"}, {"ch", "pc102", "pc102-sg.kbd"},
    {"fr", "pc105", "pc105-fr.kbd"}, {"fr", "pc102", "pc102-fr.kbd"},
    {"es", "pc105", "pc105-es.kbd"}, {"es", "pc102", "pc102-es.kbd"},
    {"it", "pc105", "pc105-it.kbd"}, {"it", "pc102", "pc102-it.kbd"},
    {"se", "pc105", "pc105-se.kbd"}, {"se", "pc102", "pc102-se.kbd"},
    {"jp", "pc104", "pc104-jp.kbd"}, {"jp", "pc101", "pc101-jp.kbd"},
};

} // namespace

const char *pointer_file_for_bus(uint16_t bus)
{
    auto it = std::find_if(std::begin(kPointerFiles), std::end(kPointerFiles),
                           [&](const BusFile &f) { return f.bus == bus; });
    return it == std::end(kPointerFiles) ? nullptr : it->file;
}

const char *keyboard_file(std::string_view layout, std::string_view model)
{
    const KeyboardFile *usual = nullptr;
    for (const KeyboardFile &f : kKeyboardFiles) {
        if (f.layout != layout)
            continue;
        if (f.model == model)
            return f.file;
        if (!usual)
            usual = &f;
    }
    return usual ? usual->file : nullptr;
}

} // namespace devprober

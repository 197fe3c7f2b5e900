#include "device_files.h"

#include "pointer.h"

#include <algorithm>

namespace devprober {
namespace {

struct BusFile {
    uint16_t bus;
    const char *file;
};
constexpr BusFile kPointerFiles[] = {
    {kBusPs2, "ps2mouse.ptr"},
    {kBusUsb, "usbmouse.ptr"},
};

struct LayoutFile {
    std::string_view layout;
    const char *file;
};
constexpr LayoutFile kKeyboardFiles[] = {
    {"us", "us.kbd"},
    {"de", "german.kbd"},
};

} // namespace

const char *pointer_file_for_bus(uint16_t bus)
{
    auto it = std::find_if(std::begin(kPointerFiles), std::end(kPointerFiles),
                           [&](const BusFile &f) { return f.bus == bus; });
    return it == std::end(kPointerFiles) ? nullptr : it->file;
}

const char *keyboard_file_for_layout(std::string_view layout)
{
    auto it = std::find_if(std::begin(kKeyboardFiles), std::end(kKeyboardFiles),
                           [&](const LayoutFile &f) { return f.layout == layout; });
    return it == std::end(kKeyboardFiles) ? nullptr : it->file;
}

} // namespace devprober

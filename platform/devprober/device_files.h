// Which database file stands for a pointing device on a given bus and for a
// keyboard model and layout: the one table the probe keeps of the shipped
// database's pointer and keyboard files.
#pragma once

#include <cstdint>
#include <string_view>

namespace devprober {

// The pointer file (".ptr") for a kernel input bus, or nullptr.
const char *pointer_file_for_bus(uint16_t bus);

// The keyboard file (".kbd") for an XKB layout ("de") and model ("pc105"):
// the file of that layout and model, else the layout's usual keyboard;
// nullptr for a layout the database lacks.
const char *keyboard_file(std::string_view layout, std::string_view model);

} // namespace devprober

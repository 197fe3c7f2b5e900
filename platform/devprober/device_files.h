// Which database file stands for a pointing device on a given bus and for a
// keyboard layout: the one table the probe keeps of the shipped database's
// pointer and keyboard files.
#pragma once

#include <cstdint>
#include <string_view>

namespace devprober {

// The pointer file (".ptr") for a kernel input bus, or nullptr.
const char *pointer_file_for_bus(uint16_t bus);

// The keyboard file (".kbd") for an XKB layout name, or nullptr.
const char *keyboard_file_for_layout(std::string_view layout);

} // namespace devprober

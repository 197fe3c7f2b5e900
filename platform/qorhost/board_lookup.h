// The board a configuration names, as the device database describes it: its
// PCI device ID ("PCI_INFO") and video memory ("ADAPTER_INFO"), read through
// devcatalog's own database reader, loaded from below the root as zelconfig
// loads it. Used by qorhost to build the simulated board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qorhost {

struct BoardFacts {
    uint16_t vendorId = 0;
    uint16_t deviceId = 0;
    uint32_t videoRamKB = 0;
};

// `board` is the configuration's "board" value ("nvidia/geforce2mx.xqa").
// nullopt and a one-line `error` when the module cannot be loaded, the file
// is not in the database, or a value is missing.
std::optional<BoardFacts> look_up_board(const std::string &board, std::string &error);

} // namespace qorhost

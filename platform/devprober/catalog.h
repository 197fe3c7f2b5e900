// The device database as devcatalog presents it: the probe loads the
// devcatalog module installed below the root and asks it, so that its
// records name devices exactly as devcatalog's own device lists do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devprober {

// A device of the database, as devcatalog lists it.
struct CatalogEntry {
    std::string name;          // entry name, "nvidia/gf2mx"
    std::string device;        // device node devcatalog gives the category
    std::string manufacturer;
    std::string model;
    std::string file;          // file relative to the category directory, "nvidia/gf2mx.xqa"
};

// Loads devcatalog once per process; false with `error` when it cannot be loaded.
bool catalog_available(std::string &error);

// The board whose "PCI_INFO" section names the PCI vendor and device ID;
// among several, the one with the first file name.
std::optional<CatalogEntry> find_board(uint16_t vendor, uint16_t device);

// The listed device of a category whose database file is `file`.
std::optional<CatalogEntry> find_device(int32_t category, std::string_view file);

} // namespace devprober

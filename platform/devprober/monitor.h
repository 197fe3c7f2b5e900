// The monitor: the EDID of the first connected display output, decoded into
// a generated monitor description of the device database ("pnp/edidgen.vda"
// in the monitors directory), which devcatalog then lists like any other.
#pragma once

#include "edid.h"

#include <optional>
#include <string>

namespace devprober {

// Manufacturer and model as the generated description names them.
struct MonitorIdentity {
    std::string manufacturer;
    std::string model;
};

// The maker's name for a three-letter PNP ID from a PNP ID list (lines of
// ID, tab, name), or nullopt when the list is missing or lacks the ID.
std::optional<std::string> pnp_maker_name(const std::string &pnp_ids_path, const std::string &id);

// Manufacturer: the maker's name when the PNP ID list has it, else the ID;
// model: the monitor name, else the product code in decimal.
MonitorIdentity monitor_identity(const Edid &edid, const std::string &pnp_ids_path);

// The text of the generated database file.
std::string monitor_description(const Edid &edid, const MonitorIdentity &identity);

// The raw EDID of the first connected output (by sorted connector name)
// that offers one, below a DRM class directory.
std::optional<std::string> connected_edid(const std::string &drm_dir);

// Decodes the current EDID below the root and rewrites the generated
// description when its text changed. nullopt when there is no valid EDID or
// the file cannot be written (`error` says which).
std::optional<MonitorIdentity> probe_monitor(std::string &error);

} // namespace devprober

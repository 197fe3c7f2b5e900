/*
 * Turns what the machine reports about its display, pointer, keyboard and monitor into one
 * ProbedDevice each. The first three read their source below the root, set the checksum as soon as
 * the hardware is identified, and only then overlay the database entry. The monitor takes its
 * maker and model from its own identity instead, with no database lookup here.
 */
#include "probe.h"

#include "catalog.h"
#include "checksum.h"
#include "device_files.h"
#include "display.h"
#include "fs_read.h"
#include "keyboard.h"
#include "monitor.h"
#include "paths.h"
#include "pointer.h"
#include "zel_root.h"

namespace devprober {
namespace {

void take_entry(ProbedDevice &found, const std::optional<CatalogEntry> &entry)
{
    // Without an entry the "Unknown" defaults stay, so a checksum beside them marks hardware that
    // was found but is not listed.
    if (!entry)
        return;
    found.name = entry->name;
    found.device = entry->device;
    found.manufacturer = entry->manufacturer;
    found.model = entry->model;
    found.file = entry->file;
}

// The listed device of a category for a file of the mapping table.
std::optional<CatalogEntry> mapped_device(int32_t category, const char *file)
{
    // A null `file` skips the lookup and looks to take_entry just like an unlisted device.
    return file ? find_device(category, file) : std::nullopt;
}

} // namespace

ProbedDevice probe_display()
{
    ProbedDevice found{CAT_DISPLAY};
    auto display = find_display(zel::root_path(paths::kPciDevices));
    if (!display)
        return found;
    found.checksum = hardware_checksum(display_identity(*display));
    take_entry(found, find_board(display->vendor, display->device));
    return found;
}

ProbedDevice probe_pointer()
{
    ProbedDevice found{CAT_POINTER};
    auto table = read_file(zel::root_path(paths::kInputDevices));
    // An unreadable table and one without a mouse both end as nullopt, and the record goes back
    // without a checksum.
    auto pointer = table ? find_pointer(parse_input_devices(*table)) : std::nullopt;
    if (!pointer)
        return found;
    found.checksum = hardware_checksum(pointer_identity(*pointer));
    take_entry(found, mapped_device(CAT_POINTER, pointer_file_for_bus(pointer->bus)));
    return found;
}

ProbedDevice probe_keyboard()
{
    ProbedDevice found{CAT_KEYBOARD};
    auto text = read_file(zel::root_path(paths::kKeyboardDefaults));
    auto setting = text ? parse_keyboard_defaults(*text) : std::nullopt;
    if (!setting)
        return found;
    found.checksum = hardware_checksum(keyboard_identity(*setting));
    take_entry(found, mapped_device(CAT_KEYBOARD, keyboard_file(setting->layout, setting->model)));
    return found;
}

ProbedDevice probe_monitor_device(std::string &error)
{
    ProbedDevice found{CAT_MONITOR};
    auto identity = probe_monitor(error);
    if (!identity)
        return found;
    // `device` stays "Unknown" and no checksum is set, so make_record writes three pairs for a
    // monitor.
    found.name = paths::kGeneratedMonitorEntry;
    found.manufacturer = identity->manufacturer;
    found.model = identity->model;
    found.file = paths::kGeneratedMonitor;
    return found;
}

} // namespace devprober

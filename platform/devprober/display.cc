/*
 * Picks one display controller from a sysfs PCI directory and turns it into a comparable text.
 * find_display() walks the device directories and lets read_display() parse each one, which yields
 * nothing for devices that aren't usable display controllers. The chosen PciDisplay can then go to
 * display_identity(), which reads no files itself.
 */
#include "display.h"

#include "fs_read.h"

#include <cstdio>

namespace devprober {
namespace {

constexpr uint32_t kDisplayClass = 0x03;

std::optional<uint32_t> read_number(const std::string &path)
{
    auto text = read_attribute(path);
    return text ? parse_number(*text) : std::nullopt;
}

std::optional<PciDisplay> read_display(const std::string &dir, const std::string &address)
{
    auto pci_class = read_number(dir + "/class");
    auto vendor = read_number(dir + "/vendor");
    auto device = read_number(dir + "/device");
    // The class attribute holds three bytes with the base class on top, so 0x030000 and 0x030200
    // both shift down to 0x03. Class, vendor and device are required; the attributes read below
    // fall back to 0.
    if (!pci_class || !vendor || !device || (*pci_class >> 16) != kDisplayClass)
        return std::nullopt;
    PciDisplay display;
    display.address = address;
    display.vendor = uint16_t(*vendor);
    display.device = uint16_t(*device);
    display.subsystem_vendor = uint16_t(read_number(dir + "/subsystem_vendor").value_or(0));
    display.subsystem_device = uint16_t(read_number(dir + "/subsystem_device").value_or(0));
    display.revision = uint8_t(read_number(dir + "/revision").value_or(0));
    // A missing or unparsable attribute gives an empty optional, which compares unequal to 1 and
    // so counts as not the boot controller.
    display.boot_vga = read_number(dir + "/boot_vga") == 1u;
    return display;
}

} // namespace

std::optional<PciDisplay> find_display(const std::string &pci_devices_dir)
{
    std::optional<PciDisplay> first;
    for (const std::string &address : list_directory(pci_devices_dir)) {
        auto display = read_display(pci_devices_dir + "/" + address, address);
        if (!display)
            continue;
        // A boot controller ends the search at once, even when an earlier controller is already
        // held in first.
        if (display->boot_vga)
            return display;
        if (!first)
            first = display;
    }
    return first;
}

std::string display_identity(const PciDisplay &d)
{
    char text[64];
    // The fixed hex widths keep the fields aligned, as in "10de:0110:1043:4021:b2@": 23
    // characters, well within the buffer. The address has no fixed length and is appended as a
    // string.
    std::snprintf(text, sizeof text, "%04x:%04x:%04x:%04x:%02x@", d.vendor, d.device, d.subsystem_vendor,
                  d.subsystem_device, d.revision);
    return text + d.address;
}

} // namespace devprober

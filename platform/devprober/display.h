// The display adapter: the PCI display controllers below a sysfs PCI devices
// directory, the boot controller first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace devprober {

struct PciDisplay {
    std::string address;    // bus address, the directory name ("0000:01:00.0")
    uint16_t vendor = 0;
    uint16_t device = 0;
    uint16_t subsystem_vendor = 0;
    uint16_t subsystem_device = 0;
    uint8_t revision = 0;
    bool boot_vga = false;
};

// The controller the machine boots with: the one marked "boot_vga", else the
// first display controller (class 0x03xxxx) by bus address.
std::optional<PciDisplay> find_display(const std::string &pci_devices_dir);

// Vendor, device, subsystem IDs, revision and bus address: a different card
// or the same card in another slot gives a different text.
std::string display_identity(const PciDisplay &display);

} // namespace devprober

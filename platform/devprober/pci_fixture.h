// Test helper: PCI devices in a fixture sysfs tree, as the kernel shows them
// in /sys/bus/pci/devices/<address>/.
#pragma once

#include <string>

namespace devprober::test {

struct PciCard {
    std::string address;
    std::string pci_class;
    std::string vendor, device;
    std::string subsystem_vendor = "0x0000", subsystem_device = "0x0000", revision = "0xa1";
    std::string boot_vga; // empty: no boot_vga attribute
};

inline const PciCard kGeForce2Mx{"0000:01:00.0", "0x030000", "0x10de", "0x0110", "0x1043", "0x4021", "0xb2", "1"};
inline const PciCard kTnt2{"0000:01:00.0", "0x030000", "0x10de", "0x0028", "0x1092", "0x4804", "0x15", "1"};
inline const PciCard kHostBridge{"0000:00:00.0", "0x060000", "0x8086", "0x7190", "0x0000", "0x0000", "0x03", ""};

// `Root` is any root with write_file(fixed path, content).
template <class Root> void add_card(const Root &root, const PciCard &card)
{
    std::string dir = "/sys/bus/pci/devices/" + card.address + "/";
    root.write_file(dir + "class", card.pci_class + "\n");
    root.write_file(dir + "vendor", card.vendor + "\n");
    root.write_file(dir + "device", card.device + "\n");
    root.write_file(dir + "subsystem_vendor", card.subsystem_vendor + "\n");
    root.write_file(dir + "subsystem_device", card.subsystem_device + "\n");
    root.write_file(dir + "revision", card.revision + "\n");
    if (!card.boot_vga.empty())
        root.write_file(dir + "boot_vga", card.boot_vga + "\n");
}

inline PciCard in_slot(PciCard card, const std::string &address, const std::string &boot_vga = "1")
{
    card.address = address;
    card.boot_vga = boot_vga;
    return card;
}

} // namespace devprober::test

// The pointing device: the input devices the kernel lists in
// /proc/bus/input/devices, the first one served by a "mouse" handler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devprober {

// Kernel bus numbers of the pointing devices the database knows.
inline constexpr uint16_t kBusUsb = 0x03;
inline constexpr uint16_t kBusPs2 = 0x11;

struct InputDevice {
    uint16_t bus = 0;
    uint16_t vendor = 0;
    uint16_t product = 0;
    uint16_t version = 0;
    std::string name;
    std::vector<std::string> handlers;
};

// The devices of the table, in its order.
std::vector<InputDevice> parse_input_devices(std::string_view table);

// The first device with a "mouse<N>" handler.
std::optional<InputDevice> find_pointer(const std::vector<InputDevice> &devices);

// Bus, vendor, product, version and name of the device.
std::string pointer_identity(const InputDevice &device);

} // namespace devprober

/*
 * Turns the kernel's text table of input devices into records, picks the first with a mouse
 * handler and formats a device's ids and name as one string. Blank lines separate the records, and
 * the prefix of a line decides which fields it fills. find_pointer keeps the table's order and
 * returns a copy, so its result outlives the list.
 */
#include "pointer.h"

#include "fs_read.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace devprober {
namespace {

// The value of "key=" in an "I:" line, read as hexadecimal.
uint16_t id_field(std::string_view line, std::string_view key)
{
    size_t at = line.find(std::string(key) + "=");
    if (at == std::string_view::npos)
        return 0;
    std::string digits(line.substr(at + key.size() + 1, 4));
    // The table writes ids without a prefix, and parse_number would take "0011" as octal 9; with
    // "0x" it is 17. A missing or malformed id ends as 0.
    auto value = parse_number("0x" + digits.substr(0, digits.find(' ')));
    return uint16_t(value.value_or(0));
}

std::string quoted_value(std::string_view text)
{
    size_t open = text.find('"');
    // Searching from the end keeps quotes inside a name. With no quote, or just one, both searches
    // agree and the trimmed text is used as it is.
    size_t close = text.rfind('"');
    if (open == std::string_view::npos || close == open)
        return std::string(trim(text));
    return std::string(text.substr(open + 1, close - open - 1));
}

bool is_mouse_handler(const std::string &handler)
{
    constexpr std::string_view prefix = "mouse";
    // The length test demands a digit after the prefix, because all_of is true for an empty range
    // and plain "mouse" would pass.
    return handler.size() > prefix.size() && handler.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(handler.begin() + prefix.size(), handler.end(),
                       [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

std::vector<InputDevice> parse_input_devices(std::string_view table)
{
    std::vector<InputDevice> devices;
    bool in_device = false;
    for (std::string_view line : split_lines(table)) {
        std::string_view text = trim(line);
        if (text.empty()) {
            in_device = false;
            continue;
        }
        // A record starts at its first non-blank line, so repeated or trailing blank lines add no
        // empty devices.
        if (!in_device) {
            devices.emplace_back();
            in_device = true;
        }
        // Fetched anew for each line, since emplace_back may move the records.
        InputDevice &device = devices.back();
        if (text.starts_with("I:")) {
            device.bus = id_field(text, "Bus");
            device.vendor = id_field(text, "Vendor");
            device.product = id_field(text, "Product");
            device.version = id_field(text, "Version");
        } else if (text.starts_with("N: Name=")) {
            device.name = quoted_value(text.substr(8));
        } else if (text.starts_with("H: Handlers=")) {
            for (std::string_view handler : split_words(text.substr(12)))
                device.handlers.emplace_back(handler);
        }
    }
    return devices;
}

std::optional<InputDevice> find_pointer(const std::vector<InputDevice> &devices)
{
    for (const InputDevice &device : devices)
        if (std::any_of(device.handlers.begin(), device.handlers.end(), is_mouse_handler))
            return device;
    return std::nullopt;
}

std::string pointer_identity(const InputDevice &d)
{
    // Four ids of up to ffff with their colons take 20 characters plus the terminator.
    char ids[32];
    std::snprintf(ids, sizeof ids, "%04x:%04x:%04x:%04x:", d.bus, d.vendor, d.product, d.version);
    return ids + d.name;
}

} // namespace devprober

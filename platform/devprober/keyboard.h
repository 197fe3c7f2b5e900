// The keyboard: the console keyboard settings of /etc/default/keyboard.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devprober {

struct KeyboardSetting {
    std::string model;   // XKBMODEL, "pc105"
    std::string layout;  // the first layout of XKBLAYOUT, "us"
};

// The settings of the file's text (shell variable assignments); nullopt
// when it names no layout.
std::optional<KeyboardSetting> parse_keyboard_defaults(std::string_view text);

std::string keyboard_identity(const KeyboardSetting &setting);

} // namespace devprober

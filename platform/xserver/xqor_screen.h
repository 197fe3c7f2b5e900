// The screen Xqor runs: read from VLconfig through libvlconfig, checked
// against what the virtual frame buffer can show. Used by Xqor's main.
#pragma once

#include <optional>
#include <string>

namespace xqor {

constexpr const char *kVLconfigFile = "/etc/velora/server/etc/VLconfig";

struct Screen {
    int width = 1024;
    int height = 768;
    int depth = 24;
    std::string geometry() const; // "WxHxD", as Xvfb's -screen takes it
};

// The screen of stored values "res" ("WxH") and "defdepth" (decimal bits);
// null values keep the defaults. nullopt and `error` set when a value is
// malformed or out of range.
std::optional<Screen> parse_screen(const char *res, const char *defdepth, std::string &error);

// The screen of the first "XSCREENCONFIG" instance of the file at `path`;
// the defaults when the file or the instance is missing.
std::optional<Screen> configured_screen(const std::string &path, std::string &error);

} // namespace xqor

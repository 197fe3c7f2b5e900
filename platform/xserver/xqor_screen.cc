/*
 * Turns the stored resolution and depth strings into a checked Screen, and a Screen into the text
 * Xvfb takes. parse_screen starts from Screen's defaults, replaces only what is given and stops at
 * the first value it refuses.
 */
#include "xqor_screen.h"

#include <charconv>
#include <string_view>

namespace xqor {

namespace {

constexpr int kMaxSide = 8192;
constexpr int kDepths[] = {8, 15, 16, 24, 30};

// The whole of `text` as a decimal number, or nullopt.
std::optional<int> whole_number(std::string_view text)
{
    int value = 0;
    // from_chars skips no leading blanks and reports overflow, and the end check refuses trailing
    // characters such as "24 ". A minus sign does parse, so callers must check the range.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string Screen::geometry() const
{
    return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
}

std::optional<Screen> parse_screen(const char *res, const char *defdepth, std::string &error)
{
    Screen screen;
    if (res) {
        std::string_view text(res);
        size_t x = text.find('x');
        auto width = whole_number(text.substr(0, x));
        // Without an "x" the width is the whole text, so the missing height must refuse "1024".
        // "1024x768x8" splits at the first "x" and fails on "768x8".
        auto height = x == std::string_view::npos ? std::nullopt : whole_number(text.substr(x + 1));
        if (!width || !height || *width < 1 || *height < 1 || *width > kMaxSide || *height > kMaxSide) {
            error = "res \"" + std::string(text) + "\" is not WIDTHxHEIGHT (1 to 8192 each)";
            return std::nullopt;
        }
        screen.width = *width;
        screen.height = *height;
    }
    if (defdepth) {
        auto depth = whole_number(defdepth);
        bool supported = false;
        for (int d : kDepths)
            supported = supported || (depth && *depth == d);
        if (!supported) {
            error = "defdepth \"" + std::string(defdepth) + "\" is not a depth this server runs (8, 15, 16, 24, 30)";
            return std::nullopt;
        }
        screen.depth = *depth;
    }
    return screen;
}

} // namespace xqor

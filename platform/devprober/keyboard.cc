/*
 * Picks the keyboard model and first layout out of shell-style assignments. Each line is trimmed
 * and split at its first equals sign, and comments, lines without one and other names are passed
 * over. No shell is involved, so variables and escapes stay literal.
 */
#include "keyboard.h"

#include "fs_read.h"

namespace devprober {
namespace {

// The value of a shell assignment, without its quotes.
std::string unquote(std::string_view value)
{
    value = trim(value);
    // A lone quote is both front and back; the length test leaves it in place.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(trim(value));
}

} // namespace

std::optional<KeyboardSetting> parse_keyboard_defaults(std::string_view text)
{
    KeyboardSetting setting;
    for (std::string_view line : split_lines(text)) {
        std::string_view assignment = trim(line);
        size_t equals = assignment.find('=');
        if (assignment.empty() || assignment.front() == '#' || equals == std::string_view::npos)
            continue;
        std::string_view name = trim(assignment.substr(0, equals));
        std::string value = unquote(assignment.substr(equals + 1));
        if (name == "XKBMODEL")
            setting.model = value;
        else if (name == "XKBLAYOUT")
            setting.layout = std::string(trim(value.substr(0, value.find(','))));
    }
    // The last assignment counts, so XKBLAYOUT=us followed by an empty XKBLAYOUT ends here too.
    if (setting.layout.empty())
        return std::nullopt;
    return setting;
}

std::string keyboard_identity(const KeyboardSetting &setting)
{
    return setting.model + ":" + setting.layout;
}

} // namespace devprober

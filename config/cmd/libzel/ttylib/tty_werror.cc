#include "tty_werror.h"

#include <cstdarg>
#include <cstdio>
#include <libintl.h>
#include <string>
#include <string_view>

namespace {

constexpr int kReturn = 10;

std::string format_message(const char *format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.pop_back();
    return text;
}

// Each line as a newline followed by the line, as the toolkit's word-wrapped
// output does while curses is off.
void print_lines(std::string_view text)
{
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        std::printf("\n%.*s", static_cast<int>(line.size()), line.data());
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

// Reads standard input until Return; the end of input ends the wait too, so
// a closed input never makes it loop.
void wait_for_return()
{
    std::fflush(stdout);
    std::fflush(stderr);
    int key;
    do
        key = std::fgetc(stdin);
    while (key != kReturn && key != EOF);
}

} // namespace

void werror(WINDOW *, int, int, int, const char *format, ...)
{
    if (format) {
        va_list args;
        va_start(args, format);
        print_lines(format_message(format, args));
        va_end(args);
    }
    print_lines(gettext("Press Return to continue"));
    wait_for_return();
}

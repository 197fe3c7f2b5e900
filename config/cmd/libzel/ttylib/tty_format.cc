// The text formatter. One run formats one text: each input line is cleaned
// (backspaces applied, control characters dropped, tabs expanded), split
// into words that carry their following spaces, and packed into output lines
// of the asked width that keep the line's indentation.
#include "tty_format.h"

#include "xmalloc.h"

#include <cctype>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

constexpr size_t kLineMax = 1023; // longest input line and word kept
constexpr int kTabStop = 8;
constexpr const char *kSentenceEnd = ".:!?";

// run() feeds one input line at a time through prefix(), split() and pack(); finished lines pass
// oflush() and tabulate() into out_. An object formats a single text, because out_ is not reset
// between runs.
class Formatter {
public:
    explicit Formatter(int width) : width_(width) {}

    std::string run(const char *text);

private:
    void prefix(const std::string &line);
    void split(const std::string &text);
    void pack(const std::string &word);
    void leadin();
    void oflush();
    void tabulate(std::string line);

    int width_;
    std::string out_;
    std::string line_;
    // Tells an opened line that holds only its indentation from no line at all, so oflush() writes
    // nothing when none is open.
    bool have_line_ = false;
    // Indentation of the current input line, repeated by leadin() on every output line made from
    // it.
    int pfx_ = 0;
    int filler_ = 0;
};

// The characters of one input line as they count: a backspace takes back the
// character before it, control characters other than tab are dropped, and
// once the line limit is reached the rest of the line, backspaces too, is
// discarded.
std::string collect(const char *&p)
{
    std::string line;
    for (; *p && *p != '\n' && line.size() < kLineMax; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\b') {
            if (!line.empty())
                line.pop_back();
        } else if (c == '\t' || c > 31) {
            line += static_cast<char>(c);
        }
    }
    // Skips what the limit left unread; otherwise the tail of a long line would come back as a
    // line of its own.
    p += std::strcspn(p, "\n");
    if (*p == '\n')
        ++p;
    return line;
}

std::string expand_tabs(const std::string &line)
{
    std::string out;
    for (char c : line) {
        if (out.size() >= kLineMax)
            break;
        if (c == '\t') {
            // A tab gives at least one space: "a\tb" gets seven, and a tab already at column 8
            // gets eight.
            do
                out += ' ';
            while (out.size() % kTabStop != 0 && out.size() < kLineMax);
        } else {
            out += c;
        }
    }
    // A line of blanks alone becomes empty here, so prefix() can count on finding a non-space
    // character in any line that is not empty.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string Formatter::run(const char *text)
{
    if (!text)
        return out_;
    const char *p = text;
    while (*p)
        prefix(expand_tabs(collect(p)));
    return out_;
}

void Formatter::prefix(const std::string &line)
{
    oflush();
    if (line.empty()) {
        out_ += '\n';
        return;
    }
    size_t indent = line.find_first_not_of(' ');
    pfx_ = static_cast<int>(indent);
    split(line.substr(indent));
    oflush();
}

void Formatter::split(const std::string &text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        std::string word;
        while (pos < text.size() && text[pos] != ' ') {
            // A backslash takes the space after it into the word, so no break happens there; both
            // characters stay in the output.
            if (text[pos] == '\\' && pos + 1 < text.size() && std::isspace(static_cast<unsigned char>(text[pos + 1]))) {
                word += text[pos++];
            }
            word += text[pos++];
        }
        bool last = true;
        while (pos < text.size() && text[pos] == ' ') {
            word += text[pos++];
            last = false;
        }
        if (last) {
            // The added spaces count in pack()'s width check though tabulate() strips them later:
            // at width 20 after 17 columns, "ab" needs 3 and fits, "ab." needs 5 and wraps.
            bool sentence = any(static_cast<unsigned char>(word.back()), kSentenceEnd);
            word += sentence ? "  " : " ";
        }
        if (word.size() > kLineMax)
            word.resize(kLineMax);
        pack(word);
    }
}

void Formatter::pack(const std::string &word)
{
    if (!have_line_)
        leadin();
    const int length = static_cast<int>(word.size());
    if (static_cast<int>(line_.size()) + length <= width_) {
        line_ += word;
        return;
    }
    // The word fits on a fresh line, so it moves there whole and the loop below copies it without
    // a hyphen.
    if (length <= width_ - filler_) {
        oflush();
        leadin();
    }
    int room = width_ - (static_cast<int>(line_.size()) + 1);
    // At width 6, "abcd " leaves room 0 for "abcdefgh", so the line is flushed and room becomes 5,
    // giving "abcde-" and "fgh". A line holding only indentation is not flushed, as a new one
    // would have no more room.
    if (room < 1 && static_cast<int>(line_.size()) > filler_) {
        // No room for a character and the hyphen: breaking here would
        // overrun the width.
        oflush();
        leadin();
        room = width_ - (static_cast<int>(line_.size()) + 1);
    }
    int count = 0;
    for (size_t k = 0; k < word.size(); ++k) {
        ++count;
        // room keeps a column back for the hyphen; the word's last character may use it, since no
        // hyphen follows.
        if (count > room && k + 1 < word.size()) {
            line_ += '-';
            oflush();
            leadin();
            room = width_ - (static_cast<int>(line_.size()) + 1);
            count = 1;
        }
        line_ += word[k];
    }
}

void Formatter::leadin()
{
    line_.assign(static_cast<size_t>(pfx_), ' ');
    filler_ = pfx_;
    have_line_ = true;
}

void Formatter::oflush()
{
    if (!have_line_)
        return;
    tabulate(std::move(line_));
    line_.clear();
    have_line_ = false;
}

void Formatter::tabulate(std::string line)
{
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    // Labels and questions keep one space before whatever follows them.
    if (!line.empty() && (line.back() == ':' || line.back() == '?'))
        line += ' ';
    size_t lead = line.find_first_not_of(' ');
    if (lead == std::string::npos)
        lead = line.size();
    // Ten columns of indentation become one tab and two spaces.
    std::string indent(lead / kTabStop, '\t');
    indent.append(lead % kTabStop, ' ');
    out_ += indent;
    out_.append(line, lead, std::string::npos);
    out_ += '\n';
}

} // namespace

int text_columns(const char *text)
{
    std::mbstate_t state{};
    int columns = 0;
    for (const char *p = text; *p;) {
        wchar_t c;
        const size_t n = std::mbrtowc(&c, p, MB_CUR_MAX, &state);
        // One bad or incomplete sequence discards the columns counted so far and gives the byte
        // length of the whole text.
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2))
            return static_cast<int>(std::strlen(text));
        const int width = wcwidth(c);
        // Characters wcwidth() calls unprintable count as one column.
        columns += width < 0 ? 1 : width;
        p += n;
    }
    return columns;
}

int any(int c, const char *set)
{
    // strchr() also matches the terminating null, so zero has to be ruled out first.
    return c != 0 && std::strchr(set, c) != nullptr;
}

char *fmt(const char *text, int width)
{
    return xstrdup(Formatter(width).run(text).c_str());
}

char **format_text(const char *text, int width)
{
    char *block = fmt(text, width);
    size_t count = 0;
    for (const char *p = block; *p; ++p)
        count += (*p == '\n');
    char **lines = static_cast<char **>(xmalloc((count + 1) * sizeof(char *)));
    size_t n = 0;
    for (char *p = block; *p;) {
        lines[n++] = p;
        // Finds a newline every time, because the formatter ends each line with one.
        p = std::strchr(p, '\n');
        *p++ = '\0';
    }
    lines[n] = nullptr;
    // With no lines, entry 0 is null and the caller could not reach the block, so it is freed
    // here.
    if (count == 0)
        xfree(block);
    return lines;
}

void format_text_free(char **lines)
{
    // Entry 0 is the start of the shared block and must be read before the array goes.
    xfree(lines[0]);
    xfree(lines);
}

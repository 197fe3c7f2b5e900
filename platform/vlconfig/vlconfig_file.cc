/*
 * Turns the text of a configuration file into a Config and back. parse cuts the text into lines
 * and feeds them in order to a Parser, which opens an instance at a section header and adds the
 * attributes that follow to it through current_. format walks the same structure and writes with
 * quoted what take_quoted can read again. The first fault ends the parse with its line number and
 * an empty Config. The lookups return pointers into the vectors, so adding or removing entries can
 * leave them dangling.
 */
#include "vlconfig_file.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace vlconfig {

namespace {

// The carriage return counts as a blank, so CR LF files parse too: parse cuts at the LF and the CR
// is skipped as a trailing blank.
constexpr std::string_view kBlanks = " \t\r";

bool is_blank(char c)
{
    return kBlanks.find(c) != std::string_view::npos;
}

std::string_view skip_blanks(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    return text;
}

// Splits a leading word off `text`.
std::string_view take_word(std::string_view &text)
{
    // Tests one character at a time, so the word ends at the first blank or syntax character:
    // k="v" gives k and leaves ="v". The word is empty when the first character does not fit, and
    // callers check for that.
    size_t length = 0;
    while (length < text.size() && is_word(text.substr(length, 1)))
        ++length;
    std::string_view word = text.substr(0, length);
    text.remove_prefix(length);
    return word;
}

// Reads a double-quoted string at the start of `text` and removes it from
// `text`; nullopt with `what` set when it is not one.
std::optional<std::string> take_quoted(std::string_view &text, std::string &what)
{
    if (text.empty() || text.front() != '"') {
        what = "expected a double-quoted string";
        return std::nullopt;
    }
    std::string value;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        // Only a closing quote moves text on, to just after it. After a failure text still stands
        // where it was.
        if (c == '"') {
            text.remove_prefix(i + 1);
            return value;
        }
        if (c != '\\') {
            value += c;
            continue;
        }
        // A backslash at the very end has nothing to escape and counts as a missing quote. In "v\"
        // the escape uses up the last quote, so that string is unclosed as well.
        if (++i == text.size())
            break;
        switch (text[i]) {
        case '"': value += '"'; break;
        case '\\': value += '\\'; break;
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        default:
            what = std::string("unknown escape \\") + text[i] + " (only \\\" \\\\ \\n \\t are allowed)";
            return std::nullopt;
        }
    }
    what = "the string has no closing double quote";
    return std::nullopt;
}

// The inverse of take_quoted. A newline has to be escaped because parse cuts lines before it looks
// at quotes; a carriage return goes out as it is.
std::string quoted(std::string_view value)
{
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + '"';
}

// The parser's position in the file and what it has built so far.
class Parser {
public:
    explicit Parser(Config &config) : config_(config) {}

    // One line without its newline; false with `what` set on a fault.
    bool line(std::string_view text, int number, std::string &what)
    {
        std::string_view rest = skip_blanks(text);
        if (rest.empty() || rest.front() == '#') {
            // Later blank and comment lines are accepted but not kept, so a rewrite loses them.
            // The untrimmed text is stored, which preserves indentation.
            if (!current_)
                config_.preamble.append(text).append("\n");
            return true;
        }
        if (rest.front() == '[')
            return header(rest.substr(1), number, what);
        if (!current_) {
            what = "attribute outside any section (a section starts with [CLASS \"instance\"])";
            return false;
        }
        return attribute(rest, what);
    }

private:
    bool header(std::string_view rest, int number, std::string &what)
    {
        rest = skip_blanks(rest);
        std::string_view class_name = take_word(rest);
        if (class_name.empty()) {
            what = "the section header lacks a class name";
            return false;
        }
        rest = skip_blanks(rest);
        auto instance_name = take_quoted(rest, what);
        if (!instance_name) {
            what = "instance name: " + what;
            return false;
        }
        if (instance_name->empty()) {
            what = "the instance name is empty";
            return false;
        }
        rest = skip_blanks(rest);
        if (rest.empty() || rest.front() != ']') {
            what = "the section header lacks its closing ']'";
            return false;
        }
        if (!skip_blanks(rest.substr(1)).empty()) {
            what = "text after the section header";
            return false;
        }
        auto key = std::make_pair(std::string(class_name), *instance_name);
        // emplace leaves an existing entry alone, so on a repeat seen holds the line of the first
        // definition. The key is the pair: [A "1"] and [B "1"] go together, a second [A "1"] does
        // not.
        auto [seen, fresh] = first_lines_.emplace(key, number);
        if (!fresh) {
            what = "[" + key.first + " " + quoted(key.second) + "] is already defined at line " +
                   std::to_string(seen->second);
            return false;
        }
        // A class may come back further down the file. Its instance then joins the earlier ones,
        // and format writes them side by side.
        Class *cls = config_.find_class(class_name);
        if (!cls)
            cls = &config_.classes.emplace_back(Class{std::string(class_name), {}});
        // Growing the vector can move the class's earlier instances, so current_ is taken anew
        // from the added element.
        current_ = &cls->instances.emplace_back(Instance{*instance_name, {}});
        return true;
    }

    bool attribute(std::string_view rest, std::string &what)
    {
        std::string_view name = take_word(rest);
        if (name.empty()) {
            what = "expected an attribute name";
            return false;
        }
        rest = skip_blanks(rest);
        if (rest.empty() || rest.front() != '=') {
            what = "expected '=' after the attribute name " + std::string(name);
            return false;
        }
        rest = skip_blanks(rest.substr(1));
        auto value = take_quoted(rest, what);
        if (!value) {
            what = "value of " + std::string(name) + ": " + what;
            return false;
        }
        if (!skip_blanks(rest).empty()) {
            what = "text after the value of " + std::string(name);
            return false;
        }
        // A repeated name is not a fault: both entries are kept, in file order.
        current_->attrs.push_back({std::string(name), *value});
        return true;
    }

    Config &config_;
    Instance *current_ = nullptr; // stays valid: only the current class grows
    std::map<std::pair<std::string, std::string>, int> first_lines_;
};

} // namespace

Class *Config::find_class(std::string_view name)
{
    auto it = std::find_if(classes.begin(), classes.end(), [&](const Class &c) { return c.name == name; });
    return it == classes.end() ? nullptr : &*it;
}

Instance *Config::find_instance(std::string_view class_name, std::string_view instance_name)
{
    Class *cls = find_class(class_name);
    if (!cls)
        return nullptr;
    auto it = std::find_if(cls->instances.begin(), cls->instances.end(),
                           [&](const Instance &i) { return i.name == instance_name; });
    return it == cls->instances.end() ? nullptr : &*it;
}

bool is_word(std::string_view name)
{
    if (name.empty())
        return false;
    // Leaves the characters from '!' to '~' less the six the syntax needs. A slash passes, as in
    // Resolutions/NumColors.
    for (unsigned char c : name)
        if (c <= ' ' || c >= 0x7f || std::string_view("\"=[]#\\").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    return true;
}

bool parse(std::string_view text, Config &config, ParseError &error)
{
    config = Config{};
    // Searched for before any line is parsed, so it is reported ahead of a syntax fault higher up.
    // C callers get values as NUL-terminated strings, which such a byte would cut short. The line
    // is the newlines before it plus one.
    if (text.find('\0') != std::string_view::npos) {
        error = {static_cast<int>(std::count(text.begin(), text.begin() + text.find('\0'), '\n')) + 1,
                 "the file contains a NUL byte"};
        return false;
    }
    Parser parser(config);
    int number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still parsed, and a newline at the very end does not
        // start another line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        std::string what;
        if (!parser.line(line, number, what)) {
            error = {number, what};
            // Drops what was built before the fault. The parser's current_ may dangle from here
            // on, so it must not be given another line.
            config = Config{};
            return false;
        }
    }
    return true;
}

std::string format(const Config &config)
{
    // Must be empty or end in a newline, as parse leaves it; otherwise the first header would join
    // its last line.
    std::string out = config.preamble;
    bool first = true;
    for (const Class &cls : config.classes) {
        for (const Instance &instance : cls.instances) {
            // One blank line separates sections, whatever spacing the file had. A class without
            // instances writes nothing and so is not there after the next parse.
            if (!first)
                out += '\n';
            first = false;
            out += "[" + cls.name + " " + quoted(instance.name) + "]\n";
            for (const Attribute &attr : instance.attrs)
                out += attr.name + " = " + quoted(attr.value) + "\n";
        }
    }
    return out;
}

} // namespace vlconfig

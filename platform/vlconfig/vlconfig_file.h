// The VLconfig file as libvlconfig holds it: classes of instances of
// attributes, in file order, with the comment block of the file's top; its
// parser and its writer. Used by the library's C interface (vlconfig.cc).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vlconfig {

struct Attribute {
    std::string name, value;
};

struct Instance {
    std::string name;
    std::vector<Attribute> attrs;
};

// A class keeps its place in the file even while it has no instances, so a
// class emptied and filled again (as every save does) does not move.
struct Class {
    std::string name;
    std::vector<Instance> instances;
};

struct Config {
    std::string preamble; // the lines before the first section, verbatim
    std::vector<Class> classes;

    Class *find_class(std::string_view name);
    Instance *find_instance(std::string_view class_name, std::string_view instance_name);
};

struct ParseError {
    int line = 0;
    std::string what;
};

// A printable word without blanks or any of  " = [ ] # \  (class and
// attribute names).
bool is_word(std::string_view name);

// Parses the whole file text; false with `error` set on the first fault.
bool parse(std::string_view text, Config &config, ParseError &error);

// The file text of `config`; parse(format(c)) gives c back.
std::string format(const Config &config);

} // namespace vlconfig

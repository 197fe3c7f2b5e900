// Small readers for the text and binary files the probe inspects (sysfs
// attributes, /proc tables, /etc settings). All paths are taken as given;
// callers resolve them below the root first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devprober {

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> read_file(const std::string &path);

// The file's first line without surrounding white space (a sysfs attribute).
std::optional<std::string> read_attribute(const std::string &path);

// The names in a directory, "." and ".." left out, sorted; empty when it
// cannot be read.
std::vector<std::string> list_directory(const std::string &path);

// A number written in C notation ("0x10de", "42"); nullopt for anything else.
std::optional<uint32_t> parse_number(std::string_view text);

std::string_view trim(std::string_view text);

// The lines of `text` without their line feeds, as getline gives them (a last
// line without one counts). No string streams: they would set up the C++
// locale at every probe.
std::vector<std::string_view> split_lines(std::string_view text);

// The runs of non-blank characters of `text`, as `>>` gives them.
std::vector<std::string_view> split_words(std::string_view text);

} // namespace devprober

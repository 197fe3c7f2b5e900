// The dump of the chosen configuration (-d): the keyboard, display, pointer
// and monitor entries appended to the dump file in the system
// identification file's syntax. Called by the run mode c.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Appends the keyboard, display, pointer and monitor entries of the current
// configuration to the open file.
void BuildSysidcfg(FILE *file);
// One description rewritten as an entry: "keyword=server:instance {", a
// tab-indented "name=value" line per attribute (underscore pairs removed
// from the name) and "}"; a description without attributes stays one line.
std::string BuildSysidString(std::string_view description);
// Appends the chosen configuration to the dump file; false (reported) when
// it did not open or could not be written.
bool write_dump(const std::string &dump_file);

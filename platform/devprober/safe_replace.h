// Replaces a file so that readers see either the old or the new content,
// with the routine every writer of configuration files uses.
#pragma once

#include <string>

namespace devprober {

// Writes `content` to `path` (mode 0644 for a new file), creating the file's
// directory (one level) when it is missing. On failure the old file stays as
// it was, no temporary file is left, and `error` says what went wrong.
bool replace_file(const std::string &path, const std::string &content, std::string &error);

} // namespace devprober

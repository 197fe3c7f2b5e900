// Replaces a file so that readers see either the old or the new content:
// a temporary sibling is written, flushed to disk and renamed over the file.
#pragma once

#include <string>

namespace devprober {

// Writes `content` to `path` with mode 0644, creating the file's directory
// (one level) when it is missing. On failure the old file stays as it was,
// no temporary file is left, and `error` says what went wrong.
bool replace_file(const std::string &path, const std::string &content, std::string &error);

} // namespace devprober

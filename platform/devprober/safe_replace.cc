/*
 * Ensures the target's directory exists, then leaves the replacement to zel_replace_file and
 * passes its failure text on.
 */
#include "safe_replace.h"

#include "zel_file_replace.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace devprober {

bool replace_file(const std::string &path, const std::string &content, std::string &error)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    // An existing directory counts as success. For "a/b/c" only "a/b" is created, so a missing "a"
    // is an error.
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        error = "cannot create directory " + dir + ": " + std::strerror(errno);
        return false;
    }
    char failure[512];
    if (zel_replace_file(path.c_str(), content.data(), content.size(), nullptr, failure, sizeof failure) != 0) {
        error = failure;
        return false;
    }
    return true;
}

} // namespace devprober

#include "dump.h"

#include "devdesc.h"
#include "records.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// The attribute name after a ';' of a description, up to its '=' (or the
// next item), with every pair of underscores left out.
std::string undecorated_name(std::string_view description, size_t &at)
{
    size_t end = std::min(description.find('=', at), description.find(';', at));
    end = std::min(end, description.size());
    std::string name;
    for (; at < end; ++at) {
        if (description[at] == '_' && at + 1 < end && description[at + 1] == '_')
            ++at;
        else
            name += description[at];
    }
    return name;
}

} // namespace

std::string BuildSysidString(std::string_view description)
{
    std::string entry;
    bool attributes = false;
    for (size_t at = 0; at < description.size();) {
        if (description[at] != ';') {
            entry += description[at++];
            continue;
        }
        entry += attributes ? "\n\t" : " {\n\t";
        attributes = true;
        ++at;
        entry += undecorated_name(description, at);
    }
    entry += attributes ? "\n}\n" : "\n";
    return entry;
}

void BuildSysidcfg(FILE *file)
{
    try {
        for (int category : {CAT_KEYBOARD, CAT_DISPLAY, CAT_POINTER, CAT_MONITOR})
            std::fprintf(file, "%s\n", BuildSysidString(BuildString(category)).c_str());
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        std::perror("calloc failed");
        std::exit(1);
    }
}

// Appends the chosen configuration to the dump file; false when it did not
// open or could not be written (a full disk shows only at the flush).
bool write_dump(const std::string &dump_file)
{
    FILE *dump = std::fopen(dump_file.c_str(), "ab");
    if (!dump) {
        std::perror("fopen failed");
        return false;
    }
    BuildSysidcfg(dump);
    bool failed = std::fflush(dump) != 0 || std::ferror(dump);
    int error = errno;
    if (std::fclose(dump) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (failed)
        std::fprintf(stderr, "zelconfig: cannot write the dump file %s: %s\n", dump_file.c_str(),
                     std::strerror(error));
    return !failed;
}

// The help index and texts: any file is read as a category index, with its
// syntax errors reported and every entry kept, and as a subject's text,
// loaded whole. Entries' texts are loaded when their file lies in the
// category's directory.
#include "fuzz_target.h"
#include "tty_help.h"
#include "tty_help_testing.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string topics = [] {
        std::string dir = fuzz::scratch_dir() + "/help";
        mkdir(dir.c_str(), 0755);
        mkdir((dir + "/topics").c_str(), 0755);
        set_helpdir(dir.c_str());
        return dir + "/topics";
    }();
    std::string_view input = fuzz::as_text(data, size);
    fuzz::write_file(topics + "/Topics", input);
    fuzz::write_file(topics + "/sample.txt", input);

    HelpEntry *list = load_index("topics", "Topics");
    for (HelpEntry *entry = list; entry; entry = entry->next)
        if (!std::strchr(entry->file, '/'))
            read_help_text("topics", entry);
    release_help_list(list);

    // The text up to its first NUL, as the viewer shows it.
    auto *sample = static_cast<HelpEntry *>(std::calloc(1, sizeof(HelpEntry)));
    *sample = HelpEntry{strdup("sample"), strdup("sample.txt"), nullptr, nullptr};
    fuzz::check(read_help_text("topics", sample) == 0, "a text file loads");
    fuzz::check(std::string_view(sample->text) == input.substr(0, input.find('\0')),
                "a loaded text is the file's content");
    release_help_list(sample);
    return 0;
}

// The device database reader: any file is read as its callers read it (each
// section name, as key/value and as array sections, until none is left; the
// display modes of a board and monitor file). A badly formed line ends in
// the reader's fatal report, which counts as a clean end here: the handler
// unwinds instead of ending the process, and the reader leaves nothing
// allocated behind.
#include "dbsection.h"
#include "devinfodb.h"
#include "displaymodes.h"
#include "fuzz_target.h"

namespace {

struct BadlyFormed {};

[[noreturn]] void unwind() { throw BadlyFormed{}; }

// The section names of the shipped database and of the option lists.
const char *const kSections[] = {"ADAPTER_INFO", "CONFIG_INFO", "DESKTOPS",      "ESTABLISHED_TIMINGS",
                                 "KEYBOARD_INFO", "MONITOR_DESCRIPTION", "MOUSE_INFO", "MonitorSize",
                                 "MouseDev",      "PCI_INFO",    "PMI_INFO",      "PREADJUSTED_TIMING",
                                 "RESOLUTIONS",   "VISUAL"};

void read_key_value_sections(const std::string &path, const char *name)
{
    devcatalog::Stream stream = devcatalog::open_stream(path);
    while (devcatalog::Section section{devinfodb_rdkeyvalsec(stream.get(), name, "Manufacturer", "Model")}) {
    }
}

void read_array_sections(const std::string &path, const char *name)
{
    devcatalog::Stream stream = devcatalog::open_stream(path);
    while (devcatalog::ArraySection section{devinfodb_rdarraysec(stream.get(), name)}) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    devcatalog::set_fatal_handler(unwind);
    static fuzz::InputFile file;
    file.write(fuzz::as_text(data, size));
    for (const char *name : kSections) {
        try {
            read_key_value_sections(file.path(), name);
        } catch (const BadlyFormed &) {
        }
        try {
            read_array_sections(file.path(), name);
        } catch (const BadlyFormed &) {
        }
    }
    try {
        std::vector<devcatalog::Mode> modes = devcatalog::display_modes(file.path(), file.path());
        if (!modes.empty())
            devcatalog::default_mode(modes);
    } catch (const BadlyFormed &) {
    }
    return 0;
}

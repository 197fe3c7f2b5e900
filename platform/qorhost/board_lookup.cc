/*
 * Turns a board file name into PCI IDs and a video memory size by querying the device database. A
 * lookup binds two functions from a shared module, reads two sections of the board's record
 * through them, then takes three integers out of the sections and checks the IDs and the size. A
 * step that fails writes its cause to `error` and ends the lookup, so later steps can rely on what
 * earlier ones found.
 */
#include "board_lookup.h"

#include "conf.h"
#include "devinfodb.h"
#include "dvc.h"
#include "zel_root.h"

#include <dlfcn.h>
#include <strings.h>

#include <memory>

namespace qorhost {

namespace {

constexpr const char *kDevcatalog = "/usr/velora/platform/i386/config/modules/config/devcatalog.so";

// The pointer types come from the declarations in devinfodb.h, so the casts after dlsym follow
// that header when a signature changes.
struct Reader {
    decltype(&GetInfoDBSection) section = nullptr;
    decltype(&devinfodb_free_keyvalsec) free = nullptr;
};

std::optional<Reader> load_reader(std::string &error)
{
    const std::string path = zel::root_path(kDevcatalog);
    // RTLD_NOW makes unresolved symbols fail here, where they can be reported, instead of at the
    // first call. The handle is not closed, which keeps the returned function pointers valid.
    void *module = dlopen(path.c_str(), RTLD_NOW);
    if (!module) {
        error = std::string("cannot load the device database module: ") + dlerror();
        return std::nullopt;
    }
    Reader reader{reinterpret_cast<decltype(&GetInfoDBSection)>(dlsym(module, "GetInfoDBSection")),
                  reinterpret_cast<decltype(&devinfodb_free_keyvalsec)>(dlsym(module, "devinfodb_free_keyvalsec"))};
    if (!reader.section || !reader.free) {
        error = path + " does not provide the database reader";
        return std::nullopt;
    }
    return reader;
}

// The integer value of the section's last line called `key`.
std::optional<long> integer(const DbSection &section, const char *key)
{
    // The search stops at the first entry in list order whose name matches, ignoring case. If that
    // entry is not DB_INTEGER the result is nullopt, the same as for an absent key.
    for (const DbEntry *e = section.entries; e; e = e->next)
        if (strcasecmp(e->key, key) == 0)
            return e->kind == DB_INTEGER ? std::optional<long>(e->value.integer) : std::nullopt;
    return std::nullopt;
}

} // namespace

std::optional<BoardFacts> look_up_board(const std::string &board, std::string &error)
{
    auto reader = load_reader(error);
    if (!reader)
        return std::nullopt;
    // `record` points to `file`, which points to the characters of `board`, so all three must
    // outlive both reads.
    AttrPair file{const_cast<char *>("board"), const_cast<char *>(board.c_str())};
    DeviceRecord record{CAT_DISPLAY, nullptr, nullptr, &file, 1};
    // Pairs each section with the module's own release function. A unique_ptr does not call its
    // deleter on null, so an absent section needs no special handling.
    auto read = [&](const char *name) {
        return std::unique_ptr<DbSection, decltype(reader->free)>(reader->section(&record, name), reader->free);
    };
    auto adapter = read("ADAPTER_INFO");
    if (!adapter) {
        error = "board file " + board + " is not in the device database";
        return std::nullopt;
    }
    auto pci = read("PCI_INFO");
    if (!pci) {
        error = "board file " + board + " has no PCI_INFO";
        return std::nullopt;
    }
    auto vendor = integer(*pci, "VendorID");
    auto device = integer(*pci, "DeviceID");
    auto memory = integer(*adapter, "VideoMemory");
    // Both IDs must fit 16 bits or the casts in the result would cut them. Device 0 is accepted,
    // vendor 0 is not.
    if (!vendor || !device || *vendor <= 0 || *vendor > 0xFFFF || *device < 0 || *device > 0xFFFF) {
        error = "board file " + board + ": PCI_INFO has no VendorID and DeviceID";
        return std::nullopt;
    }
    if (!memory || *memory <= 0 || *memory > (1L << 22)) {
        error = "board file " + board + ": ADAPTER_INFO has no VideoMemory in KB";
        return std::nullopt;
    }
    return BoardFacts{static_cast<uint16_t>(*vendor), static_cast<uint16_t>(*device), static_cast<uint32_t>(*memory)};
}

} // namespace qorhost

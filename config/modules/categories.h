// The fixed description of each device category in the database: where its
// files lie, which section names the device and how its file is named in a
// device record. Internal to devcatalog and the hardware probe, which finds
// database files as devcatalog does.
#pragma once

#include "dbsection.h"
#include "dev.h"
#include "listed_names.h"

#include <string>
#include <string_view>

namespace devcatalog {

struct Category {
    const char *dir;              // below the home directory
    const char *ext;              // extension of its files, with the dot
    const char *section;          // the section that describes the device
    const char *manufacturer_key; // its keys giving manufacturer and model
    const char *model_key;
    const char *file_attr;  // the device record's pair naming the file
    bool vendor_dirs;       // files are named with their vendor directory
    const char *list_entry; // the entry its device list needs besides the two keys ("" none)
};

inline constexpr Category categories[NUM_CATEGORIES] = {
    {"/etc/devdata/QVTXaccel/boards", ".xqa", "ADAPTER_INFO", "Vendor", "Board", "board", true, "VideoMemory"},
    {"/etc/devdata/pointers", ".ptr", "MOUSE_INFO", "Manufacturer", "Model", "ptrfile", false, ""},
    {"/etc/devdata/keyboards", ".kbd", "KEYBOARD_INFO", "Manufacturer", "Layout", "kbdfile", false, ""},
    {"/etc/devdata/QVTXaccel/monitors", ".vda", "MONITOR_DESCRIPTION", "Manufacturer", "ModelNumber", "monitor",
     true, ""},
};

inline constexpr const char *svpmi_dir = "/etc/devdata/svpmi";
inline constexpr const char *misc_dir = "/etc/devdata/misc";

// Database file `name` in `dir` as build_db_pathname resolves it: the path
// it gives ("" when the name is refused) and, when a candidate opened, that
// file opened through the reader, so that it is read without opening it again.
struct DatabaseFile {
    std::string path;
    Stream stream;
};
DatabaseFile find_database_file(const char *dir, std::string_view name);

// The path of database file `name` in `dir`, or "" when the name is refused.
std::string database_path(const char *dir, std::string_view name);

// The first section `name` of a found file, with the values of the wanted
// keys; null when the file did not open or lacks it.
Section read_section(DatabaseFile &file, const char *name, const char *key1 = nullptr, const char *key2 = nullptr);

// The model text of a board with its video memory appended ("Riva (32MB)").
std::string decorated_board_model(const DbSection *adapter_info, std::string model);

} // namespace devcatalog

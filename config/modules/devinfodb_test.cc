// The database reader: line syntax, sections, fatal reports, directory and
// file lists, path resolution.
#include "catalog_fixture.h"

#include <dirent.h>

#include <algorithm>

using namespace catalog_test;
using namespace std::string_literals;

namespace {

// Set while a test plays a file system whose directories give no entry
// types (d_type DT_UNKNOWN), as some file systems do.
bool hide_entry_types = false;

} // namespace

// Takes the place of the C library's readdir for the module too (the test
// program exports it), so that the module meets untyped entries.
extern "C" struct dirent *readdir(DIR *dir)
{
    using Readdir = struct dirent *(*)(DIR *);
    // RTLD_NEXT asks for the definition after this one in the search order, which is the C
    // library's; a plain call to readdir here would call this function again without end. The
    // static keeps the lookup to the first call.
    static const Readdir next = reinterpret_cast<Readdir>(dlsym(RTLD_NEXT, "readdir"));
    struct dirent *entry = next(dir);
    // The end of a directory comes as null and must pass through untouched. Otherwise the type is
    // overwritten in the entry itself, which sends the module's is_directory to its lstat branch.
    if (entry && hide_entry_types)
        entry->d_type = DT_UNKNOWN;
    return entry;
}

namespace {

// Each entry of a section as "key=value" ("key=#value" for integers), in
// list order.
std::vector<std::string> entry_texts(const DbSection *section)
{
    std::vector<std::string> result;
    // The list runs from the last line of the section to the first, so expected values are written
    // in reverse file order. The kind must be tested before the value is read, since string and
    // integer share a union.
    for (DbEntry *e = section->entries; e; e = e->next)
        result.push_back(std::string(e->key) + (e->kind == DB_INTEGER ? "=#" + std::to_string(e->value.integer)
                                                                       : "=" + std::string(e->value.string)));
    return result;
}

// Helpers that turn the reader's malloc results into vectors and free them, so that a test can
// compare whole lists with one expectation. A missing section becomes the single text "absent",
// while a section without lines gives an empty vector; the two stay distinguishable.
class ReaderTest : public CatalogTest {
protected:
    // The entries of section `name` of a file holding `text`, in list order,
    // as "key=value" ("key=#value" for integers); "absent" when missing.
    std::vector<std::string> entries(const std::string &text, const char *name)
    {
        std::string path = root.write("/db.txt", text);
        FILE *stream = cat.devinfodb_open(path.c_str());
        EXPECT_NE(stream, nullptr);
        DbSection *section = cat.devinfodb_rdkeyvalsec(stream, name, nullptr, nullptr);
        // Closing before the section is looked at is deliberate: keys and values are copies of
        // their own and must outlive both the stream and the line buffer.
        cat.devinfodb_close(stream);
        if (!section)
            return {"absent"};
        std::vector<std::string> result = entry_texts(section);
        // The reader counts records as it links them; this holds the count against a walk of the
        // list.
        EXPECT_EQ(section->count, static_cast<int32_t>(result.size()));
        cat.devinfodb_free_keyvalsec(section);
        return result;
    }

    // The counterpart of entries() for array sections, with the same file, the same "absent" and
    // the same reverse order.
    std::vector<std::string> items(const std::string &text, const char *name)
    {
        std::string path = root.write("/db.txt", text);
        FILE *stream = cat.devinfodb_open(path.c_str());
        DbArraySection *section = cat.devinfodb_rdarraysec(stream, name);
        cat.devinfodb_close(stream);
        if (!section)
            return {"absent"};
        std::vector<std::string> result;
        for (DbArrayItem *i = section->entries; i; i = i->next)
            result.push_back(i->value);
        cat.devinfodb_free_arrayvalsec(section);
        return result;
    }

    // Takes over a path list: frees each string and then the array, and gives the paths relative
    // to the sandbox root. A null list gives an empty vector.
    std::vector<std::string> list(char **paths)
    {
        std::vector<std::string> result;
        for (char **p = paths; p && *p; p++) {
            // Cutting off the length of the root relies on the path lying below it, as the lists
            // in these tests do.
            result.push_back(std::string(*p).substr(root.path().size()));
            free(*p);
        }
        free(paths);
        // Directories are read in whatever order the file system gives, so the paths are sorted
        // before they are compared.
        std::sort(result.begin(), result.end());
        return result;
    }
};

// One text holding a section S, with the entries expected from it in list order.
struct EntryCase {
    const char *what;
    const char *text;
    std::vector<std::string> expected;
};

TEST_F(ReaderTest, KeyValueLinesAndSections)
{
    // Integers go through strtol with base 0, so 010 is 8, 0x1000 is 4096 and 42abc stops at 42. A
    // value counts as an integer only if it starts with a digit, which makes -5 a string. Quoted
    // text runs to the last quote of the line, so the quotes around TNT stay and "trailing" is
    // dropped. In [SX] the character after the S is not the closing bracket, so it is no header of
    // S.
    const EntryCase cases[] = {
        {"lines come last first", "[S]\nA = 1\nB = 2\nC = 3\n", {"C=#3", "B=#2", "A=#1"}},
        {"inner quotes belong to the value", "[S]\nBoard = \"Riva \"TNT\" 2\" trailing\n", {"Board=Riva \"TNT\" 2"}},
        {"bare word ends at ;", "[S]\nDesktops = Enabled; remark\n", {"Desktops=Enabled"}},
        {"bare word ends at a blank", "[S]\nDesktops=Enabled remark\r\n", {"Desktops=Enabled"}},
        {"hexadecimal, octal, decimal", "[S]\nA = 0x1000\nB = 010\nC = 42abc\n", {"C=#42", "B=#8", "A=#4096"}},
        {"a minus sign makes a string", "[S]\nA = -5\n", {"A=-5"}},
        {"blank and comment lines are skipped", "[S]\n\n\t \n  // note\nA = x\n", {"A=x"}},
        {"lower-case header, text after the bracket", "  [s] trailing words\nA = x\n", {"A=x"}},
        {"a longer name is another section", "[SX]\nA = x\n[S]\nB = y\n", {"B=y"}},
        {"the section ends at the next header", "[S]\nA = x\n  [T]\nB = y\n", {"A=x"}},
        {"missing section", "[T]\nA = x\n", {"absent"}},
        {"empty section", "[S]\n[T]\n", {}},
    };
    for (const EntryCase &c : cases)
        EXPECT_EQ(entries(c.text, "S"), c.expected) << c.what;
}

TEST_F(ReaderTest, RepeatedSectionsAreReadInTurn)
{
    // The [RESOLUTIONS] section between the two has a line without an equal sign. It would be
    // fatal if parsed as key and value, but the search for the next header passes over it
    // unparsed.
    std::string path = root.write("/db.txt", "[VISUAL]\nNumberOfColors = 16\n[RESOLUTIONS]\n640x480\n"
                                             "[visual]\nNumberOfColors = 256\n");
    FILE *stream = cat.devinfodb_open(path.c_str());
    // The first read ends on meeting [RESOLUTIONS], which is put back for the second read to start
    // from. That one goes on to [visual], matched without regard to case, yet the section's name
    // is the one asked for.
    for (long colors : {16L, 256L}) {
        DbSection *visual = cat.devinfodb_rdkeyvalsec(stream, "VISUAL", nullptr, nullptr);
        ASSERT_NE(visual, nullptr);
        EXPECT_EQ(visual->entries->value.integer, colors);
        EXPECT_STREQ(visual->name, "VISUAL");
        cat.devinfodb_free_keyvalsec(visual);
    }
    EXPECT_EQ(cat.devinfodb_rdkeyvalsec(stream, "VISUAL", nullptr, nullptr), nullptr);
    cat.devinfodb_close(stream);
}

TEST_F(ReaderTest, WantedKeysKeepTheirLastValue)
{
    // The key vendor occurs twice in different case, and the wanted keys differ in case from the
    // file as well. The second occurrence has to free and replace the value copied from the first.
    std::string path = root.write("/db.txt", "[ADAPTER_INFO]\nvendor = \"First\"\nBoard = \"Riva\"\n"
                                             "VENDOR = \"Second\"\nVideoMemory = 4096\n");
    FILE *stream = cat.devinfodb_open(path.c_str());
    DbSection *section = cat.devinfodb_rdkeyvalsec(stream, "ADAPTER_INFO", "Vendor", "videomemory");
    cat.devinfodb_close(stream);
    ASSERT_NE(section, nullptr);
    EXPECT_STREQ(section->value1, "Second");
    // A wanted value is handed out as text even where its entry is an integer, so 4096 arrives as
    // a string.
    EXPECT_STREQ(section->value2, "4096");
    EXPECT_EQ(section->next, nullptr);
    EXPECT_EQ(section->path, nullptr);
    cat.devinfodb_free_keyvalsec(section);
}

TEST_F(ReaderTest, ArrayLinesGiveOneElementEach)
{
    // An unquoted element ends at a blank, comma or semicolon, so 1024x768 and the x after
    // 1280x1024 are lost. Quotes keep the blanks of "1152x864 @ 75Hz". The [DESKTOPS] header ends
    // the section before 2048x1536.
    EXPECT_EQ(items("[RESOLUTIONS]\n640x480\n800x600, 1024x768\n  \"1152x864 @ 75Hz\"\n1280x1024;x\n"
                    "[DESKTOPS]\n2048x1536\n",
                    "RESOLUTIONS"),
              (std::vector<std::string>{"1280x1024", "1152x864 @ 75Hz", "800x600", "640x480"}));
    EXPECT_EQ(items("[A]\n", "RESOLUTIONS"), std::vector<std::string>{"absent"});
}

// A malformed text with the report it must cause.
struct FatalCase {
    std::string text;
    // The line number reported, counted from 1 with headers, blank lines and comments included.
    int line;
    const char *discovered;
    // What the report must end with: the offending piece as it stood in the line buffer, its
    // newline included.
    const char *shown;
};

TEST_F(ReaderTest, BadlyFormedLinesEndTheProcess)
{
    // With its slashes and newline the line has 263 bytes. The first piece takes 255 and is
    // skipped as a comment; the remaining seven letters and the newline no longer start with
    // slashes and are parsed as an entry.
    std::string long_comment = "//" + std::string(260, 'a') + "\n";
    const FatalCase cases[] = {
        {"[S]\n= 5\n", 2, "getkeyval: find end of keyword", "= 5\n"},
        {"[S]\n\n// c\n\tBoard = \"Riva\n", 4, "getkeyval: find end of string property", "\tBoard = \"Riva\n"},
        {"[S]\nKey =   \n", 2, "getkeyval: get keyword token", "Key =   \n"},
        {"[S]\nKey = ;\n", 2, "getkeyval: get keyword token", "Key = ;\n"},
        {"[S]\nKey = 99999999999999999999\n", 2, "getkeyval: get integer value", "Key = 99999999999999999999\n"},
        {"[S]\nno equal sign\n", 2, "getkeyval: find equal sign", "no equal sign\n"},
        // A long line is read in 256-byte pieces; its tail counts as line 3.
        {"[S]\n" + long_comment, 3, "getkeyval: find equal sign", "aaaaaaa\n"},
        {"[R]\n\"640x480\n", 2, "getarrayval: find end of string value", "\"640x480\n"},
        {"[R]\n , ,\n", 2, "getkeyval: get string token", " , ,\n"},
    };
    // Each through the stream reader, and the key/value ones also through the
    // module's own reading of a device list's files.
    auto expect_report = [](const ChildResult &child, const std::string &path, const FatalCase &c) {
        EXPECT_TRUE(child.exited_with(1)) << c.text;
        // The whole head of the report is compared, so a wrong file name, line number or place of
        // discovery shows up here.
        std::string expected = "File " + path + "\ncorrupted or badly formed device info data base at line " +
                               std::to_string(c.line) + "\nDiscovered in " + c.discovered + "\nLine is : \n";
        EXPECT_EQ(child.err.substr(0, expected.size()), expected) << c.text;
        EXPECT_TRUE(child.err.ends_with(c.shown)) << c.text << child.err;
    };
    for (const FatalCase &c : cases) {
        std::string path = root.write("/bad.xqa", c.text);
        bool array = c.text.starts_with("[R]");
        // A fatal report calls exit, so each read runs in a child process whose status and
        // standard error are examined afterwards.
        expect_report(run_in_child([&] {
                          FILE *stream = cat.devinfodb_open(path.c_str());
                          if (array)
                              cat.devinfodb_rdarraysec(stream, "R");
                          else
                              cat.devinfodb_rdkeyvalsec(stream, "S", nullptr, nullptr);
                      }),
                      path, c);
        // The device list reads key/value sections, so the array cases have no second half.
        if (array)
            continue;
        // Swaps the three characters [S] for the header the pointer list looks for. The newline
        // after them stays, so the expected line numbers hold here too.
        std::string listed = root.write("/usr/velora/etc/devdata/pointers/bad.ptr", "[MOUSE_INFO]" + c.text.substr(3));
        expect_report(run_in_child([&] {
                          DeviceRecord *records = nullptr;
                          cat.CDModuleGetSupportedDevices(CAT_POINTER, &records);
                      }),
                      listed, c);
    }
}

// One database file with the entries that both ways of reading must give.
struct FileCase {
    const char *what;
    // A std::string and not a char pointer, because one case has a NUL byte inside its text.
    std::string text;
    std::vector<std::string> expected;
};

// The module reads the files of its device lists, and the sections that
// device records name, through a descriptor and a buffer of its own; it must
// cut and parse them as the stream reader does.
TEST_F(ReaderTest, TheModulesOwnReadsGiveWhatTheStreamGives)
{
    const std::string mouse = "[MOUSE_INFO]\nManufacturer = \"G\"\nModel = \"M\"\n";
    const std::vector<std::string> mouse_entries{"Model=M", "Manufacturer=G"};
    std::string comments;
    // Forty lines of 244 bytes make 9760, more than the 8192 bytes the descriptor reader's buffer
    // holds, so the section is reached only after a refill. Each line stays below 255 bytes and is
    // thus one piece.
    for (int i = 0; i < 40; i++)
        comments += "// " + std::string(240, 'c') + "\n";
    // The sizes are tuned to the 8192-byte buffer and the 255 bytes a piece can hold. After 8185
    // newlines the first read ends with "[MOUSE_", and the rest of the header must be joined to
    // it. The Model line after 8100 newlines starts at offset 8113, so 79 of its 211 bytes come
    // from the first read. With 244 letters the line has exactly 255 bytes, newline included. The
    // comment of 2 + 253 bytes fills a piece, so the Model text behind it starts the next one.
    const FileCase cases[] = {
        {"after several buffers of comments", comments + mouse, mouse_entries},
        {"a header across the end of the first read", std::string(8185, '\n') + mouse, mouse_entries},
        {"a long line across the end of the first read",
         std::string(8100, '\n') + "[MOUSE_INFO]\nModel = \"" + std::string(200, 'm') + "\"\n",
         {"Model=" + std::string(200, 'm')}},
        {"a line of 255 bytes is one line", "[MOUSE_INFO]\nModel = \"" + std::string(244, 'm') + "\"\n",
         {"Model=" + std::string(244, 'm')}},
        {"the tail of a longer line is a line of its own",
         "[MOUSE_INFO]\n//" + std::string(253, 'c') + "Model = \"Tail\"\n", {"Model=Tail"}},
        {"the last line has no newline", "[MOUSE_INFO]\nManufacturer = \"G\"\nModel = \"M\"", mouse_entries},
        {"CR LF line ends", "[MOUSE_INFO]\r\nModel = Bare\r\nButtons = 3\r\n", {"Buttons=#3", "Model=Bare"}},
        {"a NUL byte ends a line's text", "[MOUSE_INFO]\nModel = M\0junk\nButtons = 2\n"s,
         {"Buttons=#2", "Model=M"}},
        {"the next header ends the section", mouse + "[CONFIG_INFO]\nname = x\n", mouse_entries},
        {"a repeated wanted key gives its last value",
         "[MOUSE_INFO]\nModel = \"First\"\nManufacturer = G\nmodel = \"Second\"\n",
         {"model=Second", "Manufacturer=G", "Model=First"}},
        {"an integer wanted value", "[MOUSE_INFO]\nManufacturer = 0x10\nModel = 42\n", {"Model=#42", "Manufacturer=#16"}},
        {"no such section", "[CONFIG_INFO]\nname = x\n", {"absent"}},
    };
    // Lies in the pointer directory, so the device list finds the same file that the record names
    // as its ptrfile. Rewriting the one path for each case keeps it the only file listed.
    const char *const file = "/usr/velora/etc/devdata/pointers/case.ptr";
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = root.write(file, c.text);

        // The same file is read three ways: through the exported stream, through the section a
        // device record names, and further down through the device list.
        FILE *stream = cat.devinfodb_open(path.c_str());
        DbSection *streamed = cat.devinfodb_rdkeyvalsec(stream, "MOUSE_INFO", "Manufacturer", "Model");
        cat.devinfodb_close(stream);
        OwnedRecord record(CAT_POINTER, {{"ptrfile", "case.ptr"}});
        DbSection *own = cat.GetInfoDBSection(&record.get(), "MOUSE_INFO");
        EXPECT_EQ(streamed ? entry_texts(streamed) : std::vector<std::string>{"absent"}, c.expected);
        EXPECT_EQ(own ? entry_texts(own) : std::vector<std::string>{"absent"}, c.expected);

        DeviceRecord *records = nullptr;
        int32_t count = cat.CDModuleGetSupportedDevices(CAT_POINTER, &records);
        // A pointer file counts as one device if it has a [MOUSE_INFO] section and as none if it
        // lacks it.
        ASSERT_EQ(count, streamed ? 1 : 0);
        if (streamed) {
            PairList listed = pairs_of(records[0].attrs, records[0].count);
            // The first two attributes are the manufacturer and the model. A key the file does not
            // give is listed as "Unknown", as with the manufacturer in the case of the 200-letter
            // model.
            EXPECT_EQ(listed[0].second, streamed->value1 ? streamed->value1 : "Unknown");
            EXPECT_EQ(listed[1].second, streamed->value2 ? streamed->value2 : "Unknown");
        }
        free_records(records, count);
        // Either section is null in the case without [MOUSE_INFO]; the free function returns at
        // once on null.
        cat.devinfodb_free_keyvalsec(streamed);
        cat.devinfodb_free_keyvalsec(own);
        cat.CDModuleFinish(); // the next case lists afresh
    }
}

TEST_F(ReaderTest, OpenResetsTheLineCount)
{
    std::string good = root.write("/good.txt", "[S]\n\n\n\nA = 1\n");
    std::string bad = root.write("/bad.txt", "[S]\n=\n");
    ChildResult child = run_in_child([&] {
        FILE *first = cat.devinfodb_open(good.c_str());
        cat.devinfodb_free_keyvalsec(cat.devinfodb_rdkeyvalsec(first, "S", nullptr, nullptr));
        cat.devinfodb_close(first);
        // An open that fails must do no harm to the reads that follow, and it must print nothing:
        // the report is expected at the very start of standard error.
        EXPECT_EQ(cat.devinfodb_open((root.path() + "/missing").c_str()), nullptr);
        cat.devinfodb_rdkeyvalsec(cat.devinfodb_open(bad.c_str()), "S", nullptr, nullptr);
    });
    EXPECT_TRUE(child.exited_with(1));
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // a prefix.
    EXPECT_EQ(child.err.rfind("File " + bad + "\ncorrupted or badly formed device info data base at line 2\n", 0), 0u)
        << child.err;
}

TEST_F(ReaderTest, FileListsTakeVendorDirectoriesWhenThereAreAny)
{
    // Once boards has subdirectories, only these are searched, so beside.xqa is left out. The
    // pointers directory has none and is searched itself.
    root.write("/usr/velora/etc/devdata/QVTXaccel/boards/nvidia/tnt.xqa", "");
    root.write("/usr/velora/etc/devdata/QVTXaccel/boards/nvidia/notes.txt", "");
    root.write("/usr/velora/etc/devdata/QVTXaccel/boards/generic/vga.xqa", "");
    root.write("/usr/velora/etc/devdata/QVTXaccel/boards/beside.xqa", "");
    root.write("/usr/velora/etc/devdata/pointers/ps2.ptr", "");
    root.write("/usr/velora/etc/devdata/pointers/ps2.ptr.orig", "");
    root.write("/usr/velora/etc/devdata/pointers/upper.PTR", "");

    EXPECT_EQ(list(cat.devinfodb_filelist("/etc/devdata/QVTXaccel/boards", ".xqa")),
              (std::vector<std::string>{"/usr/velora/etc/devdata/QVTXaccel/boards/generic/vga.xqa",
                                        "/usr/velora/etc/devdata/QVTXaccel/boards/nvidia/tnt.xqa"}));
    // The extension is what follows the last dot, dot included, compared with case: ps2.ptr.orig
    // ends in .orig and upper.PTR does not match.
    EXPECT_EQ(list(cat.devinfodb_filelist("/etc/devdata/pointers", ".ptr")),
              std::vector<std::string>{"/usr/velora/etc/devdata/pointers/ps2.ptr"});
    // The directory exists but holds no such file, which gives null and not an empty list.
    EXPECT_EQ(cat.devinfodb_filelist("/etc/devdata/pointers", ".kbd"), nullptr);
}

// Vendor directories are told by the type a directory gives its entries, or
// by their status where the file system gives none; a link is never
// followed, so a link to a directory is no vendor directory.
TEST_F(ReaderTest, VendorDirectoriesWithAndWithoutEntryTypes)
{
    const std::string devdata = "/usr/velora/etc/devdata";
    root.write(devdata + "/QVTXaccel/boards/nvidia/tnt.xqa", "");
    root.write(devdata + "/QVTXaccel/boards/generic/vga.xqa", "");
    root.write(devdata + "/QVTXaccel/boards/notes", "");
    root.write(devdata + "/keyboards/us.kbd", "");
    root.write("/elsewhere/other.kbd", "");
    // If this link were followed, tnt.xqa would be listed a second time under alias.
    ASSERT_EQ(symlink("nvidia", root.at(devdata + "/QVTXaccel/boards/alias").c_str()), 0);
    // If this one were followed, keyboards would have a subdirectory. The search would then move
    // there, listing other.kbd and losing us.kbd.
    ASSERT_EQ(symlink(root.at("/elsewhere").c_str(), root.at(devdata + "/keyboards/more").c_str()), 0);
    // Files are chosen by name alone, without a look at their type, so a link to a file is listed
    // like the file.
    ASSERT_EQ(symlink("us.kbd", root.at(devdata + "/keyboards/linked.kbd").c_str()), 0);

    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "without entry types" : "with entry types");
        hide_entry_types = hidden;
        std::vector<std::string> boards = list(cat.devinfodb_filelist("/etc/devdata/QVTXaccel/boards", ".xqa"));
        std::vector<std::string> keyboards = list(cat.devinfodb_filelist("/etc/devdata/keyboards", ".kbd"));
        std::vector<std::string> dirs = list(cat.devinfodb_dirlist(root.at(devdata + "/QVTXaccel/boards").c_str(), 0));
        // Reset before the expectations, so that nothing after the three calls still sees untyped
        // entries.
        hide_entry_types = false;
        EXPECT_EQ(boards, (std::vector<std::string>{devdata + "/QVTXaccel/boards/generic/vga.xqa",
                                                    devdata + "/QVTXaccel/boards/nvidia/tnt.xqa"}));
        EXPECT_EQ(keyboards, (std::vector<std::string>{devdata + "/keyboards/linked.kbd",
                                                       devdata + "/keyboards/us.kbd"}));
        // The plain file notes and the link alias are both left out, in the untyped pass by what
        // lstat says of them.
        EXPECT_EQ(dirs, (std::vector<std::string>{devdata + "/QVTXaccel/boards/generic",
                                                  devdata + "/QVTXaccel/boards/nvidia"}));
    }
}

TEST_F(ReaderTest, BoardListsAddTheAlternativeTrees)
{
    root.write("/usr/velora/etc/devdata/QVTXaccel/boards/nvidia/tnt.xqa", "");
    // The part of the path after /etc/velora repeats the directory asked for, etc/devdata
    // included, because the reader appends that directory whole to the other root.
    root.write("/etc/velora/etc/devdata/QVTXaccel/boards/other/b.xqa", "");
    const char *boards = "/etc/devdata/QVTXaccel/boards";
    // Without an xf86 tree the tree below /etc/velora is added.
    EXPECT_EQ(list(cat.devinfodb_filelist(boards, ".xqa")),
              (std::vector<std::string>{"/etc/velora/etc/devdata/QVTXaccel/boards/other/b.xqa",
                                        "/usr/velora/etc/devdata/QVTXaccel/boards/nvidia/tnt.xqa"}));
    // With one, it takes the place of /etc/velora.
    root.write("/usr/velora/etc/devdata/xf86/boards/s3/virge.xqa", "");
    // The file below /etc/velora is still there. It is left out because the xf86 tree added a
    // directory to the list, and the last tree is tried only when xf86 adds none.
    EXPECT_EQ(list(cat.devinfodb_filelist(boards, ".xqa")),
              (std::vector<std::string>{"/usr/velora/etc/devdata/QVTXaccel/boards/nvidia/tnt.xqa",
                                        "/usr/velora/etc/devdata/xf86/boards/s3/virge.xqa"}));
}

TEST_F(ReaderTest, MissingDirectoriesAreReported)
{
    ChildResult child = run_in_child([&] {
        EXPECT_EQ(cat.devinfodb_filelist("/etc/devdata/keyboards", ".kbd"), nullptr);
        // With append set, a directory that cannot be opened is passed over without a message. The
        // list stays as the call before left it, here empty, so the result is null.
        EXPECT_EQ(cat.devinfodb_dirlist((root.path() + "/nowhere").c_str(), 1), nullptr);
    });
    std::string missing = "Missing directory " + root.path() + "/usr/velora/etc/devdata/keyboards\n";
    // The one file list call reports twice: first when it looks for subdirectories, then when it
    // falls back to searching the directory itself.
    EXPECT_EQ(child.err, missing + missing);
}

TEST_F(ReaderTest, DirectoryListsAppend)
{
    root.mkdir("/a/one");
    root.mkdir("/b/two");
    root.write("/a/file", "");
    // The directories are gathered in state that lasts from call to call, and the caller gets
    // copies; freeing this result does not disturb the list the next call extends.
    EXPECT_EQ(list(cat.devinfodb_dirlist(root.at("/a").c_str(), 0)), std::vector<std::string>{"/a/one"});
    EXPECT_EQ(list(cat.devinfodb_dirlist(root.at("/b").c_str(), 1)), (std::vector<std::string>{"/a/one", "/b/two"}));
    // Without append the earlier directories are dropped, so /a/one is gone.
    EXPECT_EQ(list(cat.devinfodb_dirlist(root.at("/b").c_str(), 0)), std::vector<std::string>{"/b/two"});
}

// A directory and file name with the path they must resolve to.
struct PathCase {
    const char *dir;
    const char *name;
    const char *expected; // below the root; null for a refused name
};

TEST_F(ReaderTest, PathsResolveThroughTheAlternativeTrees)
{
    root.write("/usr/velora/etc/devdata/QVTXaccel/boards/nvidia/tnt.xqa", "");
    root.write("/usr/velora/etc/devdata/xf86/boards/s3/virge.xqa", "");
    const char *boards = "/etc/devdata/QVTXaccel/boards";
    // The first name is found in the main tree and the second only below xf86. A board found
    // nowhere still gives a path, the one below /etc/velora, while a missing pointer file gives
    // its path below the home directory. Names that climb upwards, are absolute, hold two
    // directories or are empty must give null.
    const PathCase cases[] = {
        {boards, "nvidia/tnt.xqa", "/usr/velora/etc/devdata/QVTXaccel/boards/nvidia/tnt.xqa"},
        {boards, "s3/virge.xqa", "/usr/velora/etc/devdata/xf86/boards/s3/virge.xqa"},
        {boards, "x/none.xqa", "/etc/velora/etc/devdata/QVTXaccel/boards/x/none.xqa"},
        {"/etc/devdata/pointers", "none.ptr", "/usr/velora/etc/devdata/pointers/none.ptr"},
        {boards, "../../../../etc/shadow", nullptr},
        {boards, "/etc/shadow", nullptr},
        {boards, "a/b/c.xqa", nullptr},
        {boards, "", nullptr},
    };
    for (const PathCase &c : cases) {
        char *path = cat.build_db_pathname(c.dir, c.name);
        if (!c.expected)
            EXPECT_EQ(path, nullptr) << c.name;
        else
            EXPECT_EQ(path ? std::string(path) : "null", root.path() + c.expected) << c.name;
        // A refused name leaves path null, which free accepts.
        free(path);
    }
}

TEST_F(ReaderTest, HomeFollowsTheRootAtOneAddress)
{
    const char *home = cat.win_home_path();
    EXPECT_EQ(std::string(home), root.path() + "/usr/velora");
    // A sandbox home is longer than a string keeps in place; a later call
    // must still reuse the first one's buffer, not free it.
    EXPECT_EQ(cat.win_home_path(), home);
    EXPECT_EQ(std::string(home), root.path() + "/usr/velora");
    // The root changes between calls. The pointer taken at the start must stay valid and show the
    // new home, since callers may hold on to it.
    setenv("ZELCONFIG_ROOT", "", 1);
    EXPECT_EQ(cat.win_home_path(), home);
    EXPECT_STREQ(home, "/usr/velora");
}

} // namespace

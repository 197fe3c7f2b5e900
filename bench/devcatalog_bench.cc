// How long devcatalog takes to list the devices of all four categories from
// a database of 5,000 files, next to a plain line-by-line read of the same
// files, and the ratio of the two. The database is generated in a temporary
// root.
#include "devinfodb.h"
#include "dvc.h"

#include "figures.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// These add up to 40 * (60 + 50) + 300 + 300 = 5,000 files.
constexpr int kVendors = 40;
constexpr int kBoardsPerVendor = 60;
constexpr int kMonitorsPerVendor = 50;
constexpr int kPointers = 300;
constexpr int kKeyboards = 300;

// Owns the temporary tree: the constructor writes it and points ZELCONFIG_ROOT at it, the
// destructor deletes it. files records each path as it is written, which is how the plain read
// covers exactly the generated set.
struct Database {
    std::string root;
    std::vector<std::string> files;

    Database()
    {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/devcatalog-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        root = pattern;
        std::string devdata = root + "/usr/velora/etc/devdata";
        for (int v = 0; v < kVendors; v++) {
            for (int b = 0; b < kBoardsPerVendor; b++)
                write(devdata + "/QVTXaccel/boards/vendor" + std::to_string(v) + "/b" + std::to_string(b) + ".xqa",
                      board(v, b));
            for (int m = 0; m < kMonitorsPerVendor; m++)
                write(devdata + "/QVTXaccel/monitors/vendor" + std::to_string(v) + "/m" + std::to_string(m) +
                          ".vda",
                      "[MONITOR_DESCRIPTION]\nManufacturer = \"Vendor " + std::to_string(v) +
                          "\"\nModelNumber = \"M" + std::to_string(m) +
                          "\"\n\n[ESTABLISHED_TIMINGS]\n\"640x480 @ 60Hz\"\n\"800x600 @ 60Hz\"\n"
                          "\"1024x768 @ 75Hz\"\n\"1280x1024 @ 60Hz\"\n");
        }
        for (int p = 0; p < kPointers; p++)
            write(devdata + "/pointers/p" + std::to_string(p) + ".ptr",
                  "[MOUSE_INFO]\nManufacturer = \"Generic\"\nModel = \"Serial Mouse " + std::to_string(p) +
                      "\"\n\n[CONFIG_INFO]\nname = \"mouse\"\ndev = \"/dev/tty00\"\nbuttons = 3\n");
        for (int k = 0; k < kKeyboards; k++)
            write(devdata + "/keyboards/k" + std::to_string(k) + ".kbd",
                  "[KEYBOARD_INFO]\nManufacturer = \"Generic\"\nLayout = \"Layout " + std::to_string(k) +
                      "\"\n\n[CONFIG_INFO]\nname = \"IKBD\"\ntype = 101\n");
        setenv("ZELCONFIG_ROOT", root.c_str(), 1);
    }
    // The one instance is a static, so this runs at normal exit, and also when Catalog's
    // constructor calls std::exit after the tree was built.
    ~Database() { fs::remove_all(root); }

    static std::string board(int vendor, int number)
    {
        std::string text = "// A generated board.\n[ADAPTER_INFO]\nVendor = \"Vendor " + std::to_string(vendor) +
                           "\"\nBoard = \"Board " + std::to_string(number) +
                           "\"\nVideoMemory = 16384\nModule = \"nvidia.ddx\"\nDesktops = Enabled\n\n";
        for (int colors : {256, 65536, 16777216})
            text += "[VISUAL]\nNumberOfColors = " + std::to_string(colors) +
                    "\n[RESOLUTIONS]\n640x480\n800x600\n1024x768\n1280x1024\n1600x1200\n\n";
        return text + "[CONFIG_INFO]\ndcm = \"Adapter\"\n";
    }

    void write(const std::string &path, const std::string &text)
    {
        fs::create_directories(fs::path(path).parent_path());
        // The temporary stream closes at the end of this statement, so the text has left its
        // buffer before the path is recorded.
        std::ofstream(path) << text;
        files.push_back(path);
    }
};

Database &database()
{
    // Built on the first call, by whichever benchmark runs first; both call it ahead of their
    // timed loop, so generating the files is not measured.
    static Database generated;
    return generated;
}

struct Catalog {
    CDModuleGetSupportedDevicesFn supported;
    CDModuleFinishFn finish;

    Catalog()
    {
        // RTLD_NOW resolves the module's symbols here, so that work stays out of the timed loop.
        // The handle is never closed, which keeps the two function pointers valid until the
        // process ends.
        void *handle = dlopen(DEVCATALOG_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "%s\n", dlerror());
            std::exit(1);
        }
        supported = reinterpret_cast<CDModuleGetSupportedDevicesFn>(dlsym(handle, "CDModuleGetSupportedDevices"));
        finish = reinterpret_cast<CDModuleFinishFn>(dlsym(handle, "CDModuleFinish"));
    }
};

// The caller owns everything the module hands back, so this works from the inside out: attribute
// strings, the attribute array, the record's own strings, then the record array. With a count of 0
// and a null pointer it does nothing.
void free_records(DeviceRecord *records, int32_t count)
{
    for (int32_t i = 0; i < count; i++) {
        for (int32_t p = 0; p < records[i].count; p++) {
            free(records[i].attrs[p].name);
            free(records[i].attrs[p].value);
        }
        free(records[i].attrs);
        free(records[i].name);
        free(records[i].device);
    }
    free(records);
}

void BM_ListAllCategories(benchmark::State &state)
{
    Database &db = database();
    // Static because the library calls this function again for each repetition; the module is
    // loaded once, after database() has set ZELCONFIG_ROOT.
    static Catalog catalog;
    int64_t devices = 0;
    for (auto _ : state) {
        for (int32_t category = 0; category < NUM_CATEGORIES; category++) {
            DeviceRecord *records = nullptr;
            int32_t count = catalog.supported(category, &records);
            devices += count;
            free_records(records, count);
        }
        // Without finish the next iteration would get the cached lists instead of reading the
        // files again. The pause keeps the cleanup out of the figure, while free_records above is
        // counted.
        state.PauseTiming();
        catalog.finish(); // drops the cached lists (its device commands do not exist in this root)
        state.ResumeTiming();
    }
    state.counters["files"] = static_cast<double>(db.files.size());
    state.counters["devices/s"] = benchmark::Counter(static_cast<double>(devices), benchmark::Counter::kIsRate);
}

void BM_PlainReadOfTheSameFiles(benchmark::State &state)
{
    Database &db = database();
    int64_t lines = 0;
    for (auto _ : state) {
        // A line longer than 255 characters would be counted in pieces; the generated lines are
        // all shorter.
        char line[256];
        for (const std::string &path : db.files) {
            FILE *stream = std::fopen(path.c_str(), "r");
            while (std::fgets(line, sizeof line, stream))
                lines++;
            std::fclose(stream);
        }
    }
    benchmark::DoNotOptimize(lines);
    state.counters["files"] = static_cast<double>(db.files.size());
}

// Several repetitions of each; the figure is the ratio of their medians.
BENCHMARK(BM_ListAllCategories)->Unit(benchmark::kMillisecond)->Repetitions(9);
// The 9 is repeated in the text main prints, so change them together. Being odd, it gives the
// reporter a true middle value, index 4 of the sorted times.
BENCHMARK(BM_PlainReadOfTheSameFiles)->Unit(benchmark::kMillisecond)->Repetitions(9);

} // namespace

int main(int argc, char **argv)
{
    // The names must match the registered functions: an unknown name, or a benchmark filtered out
    // on the command line, yields a median of 0 and nothing is printed. Both medians are in
    // milliseconds because both benchmarks set that unit; 25 ms against 20 ms would print a ratio
    // of 1.25.
    bench::run_figure(argc, argv, "BM_ListAllCategories", "BM_PlainReadOfTheSameFiles", [](double list, double plain) {
        std::printf("database loading: %.1f ms for all four lists of %zu files; plain read of the same files %.1f ms "
                    "(medians of 9 repetitions in random turns); ratio %.2f (goal: at most 1.25)\n",
                    list, database().files.size(), plain, list / plain);
    });
}

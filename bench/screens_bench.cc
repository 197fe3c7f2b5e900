// The device screens on a database of 5,000 boards and 5,000 monitors: how
// much processing zelconfig spends opening the board and monitor lists and
// answering each key on the board list (Down, Page Down, type-ahead, Home,
// End; the menus bind no Page Down, Home or End, so those are answered with
// the bell), driven on a pseudo-terminal read back through libvterm. Processing
// is the processor time the program used from sending a key until it waits
// for the next one (/proc/<pid>/schedstat), so the emulator's and this
// driver's own work and waits do not count.
#include "bench_machine.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kVendors = 50;
constexpr int kPerVendor = 100; // boards and monitors of each vendor

// Processor time the process has used, in milliseconds.
double processing_ms(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    stat >> ns;
    return ns / 1e6;
}

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

void generate_database(const zeltest::Sandbox &box)
{
    const std::string devdata = "/usr/velora/etc/devdata/QVTXaccel/";
    for (int v = 0; v < kVendors; v++) {
        std::string vendor = "Vendor " + two_digits(v);
        for (int n = 0; n < kPerVendor; n++) {
            std::string number = std::to_string(1000 + n);
            box.write_file(devdata + "boards/vendor" + two_digits(v) + "/b" + number + ".xqa",
                           "[ADAPTER_INFO]\nVendor = \"" + vendor + "\"\nBoard = \"Board " + number +
                               "\"\nVideoMemory = 16384\nModule = \"nvidia.ddx\"\n\n[VISUAL]\nNumberOfColors = 256\n"
                               "[RESOLUTIONS]\n640x480\n800x600\n1024x768\n");
            box.write_file(devdata + "monitors/vendor" + two_digits(v) + "/m" + number + ".vda",
                           "[MONITOR_DESCRIPTION]\nManufacturer = \"" + vendor + "\"\nModelNumber = \"Monitor " +
                               number + "\"\n\n[ESTABLISHED_TIMINGS]\n\"640x480 @ 60Hz\"\n\"1024x768 @ 75Hz\"\n");
        }
    }
}

// Times of one kind of key.
struct KeyTimes {
    const char *name;
    std::vector<double> ms;
};

class Driver {
public:
    explicit Driver(zeltest::PtyScreen &screen) : screen_(screen) {}

    // Sends `keys` and waits until the program waits for the next key; the
    // processing it took, or a negative value when it did not wait again.
    double press(const char *keys)
    {
        double before = processing_ms(screen_.pid());
        screen_.send(keys);
        if (!screen_.wait_for_input())
            return -1;
        return processing_ms(screen_.pid()) - before;
    }

    bool on(const std::string &title) const { return screen_.row_text(0) == "  " + title; }

private:
    zeltest::PtyScreen &screen_;
};

void report(const KeyTimes &times)
{
    std::vector<double> sorted = times.ms;
    double worst = 0, sum = 0;
    for (double ms : sorted) {
        worst = std::max(worst, ms);
        sum += ms;
    }
    std::printf("  %-12s %6.2f ms median, %6.2f ms mean, %6.2f ms worst of %zu\n", times.name,
                bench::median(sorted), sum / sorted.size(), worst, sorted.size());
}

} // namespace

int main()
{
    zeltest::Sandbox box;
    bench::install_workstation(box);
    generate_database(box);

    zeltest::PtyOptions options;
    options.env = box.env();
    options.deadline = zeltest::milliseconds(60000);
    zeltest::PtyScreen screen(box.path(zeltest::kZelconfig), {}, options);
    Driver driver(screen);
    if (!screen.wait_for_input() || !driver.on("zelconfig - Introduction")) {
        std::fprintf(stderr, "screens_bench: no introduction screen:\n%s\n", screen.text().c_str());
        return 1;
    }
    double start = processing_ms(screen.pid()); // the probe and all four lists loaded
    // To the confirmation screen, then mark "Change Video Device/Monitor".
    for (const char *key : {bench::kF2, bench::kDown, "\r"})
        if (driver.press(key) < 0)
            return 1;
    double board_list = driver.press(bench::kF2);
    if (board_list < 0 || !driver.on("Video Device Selection")) {
        std::fprintf(stderr, "screens_bench: no board list:\n%s\n", screen.text().c_str());
        return 1;
    }

    KeyTimes down{"Down", {}}, page_down{"Page Down", {}}, typed{"type-ahead", {}}, home{"Home", {}},
        end{"End", {}};
    const struct {
        KeyTimes &times;
        const char *keys;
        int presses;
    } plan[] = {{down, bench::kDown, 40},  {page_down, "\x1b[6~", 20}, {home, "\x1bOH", 10},
                {end, "\x1bOF", 10},       {typed, "v", 1},           {typed, "e", 1},
                {typed, "n", 1},           {typed, "d", 1},           {typed, "o", 1},
                {typed, "r", 1},           {typed, " ", 1},           {typed, "4", 1},
                {typed, "2", 1}};
    for (const auto &step : plan)
        for (int i = 0; i < step.presses; i++) {
            double ms = driver.press(step.keys);
            if (ms < 0)
                return 1;
            step.times.ms.push_back(ms);
        }
    double monitor_list = driver.press(bench::kF2);
    if (monitor_list < 0 || !driver.on("Monitor Type Selection")) {
        std::fprintf(stderr, "screens_bench: no monitor list:\n%s\n", screen.text().c_str());
        return 1;
    }

    std::printf("device screens on %d boards and %d monitors (processing in zelconfig; goal: each key under "
                "16 ms):\n",
                kVendors * kPerVendor, kVendors * kPerVendor);
    std::printf("  %-12s %6.2f ms (start to the first screen: probe and all four lists)\n", "start", start);
    std::printf("  %-12s %6.2f ms (from F2 on the confirmation screen)\n", "board list", board_list);
    std::printf("  %-12s %6.2f ms (from F2 on the board list)\n", "monitor list", monitor_list);
    for (const KeyTimes *times : {&down, &page_down, &typed, &home, &end})
        report(*times);
}

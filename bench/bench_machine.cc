/*
 * Prepares a sandboxed machine for the benchmarks and reduces their timings to one number.
 * install_workstation writes the hardware and configuration files, and mark_configuration_tested
 * then runs zelconfig on them and edits the configuration it stores, so the two share the
 * sandbox's files and must run in that order. median stands apart and works on a vector the caller
 * passes in.
 */
#include "bench_machine.h"

#include <algorithm>
#include <utility>

namespace bench {

void install_workstation(const zeltest::Sandbox &box)
{
    const std::string card = "/sys/bus/pci/devices/0000:01:00.0/";
    // The configuration's sections refer to each other by name: listOfScreens picks XSCREENCONFIG
    // "geforce2mx", whose device is XSCREEN "QVTXnvidia", and corePointer picks XINPUT "ps2mouse".
    // Change both ends of such a pair together.
    const std::pair<std::string, std::string> files[] = {
        {card + "class", "0x030000\n"},
        {card + "vendor", "0x10de\n"},
        {card + "device", "0x0110\n"},
        {card + "subsystem_vendor", "0x1043\n"},
        {card + "subsystem_device", "0x4021\n"},
        {card + "revision", "0xb2\n"},
        {card + "boot_vga", "1\n"},
        {"/proc/bus/input/devices", "I: Bus=0011 Vendor=0002 Product=0013 Version=0006\n"
                                    "N: Name=\"ImPS/2 Generic Wheel Mouse\"\nH: Handlers=mouse0 event2 \n\n"},
        {"/etc/default/keyboard", "XKBMODEL=\"pc104\"\nXKBLAYOUT=\"us\"\n"},
        {zeltest::kVLconfig, "[XDISPLAY \"0\"]\ncoreKeyboard = \"IKBD\"\ncorePointer = \"ps2mouse\"\n"
                             "listOfScreens = \"geforce2mx\"\n\n"
                             "[XSCREEN \"QVTXnvidia\"]\nddxHandler = \"ddxQVTXnvidia.so.1\"\n"
                             "ddxInitFunc = \"QVTXnvidiaInit\"\nAdapterManufacturer = \"NVIDIA\"\n"
                             "AdapterModel = \"GeForce2 MX (32MB)\"\n\n"
                             "[XSCREENCONFIG \"geforce2mx\"]\ndevice = \"QVTXnvidia\"\nres = \"1024x768\"\n"
                             "defdepth = \"8\"\nsize = \"17-inch (43cm)\"\nboard = \"nvidia/geforce2mx.xqa\"\n"
                             "monitor = \"generic/crt17.vda\"\ndpix = \"75\"\ndpiy = \"75\"\nhz = \"85\"\n"
                             "MonitorManufacturer = \"Generic\"\nMonitorModel = \"17-inch CRT (70 kHz)\"\n\n"
                             "[XINPUT \"ps2mouse\"]\nprotocol = \"PS/2\"\nbuttons = \"3\"\ndev = \"/dev/kdmouse\"\n"
                             "ptrfile = \"ps2-3.ptr\"\nMouseManufacturer = \"Generic\"\n"
                             "MouseModel = \"PS/2 Mouse (3 buttons)\"\n"},
    };
    for (const auto &[path, text] : files)
        box.write_file(path, text);
}

bool mark_configuration_tested(const zeltest::Sandbox &box)
{
    {
        zeltest::PtyOptions options;
        options.env = box.env();
        zeltest::PtyScreen screen(box.path(zeltest::kZelconfig), {"-t"}, options);
        if (!screen.wait_for_input() || screen.row_text(0) != "  zelconfig Mismatch Detected")
            return false;
        screen.send(kF5);
        // Waiting for the exit keeps the read below from seeing the file before the program is
        // done with it.
        screen.wait_exit();
    }
    std::string stored = box.read_file(zeltest::kVLconfig);
    const std::string suppressed = "TestedByUser = \"2\"";
    size_t mark = stored.find(suppressed);
    if (mark == std::string::npos)
        return false;
    // Both strings have the same length and only the first match changes, so the rest of the file
    // keeps its bytes.
    stored.replace(mark, suppressed.size(), "TestedByUser = \"1\"");
    box.write_file(zeltest::kVLconfig, stored);
    return true;
}

double median(std::vector<double> &values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    // For 1, 2, 4, 10 middle is 2 and the result is (2 + 4) / 2 = 3; for three values it is
    // values[1].
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace bench

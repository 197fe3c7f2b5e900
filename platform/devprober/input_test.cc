/*
 * Tests the pointer and keyboard parsers on text held in the test itself, so the machine's own
 * devices and settings play no part. The device tests parse one shared table, kInputDevices, and
 * hand the result to find_pointer and pointer_identity. They address devices by position, so
 * adding or moving an entry in the table shifts the indexes they use. The keyboard cases each pair
 * a settings text with the model and layout expected from it.
 */
#include "keyboard.h"
#include "pointer.h"

#include <gtest/gtest.h>

namespace devprober {
namespace {

// As a PC with a PS/2 keyboard, a PS/2 mouse and a USB mouse shows it.
const char *const kInputDevices = R"(I: Bus=0019 Vendor=0000 Product=0001 Version=0000
N: Name="Power Button"
P: Phys=LNXPWRBN/button/input0
S: Sysfs=/devices/LNXSYSTM:00/LNXPWRBN:00/input/input0
U: Uniq=
H: Handlers=kbd event0 
B: PROP=0
B: EV=3

I: Bus=0011 Vendor=0001 Product=0001 Version=ab41
N: Name="AT Translated Set 2 keyboard"
P: Phys=isa0060/serio0/input0
H: Handlers=sysrq kbd event1 leds 
B: EV=120013

I: Bus=0011 Vendor=0002 Product=0013 Version=0006
N: Name="ImPS/2 Logitech Wheel Mouse"
P: Phys=isa0060/serio1/input0
H: Handlers=mouse0 event2 
B: EV=7

I: Bus=0003 Vendor=046d Product=c077 Version=0111
N: Name="Logitech USB Optical Mouse"
P: Phys=usb-0000:00:1d.0-1/input0
H: Handlers=mouse1 event3 
B: EV=17
)";

TEST(InputDevices, ParsesEachDevicesIdsNameAndHandlers)
{
    auto devices = parse_input_devices(kInputDevices);
    ASSERT_EQ(devices.size(), 4u);
    const InputDevice &usb = devices[3];
    EXPECT_EQ(usb.bus, kBusUsb);
    EXPECT_EQ(usb.vendor, 0x046d);
    EXPECT_EQ(usb.product, 0xc077);
    EXPECT_EQ(usb.version, 0x0111);
    EXPECT_EQ(usb.name, "Logitech USB Optical Mouse");
    // The Handlers line ends in a blank, which must not add an empty third handler.
    EXPECT_EQ(usb.handlers, (std::vector<std::string>{"mouse1", "event3"}));
    // A version with letters shows that the ids are read as hexadecimal.
    EXPECT_EQ(devices[1].version, 0xab41);
}

TEST(FindPointer, TakesTheFirstDeviceWithAMouseHandler)
{
    auto devices = parse_input_devices(kInputDevices);
    auto pointer = find_pointer(devices);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->name, "ImPS/2 Logitech Wheel Mouse");
    EXPECT_EQ(pointer->bus, kBusPs2);

    // Takes out the PS/2 mouse, so the search has to go past the power button and the keyboard to
    // the USB mouse, now last in the list.
    devices.erase(devices.begin() + 2);
    pointer = find_pointer(devices);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->bus, kBusUsb);

    devices.pop_back();
    // "mousedev" goes on with letters and "mouse" has no number, so neither may count. The USB
    // mouse was just removed, and the keyboard left in the list has no mouse handler either.
    devices[0].handlers = {"mousedev", "mouse", "event0"}; // not mouse<N>
    EXPECT_FALSE(find_pointer(devices));
    EXPECT_FALSE(find_pointer(parse_input_devices("")));
}

TEST(PointerIdentity, DiffersForAnotherMouse)
{
    auto devices = parse_input_devices(kInputDevices);
    EXPECT_NE(pointer_identity(devices[2]), pointer_identity(devices[3]));
    // Parsing the table a second time shows that the identity depends on the device's data alone
    // and stays the same from one probe to the next.
    EXPECT_EQ(pointer_identity(devices[2]), pointer_identity(parse_input_devices(kInputDevices)[2]));
}

TEST(KeyboardDefaults, ReadsModelAndFirstLayout)
{
    // A missing model is accepted and comes back as an empty string, but without a layout there is
    // no setting at all.
    struct Case {
        const char *what;
        const char *text;
        std::optional<std::pair<std::string, std::string>> expected;
    } cases[] = {
        {"Debian's file",
         "# KEYBOARD CONFIGURATION FILE\n\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"de\"\nXKBVARIANT=\"\"\n"
         "XKBOPTIONS=\"\"\n\nBACKSPACE=\"guess\"\n",
         std::pair{"pc105", "de"}},
        {"unquoted, single quotes, blanks", "  XKBMODEL = pc104\nXKBLAYOUT='us'  \n", std::pair{"pc104", "us"}},
        {"several layouts", "XKBLAYOUT=\"fr,us\"\n", std::pair{"", "fr"}},
        {"a later assignment wins", "XKBLAYOUT=us\nXKBLAYOUT=gb\n", std::pair{"", "gb"}},
        {"no line feed after the last line", "XKBMODEL=pc105\nXKBLAYOUT=se", std::pair{"pc105", "se"}},
        {"CR LF line ends", "XKBMODEL=pc102\r\nXKBLAYOUT=it\r\n", std::pair{"pc102", "it"}},
        {"commented out", "#XKBLAYOUT=\"us\"\nXKBMODEL=pc105\n", std::nullopt},
        {"empty layout", "XKBLAYOUT=\"\"\n", std::nullopt},
    };
    for (const Case &c : cases) {
        auto setting = parse_keyboard_defaults(c.text);
        // KeyboardSetting has no comparison operator, so its two fields go into a pair; nullopt
        // stays nullopt and equals only an expected nullopt.
        auto got = setting ? std::optional(std::pair{setting->model, setting->layout}) : std::nullopt;
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

} // namespace
} // namespace devprober

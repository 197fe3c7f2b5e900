/*
 * Holds the English source texts and turns them into the user's language on request. Both tables
 * are read by position: object_msgs in the order of the screen object table, zelconfig_msgs by
 * ZelMsg. zelconfig_text picks a message and passes it to zelconfig_translate, which the screen
 * objects call directly for their own texts. Each non-empty text is also its own lookup key in the
 * catalogue, so changing even one space or line break in it detaches it from an existing
 * translation.
 */
#include "zelconfig_msgs.h"

#include <libintl.h>

// Instruction texts keep their line breaks: the screens show them as written.
const ObjectMessages object_msgs[NUM_OBJECT_MESSAGES] = {
    {"Video Device Selection", "Video Devices", "Video Device:",
     "You must select the video device that is installed in your machine.\n\n"
     "To select an entry, use the up and down arrow keys, or type the first\n"
     "few letters of the video device name.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "Video Device"},
    {"Pointing Device Selection", "Pointing Devices", "Pointing Device:",
     "You must specify the type of pointing device attached to your machine.\n\n"
     "Note: A serial mouse must be configured for one of the /dev/tty0n\n"
     "(COMn) serial communication ports.\n\n"
     "To select an entry, use the up and down arrow keys.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "Pointing Device"},
    {"Keyboard Type Selection", "Keyboard Types", "Keyboard Type:",
     "You must specify the type of keyboard attached to your machine.\n\n"
     "To select an entry, use the up and down arrow keys.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "Keyboard Type"},
    {"Monitor Type Selection", "Monitor Types", "Monitor Type:",
     "You must select the monitor type for your machine.  If your monitor\n"
     "is not listed or you do not know the type, select one of the\n"
     "MultiFrequency monitor entries that does not exceed your monitor's\n"
     "maximum horizontal frequency (value in kHz).\n\n"
     "For a notebook computer with an internal display, choose one of the\n"
     "Notebook LCD entries.\n\n"
     "To select an entry, use the up and down arrow keys.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "Monitor Type"},
    {"Screen Size Selection", "Screen Sizes", "Screen Size:",
     "You must specify the size of your monitor screen.  If the exact size\n"
     "is not shown below, select the one that is closest.\n\n"
     "To select an entry, use the up and down arrow keys.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "Screen Size"},
    {"Number of Buttons", "Buttons", "Buttons:",
     "You must specify the number of buttons on the pointing device.\n\n"
     "To select an entry, use the up and down arrow keys.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "Buttons"},
    {"Keyboard Language Selection", "Keyboard Languages", "Keyboard Language:",
     "You must specify the language your keyboard supports.\n\n"
     "To select an entry, use the up and down arrow keys.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "Keyboard Layout"},
    {"Serial Communications Port Selection", "Serial Ports", "Serial Port:",
     "You must specify the serial communications port used to connect your\n"
     "pointing device.\n\n"
     "To select an entry, use the up and down arrow keys.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "Serial Port"},
    {"Interrupt Number (IRQ) Selection", "IRQs", "IRQ:",
     "You must specify the IRQ of the pointing device.\n\n"
     "To select an entry, use the up and down arrow keys.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "Interrupt Number (IRQ)"},
    {"I/O Address Selection", "I/O Addresses", "I/O Address:",
     "You must specify the address of the device's control and/or status\n"
     "registers.\n\n"
     "To select an entry, use the up and down arrow keys.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "I/O Address"},
    {"Relative Screen Position Selection", "Relative Screen Positions", "Relative Screen Position",
     "You must specify the position of this display relative to the\n"
     "primary display.\n\n"
     "To select an entry, use the up and down arrow keys.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "Relative Screen Position"},
    {"Display Resolution Selection", "Display Resolutions", "Display Resolution",
     "You must specify the display resolution to be used on this video\n"
     "device.\n\n"
     "To select an entry, use the up and down arrow keys.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "Display Resolution"},
    {"Virtual Screen Resolution Selection", "Virtual Screen Resolutions", "Virtual Screen Resolution:",
     "You must specify the virtual screen resolution.  To disable virtual\n"
     "screen support, select a resolution that is less than or equal to the\n"
     "display resolution chosen in the previous menu.\n\n"
     "To select an entry, use the up and down arrow keys.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "Virtual Screen"},
    // The text says how to choose: Down alone moves the cursor, and F2 then
    // takes the line still marked.
    {"zelconfig - View and Edit Window System Configuration", "Configure Devices", "Configure Devices",
     "Current Window System Configuration (Return marks a line [X]):\n", "Confirm Information"},
    {"zelconfig - Introduction", nullptr, nullptr,
     "zelconfig has attempted to identify the devices necessary for\n"
     "the window system.  If the configuration is incorrect or\n"
     "incomplete you will not be able to use the window system.\n\n"
     "Press F2 to view and edit the current configuration.\n\n"
     "Press F4 to bypass viewing and editing.  If you choose this\n"
     "option, you can subsequently review and edit the window system\n"
     "configuration by rebooting the system or running zelconfig\n"
     "from the command line.\n\n"
     "Note: If you are installing Halvex you do not have to configure\n"
     "the window system at this time.  Choosing this option will cause\n"
     "the installation to run in non-window-system mode.\n\n"
     "Press F6 or <ESC>-6 for Help.  The Help information covers\n"
     "zelconfig screens as well as screen navigation and how to \n"
     "substitute Escape key sequences for function keys.\n",
     "Navigation"},
    {"Error Notification", nullptr, nullptr, "Press F2 to dismiss this message.", "Navigation"},
    {"Resolution/Colors Selection", "Resolution/Colors/Refresh Rate", "Resolution/Colors:",
     "You must specify the resolution and number of colors for the video\n"
     "device and monitor.  256 colors correspond to a color depth of 8;\n"
     "16,777,216 colors correspond to a color depth of 24.\n\n"
     "The refresh rate or vertical frequency (value in Hz) shown for each\n"
     "resolution is based on the monitor selection.\n\n"
     "To select an entry, use the up and down arrow keys.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "Color Depth Number"},
    {"Memory Address Selection", "Memory Addresses", "Memory Address:",
     "You must specify the memory address that the video device uses.\n\n"
     "To select an entry, use the up and down arrow keys.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "Memory Address"},
    {"Bus Type Selection", "Bus Types", "Bus Type:",
     "You must specify the type of bus that the video device is on.\n\n"
     "To select an entry, use the up and down arrow keys.\n\n"
     "Press <ENTER> to mark your selection [X].",
     "Bus Type"},
    {"zelconfig Confirm Exit", nullptr, nullptr,
     "WARNING!\n\n"
     "There are some 'Unknown' devices or the configured devices have\n"
     "not been tested.\n\n"
     "Press F2 to configure and/or test the devices.\n\n"
     "Press F4 to exit anyway.\n",
     "Navigation"},
    {"zelconfig Mismatch Detected", "", "Edit Configuration",
     "WARNING!\n"
     "zelconfig has determined that the following devices may be either\n"
     "configured incorrectly or not tested with the window system.\n\n"
     "Press F2 to edit and test the configuration (recommended).\n\n"
     "Press F3 to bypass the test and receive this warning again.\n\n"
     "Press F5 to bypass the test and suppress this warning when you\n"
     "reboot your system.\n\n"
     "Your previously recorded configuration is:\n",
     "Navigation"},
    {"zelconfig Window System Configuration Test", nullptr, nullptr,
     "You can test the current window system configuration now by\n"
     "pressing F2.  If the configuration is correct, you will see\n"
     "the sample image, be able to move the pointer, and click on\n"
     "a button.  If you see a blank or improper screen, press any\n"
     "key.  If zelconfig does not regain control within a minute,\n"
     "you will have to reboot your system.\n\n"
     "Press F4 to bypass the test.  If you bypass the test and you\n"
     "have an incorrect or incomplete configuration, you will not\n"
     "be able to use the window system.\n\n",
     "Navigation"},
};

// The order must follow ZelMsg: ZMSG_NO_CHANGES is 0 and picks the first text, ZMSG_NO_ATTR_OBJECT
// is 6 and picks "No %s !". ZMSG_COUNT sets the size, so one text too many stops the build, while
// one too few leaves a null last entry that zelconfig_text would return as null. A new message
// therefore needs its enumerator before ZMSG_COUNT and its text at the same position here.
// Translations have to keep the "%s", because notice_msg searches the translated text for it and
// would otherwise show the message without its argument.
const char *const zelconfig_msgs[ZMSG_COUNT] = {
    "No changes needed - Test/Save and Exit",
    "Change Video Device/Monitor",
    "Change Keyboard",
    "Change Pointing Device",
    "No %s object!",
    "No MONITOR_CAT !",
    "No %s !",
};

// The empty text stays empty: gettext would answer it with the catalogue's
// header entry, which would show as the mismatch list's title.
const char *zelconfig_translate(const char *text)
{
    // The null test must come first, since *text may be read only through a valid pointer. Null
    // stays null, which is how "__intro__" keeps a null label. For other texts dgettext searches
    // ZEL_TEXT_DOMAIN whatever default domain the process has chosen, and returns the argument
    // itself when it finds no translation: "Video Device" gives "Grafikkarte" with a catalogue
    // that holds this pair and "Video Device" without one. The result is either the caller's own
    // pointer or a string owned by gettext, so it must be neither changed nor freed.
    return text && *text ? dgettext(ZEL_TEXT_DOMAIN, text) : text;
}

// The index is not range-checked, so msg must be a real message, 0 to 6; ZMSG_COUNT itself is one
// past the end. Nothing is formatted here: a "%s" is still in the result, and the caller has to
// fill it in, as notice_msg does. Messages without a mark can be shown directly, as mismatch_form
// does with the three change items.
const char *zelconfig_text(ZelMsg msg)
{
    // The translation is looked up anew on each call, so the text follows the locale in effect at
    // that moment. The screen objects behave differently, because obj_init keeps the pointers from
    // its first run. If the locale changed after the first object lookup, a menu item fetched here
    // could appear in the new language under a title still in the old one.
    return zelconfig_translate(zelconfig_msgs[msg]);
}

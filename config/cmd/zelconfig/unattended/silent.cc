/*
 * Asks an external lookup command about each device category and applies the third word of its
 * answer to the shared configuration records. do_silent walks a fixed table of steps, each a thin
 * wrapper round SilentFillNode, and gathers a flag for each one that fails. It then resets
 * categories still lacking a manufacturer or model before SetDisplayInstance runs. The mapping
 * records must exist beforehand, or a fill fails without starting the command.
 */
#include "silent.h"

#include "bootparam.h"
#include "devdesc.h"
#include "except.h"
#include "records.h"
#include "run_options.h"
#include "zel_root.h"
#include "zel_text.h"

#include <cerrno>
#include <cstdlib>
#include <libintl.h>
#include <new>
#include <sstream>
#include <vector>

namespace {

const char *const kLookupCommand = "/sbin/bpgetfile";

struct LookupStep {
    int (*fill)(void);
    int flag;
    const char *message;
};
// The order in which the silent fill asks about the categories.
const LookupStep kLookupSteps[] = {
    {get_display_silent, CFG_DISPLAY, N_("Looking for Display configuration data")},
    {get_monitor_silent, CFG_MONITOR, N_("Looking for Monitor configuration data")},
    {get_pointer_silent, CFG_POINTER, N_("Looking for Pointer configuration data")},
    {get_keyboard_silent, CFG_KEYBOARD, N_("Looking for Keyboard configuration data")},
};

} // namespace

int SilentFillNode(int category, std::chrono::milliseconds lookup_time)
{
    if (category < 0 || category >= NUM_CATEGORIES || !MappingHeld())
        return 1;
    std::string output;
    std::vector<std::string> command = {zel::root_path(kLookupCommand), "-R", "0", catnames[category]};
    if (int status = read_generic(command, output, lookup_time))
        return status;
    // Three words: the first two are not used, the third is the node.
    std::istringstream words(output);
    std::string unused, node;
    // Extraction stops at white space, so a node is cut at its first blank; fewer than three words
    // fails even when the command succeeded.
    if (!(words >> unused >> unused >> node))
        return 1;
    if (node == ZEL_UNKNOWN) {
        SetUnknownInstance(category);
        return 0;
    }
    return ParseNode(node, category) ? 0 : 1;
}

int get_display_silent(void) { return SilentFillNode(CAT_DISPLAY); }
int get_pointer_silent(void) { return SilentFillNode(CAT_POINTER); }
int get_keyboard_silent(void) { return SilentFillNode(CAT_KEYBOARD); }
int get_monitor_silent(void) { return SilentFillNode(CAT_MONITOR); }

int do_silent(void)
{
    set_except_mode(0);
    int missing = 0;
    for (const LookupStep &step : kLookupSteps) {
        verb_msg("%s ...", gettext(step.message));
        // With forced prompting the fill is skipped by the short circuit, so the flags add up to 1
        // + 8 + 4 + 2 = 15.
        if (!force_prompt && step.fill() == 0) {
            verb_msg("%s\n", gettext("(Found)."));
        } else {
            missing |= step.flag;
            verb_msg("%s\n", gettext("(Not Found)."));
        }
    }
    if (force_prompt)
        return missing;
    for (int category = 0; category < NUM_CATEGORIES; ++category)
        if (!DevRec[category].manufacturer || !DevRec[category].model)
            ResetCategoryToUnknown(category);
    SetDisplayInstance();
    // One gap sends all categories to the user: a missing pointer alone gives 4 here but returns
    // 15.
    return missing ? CFG_ALL : 0;
}

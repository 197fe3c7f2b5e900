// The introduction, the mismatch warning of the boot-time check and the
// curses form of the error screen.
#include "curses_ondemand.h"
#include "records.h"
#include "ui.h"

#include "ui_forms.h"
#include "zel_text.h"

#include <libintl.h>

#include <string>
#include <utility>
#include <vector>

int ui_intro_type;

void ui_set_mismatch_intro(void)
{
    ui_intro_type = 1;
}

int ui_wintro(void)
{
    return form_wintro(get_object_help(ui_get_object(ui_intro_type ? "__mismatch__" : "__intro__")));
}

int ui_intro(void)
{
    if (ui_intro_type == 1)
        return mismatch_form(ChkMask);
    const ScreenObject *intro = ui_get_object("__intro__");
    int key = form_intro(get_object_title(intro), get_object_text(intro), get_object_help(intro));
    return key == TK_F4 ? 1 : 0;
}

namespace {

// owcMapIdx: per attribute definition the last stored instance of the same
// record type as its current mapping record, or -1.
void index_stored_instances()
{
    for (int i = 0; i < numAttrDef; ++i) {
        owcMapIdx[i] = -1;
        if (curMapIdx[i] < 0 || curMapIdx[i] >= attrMapCount)
            continue;
        int type = GetRecordType(&attrMapping[curMapIdx[i]]);
        for (int k = 0; k < VLConfigRec_cnt; ++k)
            if (type >= 0 && GetRecordType(&VLConfigRec[k]) == type)
                owcMapIdx[i] = k;
    }
}

} // namespace

int mismatch_form(int mask)
{
    if (!(mask & (DevMasks[CAT_DISPLAY] | DevMasks[CAT_POINTER] | DevMasks[CAT_KEYBOARD])))
        mask |= DevMasks[CAT_DISPLAY] | DevMasks[CAT_POINTER] | DevMasks[CAT_KEYBOARD];
    index_stored_instances();
    genMapIdx = owcMapIdx;

    // The items in screen order, each shown for its category's bit.
    const std::pair<int, ConfirmItem> all[] = {
        {DevMasks[CAT_DISPLAY], {zelconfig_text(ZMSG_CHANGE_DISPLAY), {CAT_DISPLAY, CAT_MONITOR}}},
        {DevMasks[CAT_KEYBOARD], {zelconfig_text(ZMSG_CHANGE_KEYBOARD), {CAT_KEYBOARD, -1}}},
        {DevMasks[CAT_POINTER], {zelconfig_text(ZMSG_CHANGE_POINTER), {CAT_POINTER, -1}}},
    };
    std::vector<ConfirmItem> items;
    for (const auto &[bit, item] : all)
        if (mask & bit)
            items.push_back(item);
    static const char *const legend[] = {N_("Continue"), N_("Bypass"), N_("Bypass&Suppress"), N_("Help")};
    int selection = 0; // has no effect
    int key = run_confirm_form(VLConfigRec, items, ui_get_object("__mismatch__"), FF_EXIT | FF_GOBACK | FF_LABEL_ALIGN,
                               legend, &selection);
    genMapIdx = curMapIdx;
    if (key == TK_F2)
        return 0;
    if (key != TK_F3)
        suppress = 1;
    return 1;
}

void ui_show_error_form(const char *message)
{
    std::string text = message ? message : "";
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const ScreenObject *error = ui_get_object("__error__");
    text += "\n\n";
    text += get_object_text(error) ? get_object_text(error) : "";
    // The error screen keeps its own legend (F2_OK, F6_Help) when it comes in
    // the middle of a screen that named its keys with a flex list (the end
    // on a terminal made smaller arrives on any screen).
    const char *const *flex = wfooter_get_flex();
    wfooter_set_flex(nullptr);
    form_error(get_object_title(error), text.c_str(), get_object_help(error));
    wfooter_set_flex(flex);
}

void ui_trial_progress(int seconds_left)
{
    if (!curses_active())
        return;
    const int row = LINES - 6;
    mvwprintw(stdscr, row, 2, gettext("The test is running: at most %d seconds left."), seconds_left);
    wclrtoeol(stdscr);
    mvwfmtw(stdscr, row + 1, 2, COLS - 4, "%s",
            gettext("If no test image appears, wait: the test ends by itself when the time is up, and this "
                    "program shows what went wrong."));
    for (int r = LINES - 2; r < LINES; ++r) {
        wmove(stdscr, r, 0);
        wclrtoeol(stdscr);
    }
    wcursor_hide(stdscr);
    wrefresh(stdscr);
}

// The toolkit's process-wide state, gathered in one place. Internal to ttylib.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _win_st WINDOW;

struct FooterKey {
    const char *capname;   // terminfo name of the key ("kf2" ...)
    const char *key_label; // "F2" ...
    const char *esc_label; // "Esc-2" ...
    const char *action;    // translated action label
    std::string prompt;    // "F2_Continue" or "Esc-2_Continue"
};

// What wheader and wfooter drew last on a window, so that a new terminal
// size or a changed legend form can draw it again.
struct Decoration {
    WINDOW *win = nullptr;
    bool header = false;
    std::string title;
    bool footer = false;
    uint32_t mask = 0;
};

struct TtyState {
    int curses_on = 0;
    bool screen_made = false;       // the curses screen exists (it may be ended)
    bool colour = false;            // colours started
    int owner = 0;                  // the process that made the screen (pid)
    int erasech = 8;
    int killch = 21;
    FooterKey f_keys[32];
    const char *const *flex_prompts = nullptr;
    int esc_mode = 0;
    bool esc_labels = false;        // the legend items are in their Esc form
    int first_footer = 1;
    int std_colors[6] = {}; // filled by wcolor_init_colors; read only while colour is on
    std::vector<Decoration> decorations;
};

extern TtyState tty;

// start_curses for a screen that waits for keys. On a terminal curses cannot
// drive no key could ever end the screen, so the program ends (status 1)
// with a message naming the terminal type.
void tty_start_screen(void);

// The record of what was drawn on win (made on first use).
Decoration &tty_decoration(WINDOW *win);
// Drops the record of a window about to be deleted.
void tty_forget_decoration(WINDOW *win);
// Draws win's header and footer again as they were last drawn.
void tty_redraw_decorations(WINDOW *win);

// From the first screen on, a hang-up, Ctrl-C, Ctrl-\ or a termination gives
// the terminal back before it does what it would have done.
void tty_hold_terminal_on_signals(void);

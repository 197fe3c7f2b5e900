// The toolkit's process-wide state, gathered in one place. Internal to ttylib.
#pragma once

#include <cstdint>
#include <string>

struct FooterKey {
    const char *capname;   // terminfo name of the key ("kf2" ...)
    const char *key_label; // "F2" ...
    const char *esc_label; // "Esc-2" ...
    const char *action;    // translated action label
    std::string prompt;    // "F2_Continue" or "Esc-2_Continue"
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
    int first_footer = 1;
    int std_colors[6] = {}; // filled by wcolor_init_colors; read only while colour is on
};

extern TtyState tty;

// start_curses for a screen that waits for keys. On a terminal curses cannot
// drive no key could ever end the screen, so the program ends (status 1)
// with a message naming the terminal type.
void tty_start_screen(void);

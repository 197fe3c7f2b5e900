// The boot-time check of mode t: whether the console may be used at
// start-up, and the environment the screens then run in. Called by the
// modes (-t); the password prompt asks it whether the run is at start-up.
#pragma once

// Boot-time check of mode t: ends the program with status 255 on a
// read-only root, or at start-up on a console that is not the workstation's.
void check_popup_on_boot(void);
int console_is_wscons(void);

namespace zelcheck {
// Whether the start-up scripts left their marker ("/tmp/.zelboot").
bool boot_marker_present();
} // namespace zelcheck

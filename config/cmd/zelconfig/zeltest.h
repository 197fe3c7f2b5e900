// The trial run of the X server with the test client, and the boot-time
// check with its root password prompt. Called by the modes (-t) and by the
// configuration cycle.
#pragma once

int chk_server(int, int);
int not_regular(void);
void check_popup_on_boot(void);

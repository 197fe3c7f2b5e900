// The configuration cycle: introduction, confirmation, per-category screens,
// exit check, trial run, write and keyboard set-up. Called by do_xconfig.
#pragma once

int do_config(void);

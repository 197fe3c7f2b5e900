// zelconfig/cycle: the configuration cycle and its screens. Calls unattended, trial, store, records, notices.
//
// The configuration cycle: introduction, confirmation, per-category screens,
// exit check, trial run, write and keyboard set-up. Called by do_xconfig.
#pragma once

// 0, or -1 when an exit check of the cycle found devices still "Unknown".
extern int rcFromUnknowns;

// Runs the cycle and writes what it chose; returns rcFromUnknowns, or 1 when
// the chosen configuration could not be written.
int do_config(void);
// The cycle's screens for the category flags (CFG_*): 0 cancelled, 1
// configured but not tested, 2 tested (or the warning suppressed).
int config_state_machine(int flags);

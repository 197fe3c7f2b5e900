// The platform's keyboard commands, run after the configuration is written:
// the firmware keyboard type and the reload of the keyboard layout. Each
// command is a fixed path below the root, started directly with its
// argument vector (no command interpreter), so no character of a value is
// interpreted. Called by the configuration cycle.
#pragma once

// Runs the program at the fixed path with args (null-ended, without the
// program name); its exit status, or -1 when it could not be run or was
// killed.
int win_run_command(const char *fixed_path, const char *const *args);

// Sets the firmware variable of the keyboard type to model, as one argument
// ("kbd-type=<model>") of "/usr/sbin/eeprom"; the command's status.
int SetFirmwareKbdType(const char *model);

// Reloads the keyboard layout: "/usr/lib/set_keyboard_layout", then
// "/usr/bin/loadkeys"; both always run, and each that fails is reported
// through the notice handler.
void SetKeyboardMapping(void);

// Reports a non-fatal problem; the default writes it on standard error.
using dvc_notice_handler = void (*)(const char *message);
dvc_notice_handler dvc_set_notice_handler(dvc_notice_handler handler);

// The options of this run and what the marker files say about it: set by
// start-up while it reads the command line, read by every stage after it.
// Only bypass_zel changes later: the configuration cycle sets it.
#pragma once

extern int silent_output;  // 1 until -v: verb_msg prints only when 0
extern int force_prompt;   // -f, -t and a run without mode option: offer every category
extern int test_only_mode; // -t: boot-time check
extern int no_arg_mode;    // started without a mode option
extern int server_mode;    // -s: network-client configuration (count of -s)
extern int dump_mode;      // -d: append the chosen configuration to the dump file
extern int bypass_zel;     // the user skipped configuration: no dump

// Progress message, printed and flushed only in verbose mode.
void verb_msg(const char *format, ...) __attribute__((format(printf, 1, 2)));

void set_server_mode(const char *host);
int get_server_mode(void);
const char *get_client(void);
void set_dump_mode(void);
int get_dump_mode(void);

// 1 when "/etc/.UNCONFIGURED" exists: the first reboot after unconfiguring.
int FirstReboot(void);

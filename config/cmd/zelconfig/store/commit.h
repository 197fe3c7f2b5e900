// The commit of a configuration: the mapping records saved into the store
// and written to the file, then the keyboard choice applied to the running
// system. Called by the configuration cycle and the answer file.
#pragma once

// Writes the configuration and, once written, applies the keyboard choice;
// UpdateConf's status.
int DvcCommit(void);
// Saves the mapping records and commits the file; CommitConfigFile's status.
int UpdateConf(void);
// Sets the firmware keyboard type from the keyboard record, then reloads the
// keyboard layout.
void Reconfigure(void);

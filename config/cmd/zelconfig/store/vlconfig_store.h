// zelconfig/store: the VLconfig store and the commit of a configuration. Calls records, notices.
//
// The VLconfig store: reads the stored configuration into the working sets,
// saves the mapping records with their test mark, commits the file with its
// backup and checks the written file. Called by the modes and the
// configuration cycle; talks to the file only through libvlconfig.
#pragma once

#include "dev.h"

// The configuration file (a fixed path: resolve it with zel::root_path).
inline constexpr const char *VLconfigFileName = "/etc/velora/server/etc/VLconfig";

// The virtual screen ("desktop") last seen while reading, or null; read by
// the attribute screens.
extern char *VLconfigDesktop;

// Loads the file into the library and fills VLConfigRec (the "XDISPLAY",
// "XSCREEN", "XSCREENCONFIG" and "XINPUT" instances, pair 0 the instance
// name) and wasTestedOK. -1 when the file does not exist: the run goes on as
// a first configuration. -2 when it is there but cannot be read or parsed
// (reported with its name and line): nothing may be written over it, and
// the run ends with 1.
int ReadVLconfigFile(void);
// Whether the last read found the file there but unusable (-2).
int VLconfig_unusable(void);
// Steps of ReadVLconfigFile: the instances of one class into VLConfigRec,
// and the "TestedByUser" values of the test record into wasTestedOK.
void GetClasses(const char *className, char **names);
void GetTested(const char *className, char **names, const char *attribute);
// Number of entries of a null-ended array; 0 for null.
int Count(char **array);

// Replaces the device classes and the test record in the library by the n
// records (null: only removes). "XINPUT" instances other than the pointer
// (without "buttons") stay, unless nothing is saved. Nothing reaches the
// disk before the commit; the records must live until then.
void SaveConfiguration(ConfigInstance *instances, int n);
// Under the file's lock: after a save since the read, reads the file again
// and applies that save to it; writes the library's configuration, the
// previous file kept as "VLconfig.BAK" (none through a symbolic link, whose
// target is rewritten). 0, or -1 with the file left as it was and the
// failure reported: the file cannot be read or parsed, or the library
// refused an instance of the save.
int CommitConfigFile(void);

// 1 when the "XDISPLAY" instance "0" names an "Unknown" core pointer or
// screen list, 0 otherwise, -1 when the file does not open.
int CheckVLconfigforUnknowns(void);
// 1 when the first screen's device needs its frame-buffer nodes rebuilt
// ("QVTXp9000", "QVTXp9100"), 0 otherwise, -1 when the file does not open.
// Reloads the file into the library.
int checkforfbdevice(void);

// 1 unless the configuration file is absent.
int VLconfig_exists(void);

// The VLconfig store: reads the stored configuration into the working sets,
// saves the mapping records with their test mark, commits the file with its
// backup and checks the written file. Called by the modes and the
// configuration cycle; talks to the file only through libvlconfig.
#pragma once

#include "dev.h"

int ReadVLconfigFile(void);
void SaveConfiguration(ConfigInstance *instances, int n);
int CommitConfigFile(void);
int CheckVLconfigforUnknowns(void);

// Silent configuration from the system identification file, and the dump of
// the chosen configuration as device descriptions.
#pragma once

#include <cstdio>

int BuildZELconfig(FILE *file);
void BuildSysidcfg(FILE *file);

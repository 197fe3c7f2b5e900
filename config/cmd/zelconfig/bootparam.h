// The boot server's boot-parameters database: a network client's
// window-system entries.
#pragma once

int bootparam_remove(const char *client);

// The configuration run: binds the modules, probes, reads the stored
// configuration, weighs probe, store and database against each other and
// decides whether the user must be asked. Called by the modes c and t.
#pragma once

int do_xconfig(void);

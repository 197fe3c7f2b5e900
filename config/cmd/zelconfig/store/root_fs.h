// Whether the root file system can be written: the store's final check, the
// trial's time allowance, the boot check and the start-up's silent
// configuration all ask it.
#pragma once

// 1 when the root file system cannot be written ("/.zeltest" not creatable).
int not_regular(void);

/* Module-wide state of the driver, shared by all screens it drives. */
#ifndef NV_STATE_H
#define NV_STATE_H

#include <stdint.h>

typedef struct {
    uint32_t pciHandle;  /* last board the probe claimed; the next probe searches after it */
    int currentRop;      /* 0-15 solid, 16-31 pattern (function + 16), -1 none loaded */
    int engineStalled;   /* a wait for the engine ran out; no more waits until a mode set resets it */
    /* Hardware cursor: hot spot of the cursor loaded last (it applies to moves on
     * every screen), and the screen private slot of the cursor records with the
     * server generation it was allocated in. */
    int RivaCursorHotX, RivaCursorHotY;
    int nvCursScreenIndex;
    unsigned long nvCursGeneration;
} NvModuleState;

extern NvModuleState nvModule;

/* Back to the state of a freshly loaded module (for hosts that probe anew). */
void nvResetModuleState(void);

#endif

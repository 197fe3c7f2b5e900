/*
 * Defines the driver's module-wide variables and restores their load-time values, the record from
 * one shared constant.
 */
#include "nvState.h"

#include "nvHW.h"

namespace {
constexpr NvModuleState kLoaded = {.pciHandle = PCI_HANDLE_START, .currentRop = -1, .engineStalled = 0,
                                   .RivaCursorHotX = 0, .RivaCursorHotY = 0, .nvCursScreenIndex = -1,
                                   .nvCursGeneration = 0};
}

NvModuleState nvModule = kLoaded;
uint32_t rivaOpaqueMonochrome;
int nvScreenIndex = -1;
unsigned long nvGeneration;

void nvResetModuleState(void)
{
    nvModule = kLoaded;
    rivaOpaqueMonochrome = 0;
    nvScreenIndex = -1;
    // While this differs from serverGeneration, the next nvScreenInit allocates a fresh private
    // index.
    nvGeneration = 0;
}

#include "nvState.h"

#include "nvHW.h"

namespace {
constexpr NvModuleState kLoaded = {PCI_HANDLE_START, -1, 0, 0, -1, 0};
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
    nvGeneration = 0;
}

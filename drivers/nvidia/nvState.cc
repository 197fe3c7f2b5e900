#include "nvState.h"

#include "nvHW.h"

NvModuleState nvModule = {PCI_HANDLE_START, -1};
uint32_t rivaOpaqueMonochrome;

void nvResetModuleState(void)
{
    nvModule = NvModuleState{PCI_HANDLE_START, -1};
    rivaOpaqueMonochrome = 0;
}

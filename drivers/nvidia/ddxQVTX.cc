// Module entry: the X server calls QVTXnvidiaInit once per screen and server
// generation, under the names the device database writes into the configuration.
#include "nvHW.h"

namespace {

bool kitVersionAbove12()
{
    uint32_t version = qorGetDDKVersion();
    uint32_t major = version >> 16, minor = version & 0xFFFF;
    return major > 1 || (major == 1 && minor > 2);
}

// This screen takes the display from the record that holds it, if any.
void takeDisplay(ScreenPtr pScreen, ddxScreenInfoPtr info)
{
    if (ddxScreenInstance) {
        ddxScreenInstance->ownershipHook(nullptr, 0, ddxScreenInstance->hookData);
        ddxScreenInstance->flags &= ~DDX_FLAG_OWNS_DISPLAY;
        ddxScreenInstance = info;
    }
    info->ownershipHook(pScreen, 1, info->hookData);
    info->flags |= DDX_FLAG_OWNS_DISPLAY;
}

} // namespace

ddxScreenInfoPtr nvInfoOf(ScreenPtr pScreen)
{
    return static_cast<ddxScreenInfoPtr>(pScreen->devPrivates[ddxScreenIndex]);
}

NvHwRec *nvHwOf(ScreenPtr pScreen)
{
    return static_cast<NvHwRec *>(nvInfoOf(pScreen)->hwRec);
}

Bool QVTXnvidiaInit(int scrnNum, ScreenPtr pScreen, int argc, char **argv)
{
    ddxGetServerHome();
    if (scrnNum < 0 || scrnNum >= MAXSCREENS || !pScreen) return 0;
    if (ddxGeneration != serverGeneration) {
        if ((ddxScreenIndex = AllocateScreenPrivateIndex()) < 0) ErrorF("Cannot allocate ddxScreenPrivateIndex\n");
        if ((qorScreenIndex = AllocateScreenPrivateIndex()) < 0) ErrorF("Cannot allocate qorScreenPrivateIndex\n");
        ddxGeneration = serverGeneration;
    }
    if (serverGeneration == 1 && !(XcfgGraphics(scrnNum) && ddxSetup(scrnNum, nvidiaProbe))) return 0;
    // Without its private slots the screen cannot be set up.
    if (ddxScreenIndex < 0 || qorScreenIndex < 0) return 0;

    ddxScreenInfoPtr info = ddxInfo[scrnNum];
    // The probe runs in the first generation only; a screen it never claimed has no board.
    if (!info->hwRec) return 0;
    pScreen->devPrivates[ddxScreenIndex] = info;
    takeDisplay(pScreen, info);

    auto *server = static_cast<qorScreenRec *>(Xcalloc(sizeof(qorScreenRec)));
    if (!server) {
        ErrorF("Cannot allocate qorScreenRec\n");
        return 0;
    }
    if (kitVersionAbove12()) {
        server->releaseDisplay = ddxReleaseDisplay;
        server->acquireDisplay = ddxAcquireDisplay;
    }
    pScreen->devPrivates[qorScreenIndex] = server;

    for (const uint8_t *format = ddxPixmapFormats[0]; format[0]; format += 3) qorSetPixmapFormat(format);

    Bool result = info->screenInit(scrnNum, pScreen, argc, argv);
    pgcCreateScreenResources(pScreen);
    if (!noBanner) qorInitBanner(pScreen);
    return result;
}

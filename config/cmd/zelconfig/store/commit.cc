/*
 * Stores the mapping records and then brings the running keyboard in line with them; a failed
 * commit leaves the running system untouched.
 */
#include "commit.h"

#include "except.h"
#include "records.h"
#include "vlconfig_store.h"
#include "win_ops.h"

int UpdateConf(void)
{
    SaveConfiguration(attrMapping, attrMapCount);
    return CommitConfigFile();
}

void Reconfigure(void)
{
    // With too few records model stays null: the firmware type is skipped, but the mapping is
    // still reloaded.
    const char *model = attrMapCount > REC_KEYBOARD
                            ? GetAttributeValue(&attrMapping[devAttrs[CAT_KEYBOARD]], 1, "KbdModel")
                            : nullptr;
    dvc_set_notice_handler(ui_notice);
    if (model)
        SetFirmwareKbdType(model);
    SetKeyboardMapping();
}

int DvcCommit(void)
{
    int status = UpdateConf();
    // The running system takes the keyboard choice only once it is stored.
    if (status == 0)
        Reconfigure();
    return status;
}

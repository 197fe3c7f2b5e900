// The system identification file and the device-description syntax: any
// answer file converts into a description line, whose descriptions apply to
// a configuration through the stand-in module, and the
// configuration builds descriptions and dump entries again.
#include "devdesc.h"
#include "fuzz_target.h"
#include "module_stand_in.h"
#include "silent.h"
#include "dump.h"
#include "sysidcfg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ResetKeywordFlags();
    int accepted = -1;
    std::string text = ConvertSysidText(fuzz::as_text(data, size), accepted);
    fuzz::check(accepted >= 0 && accepted <= 3, "at most one display, pointer and monitor entry are taken");
    fuzz::check(text.rfind(std::string(SYSID_CLIENT) + ":", 0) == 0, "the converted text is the answer client's line");

    bound::CDModuleGetManufModel = fuzz::stand_in_manuf_model;
    ApplyClientDescriptions(text, SYSID_CLIENT);
    for (int category = 0; category < NUM_CATEGORIES; ++category)
        BuildSysidString(BuildString(category));
    // The program keeps its configuration until it ends; a campaign of
    // millions of inputs cannot.
    for (int t = 0; t < attrMapCount; ++t)
        FreeMappingRec(&attrMapping[t]);
    std::free(attrMapping);
    attrMapping = nullptr;
    return 0;
}

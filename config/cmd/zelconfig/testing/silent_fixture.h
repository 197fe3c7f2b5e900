// Test fixture of the device descriptions, the silent fill and the
// boot-parameters database: a temporary root (ZELCONFIG_ROOT while it
// lives), cleared working sets and keyword flags, a configuration of five
// instances to start from, and a stand-in for devcatalog's
// CDModuleGetManufModel that names the manufacturer and model of every
// instance carrying a database file ("<file> maker", "<file> model"), the
// board's names going to the screen instance.
#pragma once

#include "devdesc.h"
#include "fresh_configuration.h"
#include "reconcile_fixture.h"
#include "records.h"
#include "run_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace silentfixture {

using Pairs = std::vector<std::pair<std::string, std::string>>;

inline Pairs pairs_of(const ConfigInstance &inst)
{
    Pairs out;
    for (int i = 0; i < inst.count; ++i)
        out.emplace_back(inst.attrs[i].name, inst.attrs[i].value);
    return out;
}

inline Pairs pairs_of(const DeviceRecord &record)
{
    Pairs out;
    for (int i = 0; i < record.count; ++i)
        out.emplace_back(record.attrs[i].name, record.attrs[i].value);
    return out;
}

inline void set_instance(int type, const Pairs &pairs)
{
    ConfigInstance &inst = attrMapping[type];
    inst.className = strdup(classDevNames[type]);
    inst.attrs = static_cast<AttrPair *>(std::calloc(pairs.size() + 1, sizeof(AttrPair)));
    for (size_t i = 0; i < pairs.size(); ++i)
        inst.attrs[i] = {strdup(pairs[i].first.c_str()), strdup(pairs[i].second.c_str())};
    inst.count = static_cast<int32_t>(pairs.size());
}

// The stand-in's calls, and whether it fails.
struct ManufModelCalls {
    int calls = 0;
    bool fail = false;
};
inline ManufModelCalls manufModel;

inline int32_t fake_manuf_model(ConfigInstance *instances, ConfigInstance **copies, int32_t count)
{
    ++manufModel.calls;
    if (manufModel.fail)
        return 0;
    *copies = static_cast<ConfigInstance *>(std::calloc(count, sizeof(ConfigInstance)));
    for (int32_t i = 0; i < count; ++i) {
        CopyMappingRec(&(*copies)[i], &instances[i]);
        int type = -1;
        for (int t = 0; t < 4; ++t)
            if (instances[i].className && std::strcmp(instances[i].className, classDevNames[t]) == 0)
                type = t;
        if (type < 0)
            continue;
        // As devcatalog does, the screen takes the board that any instance
        // names; the others their own file.
        int category = attrDevs[type];
        const char *file = category == CAT_DISPLAY ? GetAttributeValue(instances, count, "board")
                                                   : GetAttributeValue(&instances[i], 1, extraAttrDev[category]);
        if (!file)
            continue;
        std::string prefix = dnsNames[category];
        SetAttributeValue(&(*copies)[i], 1, (prefix + "Manufacturer").c_str(), (std::string(file) + " maker").c_str());
        SetAttributeValue(&(*copies)[i], 1, (prefix + "Model").c_str(), (std::string(file) + " model").c_str());
    }
    return 1;
}

class SilentTest : public testing::Test {
protected:
    SilentTest()
    {
        zelfixture::ConfigRoot::reset();
        ResetKeywordFlags();
        force_prompt = 0;
        silent_output = 1;
        manufModel = {};
        // No database lists: a case sees only the devices it applies.
        fresh_configuration(fake_manuf_model);
    }
    ~SilentTest() override
    {
        bound::CDModuleGetManufModel = nullptr;
        force_prompt = 0;
        silent_output = 1;
    }

    // A program at a fixed path below the root: a shell script.
    void install_script(const std::string &fixed, const std::string &body) const
    {
        root.write(fixed, "#!/bin/sh\n" + body);
        chmod(root.path(fixed).c_str(), 0755);
    }

    static std::string host()
    {
        char name[257] = {};
        gethostname(name, 256);
        return name;
    }

    zelfixture::KeptUntilExit kept;
    zelfixture::ConfigRoot root;
};

} // namespace silentfixture

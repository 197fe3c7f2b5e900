// A probe module for the tests: it reports the records that the test wrote
// into "/probe-fixture" below ZELCONFIG_ROOT, one record per line:
//
//     CATEGORY <tab> NAME <tab> DEVICE <tab> ATTR=VALUE <tab> ATTR=VALUE ...
//
// ("-" for a null name or device). Without the file, or with a line
// "not-ready", ProbeInit reports that the probe is not ready. Never installed.
#include "dvc.h"
#include "zel_root.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *const kFixture = "/probe-fixture";

char *heap(const std::string &text)
{
    return strdup(text.c_str());
}

std::vector<std::string> fields(const std::string &line)
{
    std::vector<std::string> out;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t'))
        out.push_back(field);
    return out;
}

std::vector<std::string> fixture_lines()
{
    std::vector<std::string> lines;
    std::ifstream in(zel::root_path(kFixture));
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

DeviceRecord make_record(const std::vector<std::string> &f)
{
    DeviceRecord record{};
    record.category = std::atoi(f[0].c_str());
    record.name = f.size() > 1 && f[1] != "-" ? heap(f[1]) : nullptr;
    record.device = f.size() > 2 && f[2] != "-" ? heap(f[2]) : nullptr;
    int32_t count = f.size() > 3 ? static_cast<int32_t>(f.size() - 3) : 0;
    record.attrs = static_cast<AttrPair *>(calloc(count > 0 ? count : 1, sizeof(AttrPair)));
    for (int32_t i = 0; i < count; ++i) {
        const std::string &pair = f[i + 3];
        size_t equals = pair.find('=');
        record.attrs[i].name = heap(pair.substr(0, equals));
        record.attrs[i].value = heap(equals == std::string::npos ? "" : pair.substr(equals + 1));
    }
    record.count = count;
    return record;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) unsigned char ProbeInit(char **)
{
    std::vector<std::string> lines = fixture_lines();
    if (lines.empty())
        return 0;
    for (const std::string &line : lines)
        if (line == "not-ready")
            return 0;
    return 1;
}

__attribute__((visibility("default"))) int32_t Probe(DeviceRecord **devices)
{
    std::vector<DeviceRecord> records;
    for (const std::string &line : fixture_lines())
        records.push_back(make_record(fields(line)));
    *devices = static_cast<DeviceRecord *>(calloc(records.empty() ? 1 : records.size(), sizeof(DeviceRecord)));
    std::copy(records.begin(), records.end(), *devices);
    return static_cast<int32_t>(records.size());
}

__attribute__((visibility("default"))) void ProbeFinish(DeviceRecord *devices, int32_t count)
{
    for (int32_t i = 0; devices && i < count; ++i) {
        for (int32_t p = 0; p < devices[i].count; ++p) {
            free(devices[i].attrs[p].name);
            free(devices[i].attrs[p].value);
        }
        free(devices[i].attrs);
        free(devices[i].name);
        free(devices[i].device);
    }
    free(devices);
}

__attribute__((visibility("default"))) int32_t ProbeMonitor(DeviceRecord *, DeviceRecord *, int32_t)
{
    return 0;
}

} // extern "C"

// The probe module's entry points, bound by name by zelconfig: ProbeInit
// says whether the probe can run, Probe reports one record per device
// category, ProbeMonitor regenerates the monitor description from the EDID,
// ProbeFinish releases a result. Nothing else is exported.
#include "catalog.h"
#include "dvc.h"
#include "paths.h"
#include "probe.h"
#include "records.h"
#include "zel_root.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#define DEVPROBER_EXPORT extern "C" __attribute__((visibility("default")))

using namespace devprober;

namespace {

bool readable_directory(const char *fixed, std::string &error)
{
    std::string path = zel::root_path(fixed);
    if (access(path.c_str(), R_OK | X_OK) == 0)
        return true;
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
}

} // namespace

// The checks stop at the first failure, so the message names that one alone. `*message` stays
// untouched on success; on failure the caller owns the string and frees it.
DEVPROBER_EXPORT unsigned char ProbeInit(char **message)
{
    std::string error;
    bool ready = readable_directory(paths::kSys, error) && readable_directory(paths::kDevdata, error) &&
                 catalog_available(error);
    if (!ready && message)
        *message = strdup(error.c_str());
    return ready;
}

DEVPROBER_EXPORT int32_t Probe(DeviceRecord **devices)
{
    if (!devices)
        return 0;
    std::string monitor_error;
    // A braced list is evaluated left to right, so the display is probed first and the monitor
    // last.
    const ProbedDevice found[NUM_CATEGORIES] = {probe_display(), probe_pointer(), probe_keyboard(),
                                                probe_monitor_device(monitor_error)};
    auto *records = static_cast<DeviceRecord *>(calloc(NUM_CATEGORIES, sizeof(DeviceRecord)));
    if (!records)
        return 0;
    for (int i = 0; i < NUM_CATEGORIES; ++i) {
        if (!make_record(found[i], records[i])) {
            // Releases the records finished before the failing one, and the array: a failure at i
            // = 2 releases records 0 and 1. `*devices` is not set.
            ProbeFinish(records, i);
            return 0;
        }
    }
    *devices = records;
    return NUM_CATEGORIES;
}

// Frees the array as well as what its records hold, so `devices` must be a heap block of its own;
// null is accepted.
DEVPROBER_EXPORT void ProbeFinish(DeviceRecord *devices, int32_t count)
{
    for (int32_t i = 0; devices && i < count; ++i)
        release_record(devices[i]);
    free(devices);
}

// Fills `*out` even when no description was generated, so the caller has a record to release after
// -1 too.
DEVPROBER_EXPORT int32_t ProbeMonitor(DeviceRecord *, DeviceRecord *out, int32_t)
{
    std::string error;
    ProbedDevice monitor = probe_monitor_device(error);
    if (out && !make_record(monitor, *out))
        return -1;
    return monitor.file == paths::kGeneratedMonitor ? 0 : -1;
}

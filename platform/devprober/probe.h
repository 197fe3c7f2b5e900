// One probe per device category: what the machine has, named as the device
// database names it. Everything is read below the root.
#pragma once

#include "records.h"

#include <string>

namespace devprober {

ProbedDevice probe_display();
ProbedDevice probe_pointer();
ProbedDevice probe_keyboard();

// Also rewrites the generated monitor description; `error` tells why the
// monitor stayed "Unknown".
ProbedDevice probe_monitor_device(std::string &error);

} // namespace devprober

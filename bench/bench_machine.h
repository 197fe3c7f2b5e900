// Pieces the end-to-end benchmarks share: a sandbox machine for the probe
// and a stored configuration of it, the keys they press, and the median of
// timed runs.
#pragma once

#include "zel_test_support.h"

#include <string>
#include <vector>

namespace bench {

inline constexpr const char *kF2 = "\x1bOQ"; // xterm's function keys
inline constexpr const char *kF5 = "\x1b[15~";
inline constexpr const char *kDown = "\x1bOB";

// A GeForce2 MX workstation with a PS/2 wheel mouse and a US keyboard for
// the probe, and a stored configuration that names its devices but carries
// no checksums of this hardware and no test mark.
void install_workstation(const zeltest::Sandbox &box);

// The stored configuration made current and tested: the boot check's
// "Bypass & Suppress" stores the probed checksums, then the test mark is
// set as a test by the user sets it. False when the boot check did not
// behave so.
bool mark_configuration_tested(const zeltest::Sandbox &box);

// The median of `values` (which it sorts).
double median(std::vector<double> &values);

} // namespace bench

// Test helper: a private root directory (an empty zeltest::Sandbox) that
// ZELCONFIG_ROOT points at while the object lives; files are written by
// their fixed paths.
#pragma once

#include "zel_test_support.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace devprober::test {

class TempRoot : public zeltest::Sandbox {
public:
    TempRoot() : Sandbox(false) { setenv("ZELCONFIG_ROOT", root().c_str(), 1); }
    ~TempRoot() { unsetenv("ZELCONFIG_ROOT"); }
};

inline std::string as_text(const std::vector<uint8_t> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace devprober::test

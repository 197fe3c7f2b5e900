// The hardware checksums of the probe records: a stable digest of the data
// that identifies a device, so that zelconfig notices when it changed.
#pragma once

#include <string>
#include <string_view>

namespace devprober {

// 32-bit FNV-1a of `identity` as eight lower-case hexadecimal digits.
std::string hardware_checksum(std::string_view identity);

} // namespace devprober

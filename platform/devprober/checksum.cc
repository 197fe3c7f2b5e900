/*
 * Hashes byte by byte in wrapping 32-bit arithmetic; an empty identity yields the start value,
 * "811c9dc5".
 */
#include "checksum.h"

#include <cstdint>
#include <cstdio>

namespace devprober {

std::string hardware_checksum(std::string_view identity)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : identity) {
        hash ^= c;
        hash *= 16777619u;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

} // namespace devprober

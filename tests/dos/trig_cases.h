// Arguments for the sine and cosine check of the DOS run time, shared by the
// probe program (DOS build) and the test (native), as IEEE bit patterns.
#pragma once

#include <cstdint>

inline constexpr uint64_t trigArguments[] = {
    0x0000000000000000,  // 0
    0x8000000000000000,  // -0
    0x3fa999999999999a,  // 0.05
    0xbff0000000000000,  // -1
    0x3ff921fb54442d18,  // pi / 2
    0x400921fb54442d18,  // pi
    0x40f86a0000000000,  // 100000
    0x43e0000000000000,  // 2^63, beyond fsin's range on a 387
    0xc450000000000000,  // -2^70
    0x7ff0000000000000,  // +infinity
    0xfff0000000000000,  // -infinity
    0x7ff8000000000000,  // NaN
};

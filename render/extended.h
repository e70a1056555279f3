// Extended: the 80-bit extended precision of the renderer's and the driver's
// steps (64-bit significand, 15-bit exponent, rounding to nearest, ties to
// even), chosen when the program is compiled.
//
// Where long double is the x87's own format (x86 and x86-64, the DOS build
// included) it is long double, worked out by the x87. Elsewhere (and with
// ZOL_SOFT_EXTENDED defined, which the CMake option of that name sets for
// the native build) it is SoftExtended, the same format and rounding in
// integer arithmetic, which gives the x87's bits for every operation the
// program does with it. ZOL_X87_EXTENDED tells code that talks to the x87
// itself (its control word, its integer store) which one it has.
#pragma once

#include <limits>

#if !defined(ZOL_SOFT_EXTENDED) && (defined(__i386__) || defined(__x86_64__)) && __LDBL_MANT_DIG__ == 64
#define ZOL_X87_EXTENDED 1
using Extended = long double;
#else
#define ZOL_X87_EXTENDED 0
#include "render/soft_extended.h"
using Extended = SoftExtended;
#endif

static_assert(std::numeric_limits<Extended>::digits == 64, "Extended is not the x87's extended precision");

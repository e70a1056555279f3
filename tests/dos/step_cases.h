// Arguments for the conversion check of the DOS build in DOSBox, shared by
// the probe program (DOS build) and the test (native): texts closer to a
// point halfway between two floats than half a double's step there, and
// such points themselves. DOSBox's FPU computes in double precision only.
#pragma once

inline constexpr const char* stepTexts[] = {
    "0.29999999701976776",          // just below halfway: 0.29999998
    "0.29999999701976776124",       // just above: 0.30000001
    "0.29999999701976776123046875", // halfway: the even one, 0.30000001
    "0.299999967217445374",         // just above halfway: 0.29999998
    "7.0064923216240854e-46",       // just above 2^-150: the smallest float
    "7.0064923216240853e-46",       // just below: 0
    "-7.0064923216240854e-46",
    "1.0000000596046448",           // just above halfway above 1
    "340282356779733661637539395458142568447",  // just below halfway to 2^128
    "340282356779733661637539395458142568448",  // halfway: infinity
    "0.05",
};

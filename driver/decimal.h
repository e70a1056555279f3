// Decimal text to floating point, our own so that both builds convert alike
// (the DOS build has no C library).
#pragma once

// Reads a decimal number from the start of text: white space, an optional
// sign, digits with at most one point, an optional exponent. Right after an
// explicit sign "INF" gives an infinity and "NAN" a not-a-number. Anything
// else, and a null pointer, gives 0. The result is the double nearest to the
// decimal value (ties to even), subnormals and overflow included.
double decimalToDouble(const char* text);

// The same number rounded once, directly, to single precision (nearest,
// ties to even); values beyond the single-precision range become
// infinities of their sign.
float decimalToFloat(const char* text);

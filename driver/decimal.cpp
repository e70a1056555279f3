// Exact decimal-to-binary conversion with a small fixed-size big integer.
//
// The value is D x 10^k, D the significant digits read as an integer, and
// 10^k = 5^k x 2^k. The big integer X = D x 5^k x 2^s (k >= 0) or
// floor(D x 2^s / 5^-k) (k < 0), with s chosen so that X has enough bits,
// then equals the value times a known power of two. Its top bits, 64 for a
// double and 32 for a float, with their lowest bit set for "something left
// over" (bits of X below them, a remainder of the division, a non-zero digit
// dropped beyond the kept ones), decide the rounding exactly: the lowest bit
// lies below the rounding bit of either type, subnormal results included.
// The last step is the FPU's (or, without an x87, the software type's of
// render/extended.h): those bits convert to Extended exactly, the scaling
// by the power of two is exact in its range, and the conversion to the
// result's type then rounds once, to nearest, ties to even, into the
// subnormal range or to infinity as the value needs. A float is rounded
// from the decimal value directly, never by way of a double: the two differ
// for values within about 2^-54 of a halfway point between two floats.
//
// This takes the FPU's rounding to nearest, which it has from start-up on.
// An FPU that works in double precision only, such as DOSBox's, holds the
// 32 bits of a float exactly, so the float is the same there; the 64 bits of
// a double it rounds to 53 while they are put together: the same single
// rounding for every result but a subnormal one.
//
// The limbs are 16-bit, so that only 32-bit products and quotients are
// needed: the DOS build has neither a C library nor a 64-bit division
// routine. All state is static.
#include "driver/decimal.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "render/extended.h"

namespace {

// A halfway point between two doubles has at most 767 significant digits, so
// keeping 800 and remembering whether any non-zero digit was dropped after
// them decides every rounding exactly.
constexpr int32_t maxKeptDigits = 800;

// Bounds on the decimal exponent E of 0.ddd x 10^E outside which the result
// is known without arithmetic: 10^310 is above the largest double, 10^-324 is
// below half the smallest subnormal.
constexpr int32_t largestExponent = 310;
constexpr int32_t smallestExponent = -323;

// Counters stop growing here; any value this large is far outside the bounds
// above, and the sum of two of them still fits in 32 bits.
constexpr int32_t counterLimit = 1000000000;

// The largest X: 800 digits (2658 bits), or the 2672 bits wanted for a
// division by 5^1123 (which is below 2^2608): 167 limbs.
constexpr int32_t maxLimbs = 176;

// X, least significant limb first; size limbs in use, the top one non-zero.
uint16_t limb[maxLimbs];
int32_t size;

// X := X * factor + addend. The sum fits 32 bits: (2^16 - 1)^2 + 2^16 - 1.
void multiplyAdd(uint16_t factor, uint16_t addend) {
    uint32_t carry = addend;
    for (int32_t i = 0; i < size; ++i) {
        carry += uint32_t{limb[i]} * factor;
        limb[i] = static_cast<uint16_t>(carry);
        carry >>= 16;
    }
    if (carry != 0 && size < maxLimbs) {
        limb[size++] = static_cast<uint16_t>(carry);
    }
}

// X := floor(X / divisor); true when the remainder is not zero.
bool divide(uint16_t divisor) {
    uint32_t rest = 0;
    for (int32_t i = size - 1; i >= 0; --i) {
        rest = rest << 16 | limb[i];
        limb[i] = static_cast<uint16_t>(rest / divisor);
        rest %= divisor;
    }
    while (size > 0 && limb[size - 1] == 0) {
        --size;
    }
    return rest != 0;
}

// Leading zero bits of the top limb; X is not zero.
int32_t topZeros() { return std::countl_zero(limb[size - 1]); }

// X := X * 2^bits, 15 bits at a time.
void shiftLeft(int32_t bits) {
    for (; bits > 0; bits -= 15) {
        multiplyAdd(static_cast<uint16_t>(1u << (bits < 15 ? bits : 15)), 0);
    }
}

// 5^n for n up to 6, and 5^6 for larger n: the largest power of five that
// fits 16 bits.
uint16_t fivePower(int32_t n) {
    uint16_t power = 1;
    for (int32_t i = 0; i < n && i < 6; ++i) {
        power = static_cast<uint16_t>(power * 5);
    }
    return power;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int32_t saturatingStep(int32_t counter, int32_t step) {
    if (counter >= counterLimit || counter <= -counterLimit) {
        return counter;
    }
    return counter + step;
}

// D x 10^exponent (plus a little more when sticky), D in X (non-zero), as
// the top keptLimbs limbs of X, their lowest bit standing for all that is
// dropped, times a power of two: exact in Extended, rounded by the caller.
Extended scaled(int32_t exponent, bool sticky, int32_t keptLimbs) {
    int32_t twos = exponent;  // the value is X x 2^twos
    int32_t wantedBits = keptLimbs * 16;
    for (int32_t n = exponent; n > 0; n -= 6) {
        multiplyAdd(fivePower(n), 0);
    }
    if (exponent < 0) {
        wantedBits += -exponent * 2322 / 1000 + 1;  // 5^-k has fewer bits: log2(5) < 2.322
    }
    const int32_t shift = wantedBits - (size * 16 - topZeros());
    if (shift > 0) {
        shiftLeft(shift);
        twos -= shift;
    }
    for (int32_t n = -exponent; n > 0; n -= 6) {
        if (divide(fivePower(n))) {
            sticky = true;
        }
    }
    // Top bit of the top limb set: the top limbs are the top bits.
    const int32_t zeros = topZeros();
    shiftLeft(zeros);
    const int32_t lowest = size - keptLimbs;
    twos -= zeros - 16 * lowest;
    for (int32_t i = 0; i < lowest; ++i) {
        if (limb[i] != 0) {
            sticky = true;
        }
    }
    // The lowest kept bit stands for all that is dropped: it lies below the
    // rounding bit, and the kept bits fit Extended exactly (and a
    // double, for the 32 of a float).
    if (sticky) {
        limb[lowest] |= 1;
    }
    Extended value = 0;
    for (int32_t i = size - 1; i >= lowest; --i) {
        value = value * 65536 + limb[i];
    }
    for (; twos > 0; --twos) {
        value *= 2;
    }
    for (; twos < 0; ++twos) {
        value /= 2;
    }
    return value;
}

// Reads the number after the sign; its magnitude with keptLimbs limbs (see
// scaled), or a negative value when there is no number.
Extended readMagnitude(const char* p, int32_t keptLimbs) {
    // Significant digits go into X; pointPosition says where the point
    // stands: the value is 0.ddd x 10^pointPosition.
    size = 0;
    bool anyDigit = false;
    bool seenPoint = false;
    bool sticky = false;
    int32_t keptDigits = 0;
    int32_t pointPosition = 0;
    // Kept digits are gathered four at a time (10^4 fits a 16-bit factor).
    uint16_t chunk = 0;
    uint16_t chunkScale = 1;
    for (;; ++p) {
        if (*p == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (!isDigit(*p)) {
            break;
        }
        anyDigit = true;
        const auto digit = static_cast<uint16_t>(*p - '0');
        // A significant digit before the point moves the point one place
        // on, a leading zero after it one place back; leading zeros before
        // it and digits after it leave it.
        const bool leadingZero = keptDigits == 0 && digit == 0;
        if (seenPoint == leadingZero) {
            pointPosition = saturatingStep(pointPosition, leadingZero ? -1 : 1);
        }
        if (leadingZero) {
            continue;
        }
        if (keptDigits < maxKeptDigits) {
            ++keptDigits;
            chunk = static_cast<uint16_t>(chunk * 10 + digit);
            chunkScale = static_cast<uint16_t>(chunkScale * 10);
            if (chunkScale == 10000) {
                multiplyAdd(chunkScale, chunk);
                chunk = 0;
                chunkScale = 1;
            }
        } else if (digit != 0) {
            sticky = true;
        }
    }
    multiplyAdd(chunkScale, chunk);  // the digits left over, if any
    if (!anyDigit) {
        return -1;
    }

    int32_t exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (*q == '+' || *q == '-') {
            negativeExponent = *q == '-';
            ++q;
        }
        for (; isDigit(*q); ++q) {
            if (exponent < counterLimit / 10) {
                exponent = exponent * 10 + (*q - '0');
            }
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }

    const int32_t decimalExponent = pointPosition + exponent;
    if (keptDigits == 0 || decimalExponent < smallestExponent) {
        return 0;
    }
    if (decimalExponent > largestExponent) {
        return std::numeric_limits<Extended>::infinity();
    }
    return scaled(decimalExponent - keptDigits, sticky, keptLimbs);
}

// The number at the start of text, with keptLimbs limbs (see scaled).
Extended readNumber(const char* text, int32_t keptLimbs) {
    if (text == nullptr) {
        return 0;
    }
    const char* p = text;
    while (isSpace(*p)) {
        ++p;
    }
    const bool negative = *p == '-';
    const bool explicitSign = negative || *p == '+';
    if (explicitSign) {
        ++p;
    }
    Extended magnitude = 0;
    if (explicitSign && p[0] == 'I' && p[1] == 'N' && p[2] == 'F') {
        magnitude = std::numeric_limits<Extended>::infinity();
    } else if (explicitSign && p[0] == 'N' && p[1] == 'A' && p[2] == 'N') {
        magnitude = std::numeric_limits<Extended>::quiet_NaN();
    } else {
        magnitude = readMagnitude(p, keptLimbs);
        if (magnitude < 0) {
            return 0;  // not a number
        }
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace

// Rounded through memory: on the x87 the unrounded value could otherwise
// stay in a register and reach the caller.
double decimalToDouble(const char* text) {
    volatile double rounded = static_cast<double>(readNumber(text, 4));
    return rounded;
}

float decimalToFloat(const char* text) {
    const Extended value = readNumber(text, 2);
    // Halfway between the largest float and 2^128: from here on the nearest
    // float would need a larger exponent, so the result is infinite.
    constexpr Extended overflowBound = 0x1.ffffffp127;
    if (value >= overflowBound) {
        return std::numeric_limits<float>::infinity();
    }
    if (value <= -overflowBound) {
        return -std::numeric_limits<float>::infinity();
    }
    volatile float rounded = static_cast<float>(value);
    return rounded;
}

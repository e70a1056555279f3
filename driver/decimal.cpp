// Exact decimal-to-binary conversion with a small fixed-size big integer.
//
// The value is D x 10^k, D the significant digits read as an integer. Both
// D x 10^k (k >= 0) and D / 10^-k (k < 0) are worked out as a quotient N / M of
// big integers scaled by a power of two so that the quotient has 63 or 64
// bits; that quotient, the remainder's "something left over" bit and the
// digits dropped beyond the kept ones are enough to round exactly.
//
// Only 32-bit divisions by constants, 64-bit multiplies, adds and shifts are
// used, and all state is static: the DOS build has neither a C library nor a
// 64-bit division routine.
#include "driver/decimal.h"

#include <bit>
#include <cstdint>
#include <limits>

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

// 10^1123 needs 3731 bits, and the scaled numerator 63 more: 119 limbs.
constexpr int32_t maxLimbs = 128;

struct BigNumber {
    uint32_t limb[maxLimbs];  // least significant first
    int32_t size;             // limbs in use; the top one is non-zero
};

BigNumber numerator;
BigNumber denominator;

constexpr uint32_t powersOfTen[10] = {1,      10,      100,      1000,      10000,
                                      100000, 1000000, 10000000, 100000000, 1000000000};

void setSmall(BigNumber& number, uint32_t value) {
    number.limb[0] = value;
    number.size = value != 0 ? 1 : 0;
}

// number := number * factor + addend
void multiplyAdd(BigNumber& number, uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (int32_t i = 0; i < number.size; ++i) {
        const uint64_t product = uint64_t{number.limb[i]} * factor + carry;
        number.limb[i] = static_cast<uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0 && number.size < maxLimbs) {
        number.limb[number.size] = static_cast<uint32_t>(carry);
        ++number.size;
    }
}

void multiplyPowerOfTen(BigNumber& number, int32_t exponent) {
    for (; exponent >= 9; exponent -= 9) {
        multiplyAdd(number, powersOfTen[9], 0);
    }
    if (exponent > 0) {
        multiplyAdd(number, powersOfTen[exponent], 0);
    }
}

int32_t bitLength(const BigNumber& number) {
    if (number.size == 0) {
        return 0;
    }
    return number.size * 32 - std::countl_zero(number.limb[number.size - 1]);
}

void trim(BigNumber& number) {
    while (number.size > 0 && number.limb[number.size - 1] == 0) {
        --number.size;
    }
}

void shiftLeft(BigNumber& number, int32_t bits) {
    const int32_t words = bits >> 5;
    const int32_t rest = bits & 31;
    int32_t newSize = number.size + words + 1;
    if (newSize > maxLimbs) {
        newSize = maxLimbs;  // never reached within the exponent bounds
    }
    for (int32_t i = newSize - 1; i >= 0; --i) {
        const int32_t source = i - words;
        uint32_t value = 0;
        if (source >= 0 && source < number.size) {
            value = number.limb[source] << rest;
        }
        if (rest != 0 && source >= 1 && source - 1 < number.size) {
            value |= number.limb[source - 1] >> (32 - rest);
        }
        number.limb[i] = value;
    }
    number.size = newSize;
    trim(number);
}

void shiftRightOne(BigNumber& number) {
    for (int32_t i = 0; i < number.size; ++i) {
        uint32_t value = number.limb[i] >> 1;
        if (i + 1 < number.size) {
            value |= number.limb[i + 1] << 31;
        }
        number.limb[i] = value;
    }
    trim(number);
}

bool notLess(const BigNumber& a, const BigNumber& b) {
    if (a.size != b.size) {
        return a.size > b.size;
    }
    for (int32_t i = a.size - 1; i >= 0; --i) {
        if (a.limb[i] != b.limb[i]) {
            return a.limb[i] > b.limb[i];
        }
    }
    return true;
}

// a := a - b, with a >= b
void subtract(BigNumber& a, const BigNumber& b) {
    uint32_t borrow = 0;
    for (int32_t i = 0; i < a.size; ++i) {
        const uint32_t subtrahend = i < b.size ? b.limb[i] : 0;
        const uint64_t difference = uint64_t{a.limb[i]} - subtrahend - borrow;
        a.limb[i] = static_cast<uint32_t>(difference);
        borrow = static_cast<uint32_t>(difference >> 63);
    }
    trim(a);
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

double fromBits(bool negative, uint64_t bits) {
    if (negative) {
        bits |= uint64_t{1} << 63;
    }
    return std::bit_cast<double>(bits);
}

constexpr uint64_t infinityBits = uint64_t{0x7FF} << 52;
constexpr uint64_t quietNanBits = uint64_t{0xFFF} << 51;

// Rounds quotient x 2^binaryExponent, plus a little more when sticky, to the
// nearest double. quotient has its top bit (63) set.
uint64_t roundToDouble(uint64_t quotient, int32_t binaryExponent, bool sticky) {
    const int32_t leading = binaryExponent + 63;  // exponent of the top bit
    if (leading > 1023) {
        return infinityBits;
    }
    int32_t shift = 11;  // 64 bits down to 53
    if (leading < -1022) {
        shift += -1022 - leading;  // subnormal: fewer bits are kept
    }
    if (shift > 64) {
        return 0;  // below half the smallest subnormal
    }
    uint64_t mantissa = 0;
    uint64_t rest = quotient;
    if (shift < 64) {
        mantissa = quotient >> shift;
        rest = quotient & ((uint64_t{1} << shift) - 1);
    }
    const uint64_t half = uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (sticky || (mantissa & 1) != 0))) {
        ++mantissa;  // a carry into bit 53 (or 52 of a subnormal) moves the exponent up
    }
    if (leading < -1022) {
        return mantissa;
    }
    return (static_cast<uint64_t>(leading + 1022) << 52) + mantissa;
}

// The double nearest to D x 10^exponent, D in numerator (non-zero).
uint64_t scaledToDouble(int32_t exponent, bool sticky) {
    setSmall(denominator, 1);
    if (exponent >= 0) {
        multiplyPowerOfTen(numerator, exponent);
    } else {
        multiplyPowerOfTen(denominator, -exponent);
    }
    // Scale so that the quotient has 63 or 64 bits.
    int32_t binaryExponent = 0;
    const int32_t gap = bitLength(numerator) - bitLength(denominator);
    if (gap < 63) {
        shiftLeft(numerator, 63 - gap);
        binaryExponent = gap - 63;
    } else {
        shiftLeft(denominator, gap - 63);
        binaryExponent = gap - 63;
    }
    // Shift-and-subtract division: 64 quotient bits.
    shiftLeft(denominator, 63);
    uint64_t quotient = 0;
    for (int32_t bit = 0; bit < 64; ++bit) {
        quotient <<= 1;
        if (notLess(numerator, denominator)) {
            subtract(numerator, denominator);
            quotient |= 1;
        }
        shiftRightOne(denominator);
    }
    if (numerator.size != 0) {
        sticky = true;
    }
    if ((quotient >> 63) == 0) {
        quotient <<= 1;
        --binaryExponent;
    }
    return roundToDouble(quotient, binaryExponent, sticky);
}

}  // namespace

double decimalToDouble(const char* text) {
    if (text == nullptr) {
        return 0.0;
    }
    const char* p = text;
    while (isSpace(*p)) {
        ++p;
    }
    bool negative = false;
    bool explicitSign = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        explicitSign = true;
        ++p;
    }
    if (explicitSign) {
        if (p[0] == 'I' && p[1] == 'N' && p[2] == 'F') {
            return fromBits(negative, infinityBits);
        }
        if (p[0] == 'N' && p[1] == 'A' && p[2] == 'N') {
            return fromBits(negative, quietNanBits);
        }
    }

    // Significant digits go into numerator; pointPosition says where the
    // point stands: the value is 0.ddd x 10^pointPosition.
    setSmall(numerator, 0);
    bool anyDigit = false;
    bool seenPoint = false;
    bool sticky = false;
    int32_t keptDigits = 0;
    int32_t pointPosition = 0;
    uint32_t chunk = 0;
    int32_t chunkDigits = 0;
    for (;; ++p) {
        if (*p == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (!isDigit(*p)) {
            break;
        }
        anyDigit = true;
        const uint32_t digit = static_cast<uint32_t>(*p - '0');
        if (keptDigits == 0 && digit == 0) {
            if (seenPoint) {
                pointPosition = saturatingStep(pointPosition, -1);  // leading zero after the point
            }
            continue;
        }
        if (!seenPoint) {
            pointPosition = saturatingStep(pointPosition, 1);
        }
        if (keptDigits < maxKeptDigits) {
            ++keptDigits;
            chunk = chunk * 10 + digit;
            if (++chunkDigits == 9) {
                multiplyAdd(numerator, powersOfTen[9], chunk);
                chunk = 0;
                chunkDigits = 0;
            }
        } else if (digit != 0) {
            sticky = true;
        }
    }
    if (!anyDigit) {
        return 0.0;  // not a number
    }
    if (chunkDigits > 0) {
        multiplyAdd(numerator, powersOfTen[chunkDigits], chunk);
    }

    int32_t exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (*q == '+' || *q == '-') {
            negativeExponent = *q == '-';
            ++q;
        }
        if (isDigit(*q)) {
            for (; isDigit(*q); ++q) {
                if (exponent < counterLimit / 10) {
                    exponent = exponent * 10 + (*q - '0');
                }
            }
            if (negativeExponent) {
                exponent = -exponent;
            }
        }
    }

    if (keptDigits == 0) {
        return fromBits(negative, 0);
    }
    const int32_t decimalExponent = pointPosition + exponent;
    if (decimalExponent > largestExponent) {
        return fromBits(negative, infinityBits);
    }
    if (decimalExponent < smallestExponent) {
        return fromBits(negative, 0);
    }
    return fromBits(negative, scaledToDouble(decimalExponent - keptDigits, sticky));
}

float doubleToFloat(double value) {
    // Halfway between the largest float and 2^128: from here on the nearest
    // float would need a larger exponent, so the result is infinite.
    constexpr double overflowBound = 0x1.ffffffp127;
    if (value >= overflowBound) {
        return std::numeric_limits<float>::infinity();
    }
    if (value <= -overflowBound) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

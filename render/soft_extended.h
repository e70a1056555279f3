// SoftExtended: the x87's 80-bit extended format worked out in integers, for
// machines whose long double is something else (render/extended.h chooses).
//
// The format is the x87's: a sign, a 15-bit exponent biased by 16383 and a
// 64-bit significand with its leading bit explicit (set for normal numbers,
// clear for denormals, which have the exponent field 0). The all-ones
// exponent holds the infinities (significand 8000000000000000h) and the NaNs:
// quiet ones with bit 62 set, signalling ones with it clear.
//
// It does what the program does with long double, with the results of an
// x87 at 64-bit precision, rounding to nearest, exceptions masked:
// - loads of floats, doubles and integers, exact (a signalling NaN becomes
//   quiet, as the x87's load makes it);
// - +, -, x and /, each rounded once to 64 bits, to nearest, ties to even,
//   denormal results rounded once at their own precision, overflow to an
//   infinity;
// - stores as float and double, rounded once the same way (subnormals and
//   overflow included), a NaN keeping the top of its payload;
// - the 16-bit integer store rounding to nearest and the truncating one,
//   both giving -32768 for a NaN or a value out of range;
// - the comparisons (a NaN is unordered: every one but != is false);
// - negation, which flips the sign bit alone, NaNs included.
// Invalid operations (infinity minus infinity, zero times infinity, 0/0,
// infinity/infinity) give the x87's default NaN, FFFFh C000000000000000h; a
// finite value divided by zero the infinity of the quotient's sign. An
// operation on NaNs gives a NaN operand, quietened: the quiet one of a quiet
// and a signalling one, else the one with the larger significand, the
// positive one of two that differ only in their sign.
//
// Only what a value of this type can hold is handled: the encodings above.
// The x87's unnormals, pseudo-denormals and pseudo-NaNs never arise from
// these operations.
//
// Plain C++ over 64-bit integers, with no intrinsics, no 128-bit type and no
// run-time library: it builds freestanding for any target.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

class SoftExtended {
public:
    constexpr SoftExtended() = default;

    constexpr SoftExtended(float value) {
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        *this = fromBinary(bits >> 31 != 0, (bits >> 23) & 0xFF, uint64_t{bits & 0x7FFFFF} << 40, floatFormat);
    }

    constexpr SoftExtended(double value) {
        const uint64_t bits = std::bit_cast<uint64_t>(value);
        *this = fromBinary(bits >> 63 != 0, static_cast<int32_t>((bits >> 52) & 0x7FF), (bits & 0xFFFFFFFFFFFFFull)
                           << 11, doubleFormat);
    }

    template <typename Integer,
              std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>, int> = 0>
    constexpr SoftExtended(Integer value) {
        bool negative = false;
        if constexpr (std::is_signed_v<Integer>) {
            negative = value < 0;
        }
        // The magnitude as unsigned, the most negative value included.
        const uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        if (magnitude != 0) {
            const int shift = std::countl_zero(magnitude);
            *this = fromFields(negative, static_cast<uint16_t>(bias + 63 - shift), magnitude << shift);
        }
    }

#if (defined(__i386__) || defined(__x86_64__)) && __LDBL_MANT_DIG__ == 64
    // Where long double is the x87's (a build that forces this type on x86),
    // its bits, both ways: for tests that compare the two.
    explicit SoftExtended(long double value) {
        __builtin_memcpy(&significand_, &value, 8);
        __builtin_memcpy(&signAndExponent_, reinterpret_cast<const char*>(&value) + 8, 2);
    }
    explicit operator long double() const {
        long double value = 0;
        __builtin_memcpy(&value, &significand_, 8);
        __builtin_memcpy(reinterpret_cast<char*>(&value) + 8, &signAndExponent_, 2);
        return value;
    }
#endif

    // The value with these fields: the sign and exponent as the x87 stores
    // them in the word above the significand.
    static constexpr SoftExtended fromBits(uint16_t signAndExponent, uint64_t significand) {
        SoftExtended v;
        v.signAndExponent_ = signAndExponent;
        v.significand_ = significand;
        return v;
    }
    constexpr uint16_t signAndExponent() const { return signAndExponent_; }
    constexpr uint64_t significand() const { return significand_; }

    constexpr explicit operator float() const {
        return std::bit_cast<float>(static_cast<uint32_t>(toBinary(floatFormat)));
    }
    constexpr explicit operator double() const { return std::bit_cast<double>(toBinary(doubleFormat)); }

    // The truncating store to 16 bits (what a cast to int16_t does).
    constexpr explicit operator int16_t() const { return toInt16(false); }

    // The store to 16 bits under rounding to nearest, ties to even.
    constexpr int16_t nearestInt16() const { return toInt16(true); }

    constexpr bool isNaN() const { return exponentField() == maxField && significand_ != infinitySignificand; }

    friend constexpr SoftExtended operator-(SoftExtended a) {
        a.signAndExponent_ ^= signBit;
        return a;
    }
    friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) { return add(a, b, false); }
    friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) { return add(a, b, true); }
    friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) { return multiply(a, b); }
    friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) { return divide(a, b); }
    constexpr SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
    constexpr SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
    constexpr SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
    constexpr SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

    friend constexpr bool operator==(SoftExtended a, SoftExtended b) { return ordered(a, b) && compare(a, b) == 0; }
    friend constexpr bool operator!=(SoftExtended a, SoftExtended b) { return !(a == b); }
    friend constexpr bool operator<(SoftExtended a, SoftExtended b) { return ordered(a, b) && compare(a, b) < 0; }
    friend constexpr bool operator<=(SoftExtended a, SoftExtended b) { return ordered(a, b) && compare(a, b) <= 0; }
    friend constexpr bool operator>(SoftExtended a, SoftExtended b) { return ordered(a, b) && compare(a, b) > 0; }
    friend constexpr bool operator>=(SoftExtended a, SoftExtended b) { return ordered(a, b) && compare(a, b) >= 0; }

    static constexpr uint16_t bias = 16383;
    static constexpr uint16_t maxField = 0x7FFF;
    static constexpr uint16_t signBit = 0x8000;
    static constexpr uint64_t leadingBit = uint64_t{1} << 63;
    static constexpr uint64_t quietBit = uint64_t{1} << 62;
    static constexpr uint64_t infinitySignificand = leadingBit;

private:
    // A binary interchange format: float or double.
    struct Format {
        int32_t precision;     // significant bits, the leading one included
        int32_t exponentBits;  // width of the exponent field
        int32_t bias;
    };
    static constexpr Format floatFormat = {24, 8, 127};
    static constexpr Format doubleFormat = {53, 11, 1023};
    static constexpr Format extendedFormat = {64, 15, bias};

    // A finite non-zero value: significand x 2^(exponent - 63), the
    // significand's top bit set.
    struct Finite {
        bool negative;
        int32_t exponent;
        uint64_t significand;
    };

    // A significand rounded: the kept bits, and the exponent they take; a
    // significand below 2^(precision - 1) is a denormal (or zero) at the
    // format's smallest exponent.
    struct Rounded {
        uint64_t significand;
        int32_t exponent;
    };

    constexpr bool negative() const { return (signAndExponent_ & signBit) != 0; }
    constexpr uint16_t exponentField() const { return signAndExponent_ & maxField; }
    constexpr bool isInfinity() const { return exponentField() == maxField && significand_ == infinitySignificand; }
    constexpr bool isZero() const { return exponentField() == 0 && significand_ == 0; }

    static constexpr SoftExtended fromFields(bool negative, uint16_t field, uint64_t significand) {
        return fromBits(static_cast<uint16_t>((negative ? signBit : 0) | field), significand);
    }
    static constexpr SoftExtended zero(bool negative) { return fromFields(negative, 0, 0); }
    static constexpr SoftExtended infinity(bool negative) { return fromFields(negative, maxField, infinitySignificand); }
    // What an invalid operation gives with the exception masked.
    static constexpr SoftExtended defaultNaN() { return fromFields(true, maxField, leadingBit | quietBit); }
    static constexpr SoftExtended quietened(SoftExtended nan) {
        nan.significand_ |= quietBit;
        return nan;
    }

    // The value as a normalised significand; for finite non-zero values only.
    constexpr Finite finite() const {
        const int32_t field = exponentField();
        if (field != 0) {
            return {negative(), field - bias, significand_};
        }
        const int shift = std::countl_zero(significand_);  // a denormal
        return {negative(), 1 - bias - shift, significand_ << shift};
    }

    // A float or double's fields: fraction holds its fraction bits at the top
    // of 63 bits (the place they take in the extended significand).
    static constexpr SoftExtended fromBinary(bool negative, int32_t field, uint64_t fraction, Format format) {
        const int32_t maxBinaryField = (1 << format.exponentBits) - 1;
        if (field == maxBinaryField) {
            if (fraction == 0) {
                return infinity(negative);
            }
            return fromFields(negative, maxField, leadingBit | quietBit | fraction);
        }
        if (field == 0) {
            if (fraction == 0) {
                return zero(negative);
            }
            const int shift = std::countl_zero(fraction);  // a subnormal: normal here
            return fromFields(negative, static_cast<uint16_t>(bias + 1 - format.bias - shift), fraction << shift);
        }
        return fromFields(negative, static_cast<uint16_t>(field - format.bias + bias), leadingBit | fraction);
    }

    // Rounds (high + low / 2^64) x 2^(exponent - 63), high's top bit set, to
    // the format's precision and exponent range: to nearest, ties to even,
    // once, below the normal range at the denormals' fixed exponent.
    static constexpr Rounded round(int32_t exponent, uint64_t high, uint64_t low, Format format) {
        const int32_t minExponent = 1 - format.bias;
        int32_t dropped = 64 - format.precision;  // bits of high below the kept ones
        if (exponent < minExponent) {
            // Below the normal range: fewer bits kept (none at all from 65 on).
            dropped += minExponent - exponent;
            if (dropped > 65) {
                dropped = 65;
            }
            exponent = minExponent;
        }
        uint64_t kept = 0;
        bool roundBit = false;
        bool sticky = false;
        if (dropped == 0) {
            kept = high;
            roundBit = low >> 63 != 0;
            sticky = low << 1 != 0;
        } else if (dropped < 64) {
            kept = high >> dropped;
            roundBit = (high >> (dropped - 1) & 1) != 0;
            sticky = (high & ((uint64_t{1} << (dropped - 1)) - 1)) != 0 || low != 0;
        } else if (dropped == 64) {
            roundBit = high >> 63 != 0;
            sticky = high << 1 != 0 || low != 0;
        } else {
            sticky = true;
        }
        if (roundBit && (sticky || (kept & 1) != 0)) {
            ++kept;
            // A carry out of the top: the significand is 1.000... one place up.
            if (format.precision == 64 ? kept == 0 : kept >> format.precision != 0) {
                kept = uint64_t{1} << (format.precision - 1);
                ++exponent;
            }
        }
        return {kept, exponent};
    }

    // The rounded value (see round) with its sign, in the extended format.
    static constexpr SoftExtended rounded(bool negative, int32_t exponent, uint64_t high, uint64_t low) {
        const Rounded r = round(exponent, high, low, extendedFormat);
        if ((r.significand & leadingBit) == 0) {
            return fromFields(negative, 0, r.significand);  // denormal or zero
        }
        if (r.exponent > bias) {
            return infinity(negative);
        }
        return fromFields(negative, static_cast<uint16_t>(r.exponent + bias), r.significand);
    }

    // The bits of the value stored in a float or double.
    constexpr uint64_t toBinary(Format format) const {
        const int32_t fractionBits = format.precision - 1;
        const uint64_t fractionMask = (uint64_t{1} << fractionBits) - 1;
        const uint64_t maxBinaryField = (uint64_t{1} << format.exponentBits) - 1;
        const uint64_t sign = negative() ? uint64_t{1} << (fractionBits + format.exponentBits) : 0;
        if (exponentField() == maxField) {
            if (isInfinity()) {
                return sign | maxBinaryField << fractionBits;
            }
            // The top of the payload, made quiet.
            const uint64_t fraction = ((significand_ | quietBit) >> (63 - fractionBits)) & fractionMask;
            return sign | maxBinaryField << fractionBits | fraction;
        }
        if (isZero()) {
            return sign;
        }
        const Finite f = finite();
        const Rounded r = round(f.exponent, f.significand, 0, format);
        if (r.significand >> fractionBits == 0) {
            return sign | r.significand;  // subnormal or zero
        }
        if (r.exponent > format.bias) {
            return sign | maxBinaryField << fractionBits;
        }
        return sign | static_cast<uint64_t>(r.exponent + format.bias) << fractionBits | (r.significand & fractionMask);
    }

    // The 16-bit integer store: rounded to nearest or truncated; -32768, the
    // x87's integer indefinite, for a NaN or what does not fit.
    constexpr int16_t toInt16(bool toNearest) const {
        constexpr int16_t indefinite = -32768;
        if (exponentField() == maxField) {
            return indefinite;
        }
        if (isZero()) {
            return 0;
        }
        const Finite f = finite();
        if (f.exponent > 15) {
            return indefinite;
        }
        uint64_t whole = 0;
        if (f.exponent >= 0) {
            const int shift = 63 - f.exponent;  // 48 or more
            whole = f.significand >> shift;
            const uint64_t rest = f.significand << (64 - shift);  // the fraction, at the top
            if (toNearest && rest >> 63 != 0 && (rest << 1 != 0 || (whole & 1) != 0)) {
                ++whole;
            }
        } else if (toNearest && f.exponent == -1 && f.significand != leadingBit) {
            whole = 1;  // above one half; one half itself goes to the even 0
        }
        const int32_t value = f.negative ? -static_cast<int32_t>(whole) : static_cast<int32_t>(whole);
        return value < -32768 || value > 32767 ? indefinite : static_cast<int16_t>(value);
    }

    // At least one of a and b is a NaN.
    static constexpr SoftExtended propagated(SoftExtended a, SoftExtended b) {
        if (!a.isNaN()) {
            return quietened(b);
        }
        if (!b.isNaN()) {
            return quietened(a);
        }
        const bool aQuiet = (a.significand_ & quietBit) != 0;
        const bool bQuiet = (b.significand_ & quietBit) != 0;
        if (aQuiet != bQuiet) {
            return aQuiet ? a : b;
        }
        if (a.significand_ != b.significand_) {
            return quietened(a.significand_ > b.significand_ ? a : b);
        }
        return quietened(a.negative() ? b : a);
    }

    // a + b, or a - b when subtract is set.
    static constexpr SoftExtended add(SoftExtended a, SoftExtended b, bool subtract) {
        if (a.isNaN() || b.isNaN()) {
            return propagated(a, b);
        }
        const bool bNegative = b.negative() != subtract;
        if (a.isInfinity()) {
            return b.isInfinity() && a.negative() != bNegative ? defaultNaN() : a;
        }
        if (b.isInfinity()) {
            return infinity(bNegative);
        }
        if (b.isZero()) {
            // x + 0 is x; -0 + -0 is -0, +0 + -0 is +0.
            return a.isZero() ? zero(a.negative() && bNegative) : a;
        }
        if (a.isZero()) {
            return fromFields(bNegative, b.exponentField(), b.significand_);
        }
        Finite x = a.finite();
        Finite y = b.finite();
        y.negative = bNegative;
        if (y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand)) {
            const Finite larger = y;
            y = x;
            x = larger;
        }
        // y's significand aligned with x's as high:low, whatever falls off the
        // end kept as the lowest bit of low (nothing in x's low half lies
        // below it, so that bit decides the rounding as the lost bits would).
        const int32_t distance = x.exponent - y.exponent;
        uint64_t high = 0;
        uint64_t low = 0;
        if (distance == 0) {
            high = y.significand;
        } else if (distance < 64) {
            high = y.significand >> distance;
            low = y.significand << (64 - distance);
        } else if (distance == 64) {
            low = y.significand;
        } else if (distance < 128) {
            low = y.significand >> (distance - 64);
            if (y.significand << (128 - distance) != 0) {
                low |= 1;
            }
        } else {
            low = 1;
        }
        int32_t exponent = x.exponent;
        if (x.negative == y.negative) {
            uint64_t sum = x.significand + high;
            if (sum < high) {  // carried out: one place up
                low = low >> 1 | sum << 63 | (low & 1);
                sum = sum >> 1 | leadingBit;
                ++exponent;
            }
            return rounded(x.negative, exponent, sum, low);
        }
        // x's magnitude is the larger: the difference is not negative.
        const uint64_t borrow = low != 0 ? 1 : 0;
        low = uint64_t{0} - low;
        high = x.significand - high - borrow;
        if (high == 0 && low == 0) {
            return zero(false);
        }
        if (high == 0) {
            high = low;
            low = 0;
            exponent -= 64;
        }
        const int shift = std::countl_zero(high);
        if (shift != 0) {
            high = high << shift | low >> (64 - shift);
            low <<= shift;
            exponent -= shift;
        }
        return rounded(x.negative, exponent, high, low);
    }

    static constexpr SoftExtended multiply(SoftExtended a, SoftExtended b) {
        if (a.isNaN() || b.isNaN()) {
            return propagated(a, b);
        }
        const bool negative = a.negative() != b.negative();
        if (a.isInfinity() || b.isInfinity()) {
            return a.isZero() || b.isZero() ? defaultNaN() : infinity(negative);
        }
        if (a.isZero() || b.isZero()) {
            return zero(negative);
        }
        const Finite x = a.finite();
        const Finite y = b.finite();
        // The 128-bit product from 32-bit halves.
        const uint64_t x1 = x.significand >> 32;
        const uint64_t x0 = x.significand & 0xFFFFFFFF;
        const uint64_t y1 = y.significand >> 32;
        const uint64_t y0 = y.significand & 0xFFFFFFFF;
        const uint64_t p00 = x0 * y0;
        const uint64_t p01 = x0 * y1;
        const uint64_t p10 = x1 * y0;
        const uint64_t p11 = x1 * y1;
        const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
        uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
        uint64_t low = middle << 32 | (p00 & 0xFFFFFFFF);
        int32_t exponent = x.exponent + y.exponent + 1;
        if ((high & leadingBit) == 0) {  // the product of two in [1, 2) is in [1, 4)
            high = high << 1 | low >> 63;
            low <<= 1;
            --exponent;
        }
        return rounded(negative, exponent, high, low);
    }

    static constexpr SoftExtended divide(SoftExtended a, SoftExtended b) {
        if (a.isNaN() || b.isNaN()) {
            return propagated(a, b);
        }
        const bool negative = a.negative() != b.negative();
        if (a.isInfinity()) {
            return b.isInfinity() ? defaultNaN() : infinity(negative);
        }
        if (b.isInfinity()) {
            return zero(negative);
        }
        if (b.isZero()) {
            return a.isZero() ? defaultNaN() : infinity(negative);
        }
        if (a.isZero()) {
            return zero(negative);
        }
        const Finite x = a.finite();
        const Finite y = b.finite();
        int32_t exponent = x.exponent - y.exponent;
        // x / y lies in [1/2, 2). From 1 up the leading quotient bit is 1 and
        // 64 more come from what is left of x; below 1 all 64 come from x,
        // and the next is whether twice the remainder reaches y. The lowest
        // bit of low says whether anything is left after those.
        uint64_t high = 0;
        uint64_t low = 0;
        uint64_t remainder = 0;
        if (x.significand >= y.significand) {
            const uint64_t fraction = wideQuotient(x.significand - y.significand, y.significand, remainder);
            high = leadingBit | fraction >> 1;
            low = fraction << 63 | (remainder != 0 ? 1 : 0);
        } else {
            high = wideQuotient(x.significand, y.significand, remainder);
            const uint64_t toDivisor = y.significand - remainder;
            low = (remainder >= toDivisor ? leadingBit : 0) | (remainder != 0 && remainder != toDivisor ? 1 : 0);
            --exponent;
        }
        return rounded(negative, exponent, high, low);
    }

    // (numerator x 2^64) / divisor, and the remainder, for a numerator below
    // the divisor and a divisor with its top bit set: long division in two
    // 32-bit digits, each estimated from the divisor's top half and then
    // lowered while it is too large (twice at most, as the divisor's top
    // bit is set). The 64-bit products and differences may wrap; the values
    // they stand for fit.
    static constexpr uint64_t wideQuotient(uint64_t numerator, uint64_t divisor, uint64_t& remainder) {
        constexpr uint64_t base = uint64_t{1} << 32;
        const uint64_t divisorHigh = divisor >> 32;
        const uint64_t divisorLow = divisor & 0xFFFFFFFF;
        uint64_t partial = numerator;  // what is left to divide, below the divisor
        uint64_t quotient = 0;
        for (int digit = 0; digit < 2; ++digit) {
            // The dividend's next 32-bit digit is zero: partial x 2^32 over
            // the divisor, estimated as partial over the divisor's top half.
            uint64_t estimate = partial / divisorHigh;
            uint64_t rest = partial - estimate * divisorHigh;
            while (estimate >= base || estimate * divisorLow > rest << 32) {
                --estimate;
                rest += divisorHigh;
                if (rest >= base) {
                    break;
                }
            }
            partial = (partial << 32) - estimate * divisor;
            quotient = quotient << 32 | estimate;
        }
        remainder = partial;
        return quotient;
    }

    // Neither is a NaN. The order of the values: -1, 0 or 1.
    static constexpr int compare(SoftExtended a, SoftExtended b) {
        if (a.isZero() && b.isZero()) {
            return 0;
        }
        if (a.negative() != b.negative()) {
            return a.negative() ? -1 : 1;
        }
        // Same sign: the fields order the magnitudes, denormals included.
        int order = 0;
        if (a.exponentField() != b.exponentField()) {
            order = a.exponentField() < b.exponentField() ? -1 : 1;
        } else if (a.significand_ != b.significand_) {
            order = a.significand_ < b.significand_ ? -1 : 1;
        }
        return a.negative() ? -order : order;
    }
    static constexpr bool ordered(SoftExtended a, SoftExtended b) { return !a.isNaN() && !b.isNaN(); }

    uint64_t significand_ = 0;
    uint16_t signAndExponent_ = 0;
};

template <>
struct std::numeric_limits<SoftExtended> {
    static constexpr bool is_specialized = true;
    static constexpr bool is_signed = true;
    static constexpr bool is_integer = false;
    static constexpr bool is_exact = false;
    static constexpr bool has_infinity = true;
    static constexpr bool has_quiet_NaN = true;
    static constexpr bool has_signaling_NaN = true;
    static constexpr bool is_iec559 = true;
    static constexpr int radix = 2;
    static constexpr int digits = 64;
    static constexpr int digits10 = 18;
    static constexpr int max_digits10 = 21;
    static constexpr int min_exponent = -16381;
    static constexpr int max_exponent = 16384;
    static constexpr float_round_style round_style = round_to_nearest;

    static constexpr SoftExtended min() { return SoftExtended::fromBits(1, SoftExtended::leadingBit); }
    static constexpr SoftExtended max() { return SoftExtended::fromBits(0x7FFE, ~uint64_t{0}); }
    static constexpr SoftExtended lowest() { return -max(); }
    static constexpr SoftExtended epsilon() { return SoftExtended::fromBits(16383 - 63, SoftExtended::leadingBit); }
    static constexpr SoftExtended denorm_min() { return SoftExtended::fromBits(0, 1); }
    static constexpr SoftExtended infinity() { return SoftExtended::fromBits(0x7FFF, SoftExtended::leadingBit); }
    static constexpr SoftExtended quiet_NaN() {
        return SoftExtended::fromBits(0x7FFF, SoftExtended::leadingBit | SoftExtended::quietBit);
    }
    static constexpr SoftExtended signaling_NaN() {
        return SoftExtended::fromBits(0x7FFF, SoftExtended::leadingBit | (SoftExtended::quietBit >> 1));
    }
};

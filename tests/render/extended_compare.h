// SoftExtended against the x87 itself: each operation the program does with
// its extended type, worked out by the x87 (long double and its integer
// stores on x86) and by the software type from the same operand bits, every
// result compared bit for bit. Used by the unit test (a small sample) and by
// extended-compare (tens of millions of operands an operation).
//
// The operands are drawn from a seeded generator, so a run is reproducible:
// uniform bit patterns of the 80-bit encodings a value can hold, the
// program's own value ranges (coordinates, sines and cosines, 16-bit
// integers and the products and sums it makes of them), operands whose exact
// result lies on or next to a halfway point, operands whose result is
// denormal, overflows or cancels, and infinities, NaNs (quiet and
// signalling, either sign, any payload), zeros of both signs and denormals,
// alone and mixed with all the others.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "render/soft_extended.h"

static_assert(std::numeric_limits<long double>::digits == 64, "the comparison needs the x87's long double");

namespace extcmp {

// ---- the two sides ------------------------------------------------------------

inline long double hardware(SoftExtended v) { return static_cast<long double>(v); }
inline SoftExtended software(long double v) { return SoftExtended(v); }

inline bool sameBits(long double a, SoftExtended b) {
    const SoftExtended bits(a);
    return bits.signAndExponent() == b.signAndExponent() && bits.significand() == b.significand();
}

inline uint32_t floatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
inline uint64_t doubleBits(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// The x87's 16-bit integer store under the rounding of the control word's
// field rc (0: to nearest, 3: toward zero), the word put back after.
inline int16_t x87Int16(long double v, uint16_t rc) {
    uint16_t saved;
    asm volatile("fnstcw %0" : "=m"(saved));
    const auto word = static_cast<uint16_t>((saved & ~0x0C00) | rc << 10);
    int16_t result;
    asm volatile("fldcw %[word]\n\t"
                 "fistps %[result]\n\t"
                 "fldcw %[saved]"
                 : [result] "=m"(result)
                 : "t"(v), [word] "m"(word), [saved] "m"(saved)
                 : "st");
    return result;
}

// The x87's store as float and as double, through memory.
inline float x87Float(long double v) {
    float f;
    asm volatile("fstps %0" : "=m"(f) : "t"(v) : "st");
    return f;
}
inline double x87Double(long double v) {
    double d;
    asm volatile("fstpl %0" : "=m"(d) : "t"(v) : "st");
    return d;
}

inline std::string hex(SoftExtended v) {
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%016llx", v.signAndExponent(),
                  static_cast<unsigned long long>(v.significand()));
    return text;
}
inline std::string hex(long double v) { return hex(SoftExtended(v)); }
inline std::string hex(uint64_t bits, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(bits));
    return text;
}

// ---- operands -----------------------------------------------------------------

constexpr uint16_t maxField = 0x7FFF;
constexpr uint64_t leading = uint64_t{1} << 63;

// A value of the type from its fields, made one of the encodings it holds:
// the leading bit set for a non-zero exponent field, clear for a zero one.
inline SoftExtended canonical(uint16_t signAndExponent, uint64_t significand) {
    if ((signAndExponent & maxField) == 0) {
        significand &= ~leading;
    } else {
        significand |= leading;
    }
    return SoftExtended::fromBits(signAndExponent, significand);
}

class Operands {
public:
    explicit Operands(uint64_t seed) : random_(seed) {}

    uint64_t bits() { return random_(); }
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    bool coin() { return (bits() & 1) != 0; }
    uint16_t sign() { return coin() ? 0x8000 : 0; }

    // Any encoding, every one alike likely.
    SoftExtended anyBits() {
        const uint64_t r = bits();
        return canonical(static_cast<uint16_t>(r), bits());
    }

    // A significand of a shape that puts results on or next to rounding
    // boundaries: random, only its top bits, a power of two give or take a
    // few units, all ones but a few, or a block of low bits under the
    // leading one.
    uint64_t shapedSignificand() {
        switch (pick(0, 4)) {
            case 0:
                return bits();
            case 1:
                return leading | (bits() & ~uint64_t{0} << pick(1, 63));
            case 2:
                return leading + static_cast<uint64_t>(pick(0, 3));
            case 3:
                return ~uint64_t{0} - static_cast<uint64_t>(pick(0, 3));
            default:
                return leading | bits() >> pick(1, 63);
        }
    }

    // Any sign and exponent with a shaped significand.
    SoftExtended shaped() { return canonical(static_cast<uint16_t>(bits()), shapedSignificand()); }

    // Zeros, infinities, NaNs, denormals, the ends of the range.
    SoftExtended special() {
        const uint16_t s = sign();
        const uint64_t payload = bits() >> pick(1, 63);
        switch (pick(0, 9)) {
            case 0:
                return SoftExtended::fromBits(s, 0);
            case 1:
                return SoftExtended::fromBits(s | maxField, leading);
            case 2:  // quiet NaN, the default one among them
                return SoftExtended::fromBits(s | maxField, leading | uint64_t{1} << 62 | (coin() ? payload : 0));
            case 3:  // signalling NaN: payload not zero
                return SoftExtended::fromBits(s | maxField, leading | ((payload >> 2) | 1));
            case 4:  // denormal
                return SoftExtended::fromBits(s, bits() >> pick(1, 63));
            case 5:  // the smallest normals, the largest denormals
                return canonical(static_cast<uint16_t>(s | pick(0, 2)), coin() ? ~uint64_t{0} : leading + pick(0, 3));
            case 6:  // the largest finite values
                return canonical(static_cast<uint16_t>(s | (maxField - pick(1, 3))), ~uint64_t{0} - pick(0, 3));
            case 7:
                return SoftExtended::fromBits(s | 16383, leading);  // one
            case 8:  // powers of two
                return SoftExtended::fromBits(static_cast<uint16_t>(s | pick(1, maxField - 1)), leading);
            default:  // all ones
                return canonical(static_cast<uint16_t>(s | pick(1, maxField - 1)), ~uint64_t{0});
        }
    }

    // Values as the program has them: coordinates, translations and the
    // viewport as floats, sines and cosines as doubles, 16-bit integers, the
    // exact products of a float and a double and their quotients and sums.
    SoftExtended programValue() {
        const auto coordinate = [&] { return static_cast<float>(uniform(-1100.0, 1100.0)); };
        const auto trig = [&] { return coin() ? std::sin(uniform(-100.0, 100.0)) : std::cos(uniform(-100.0, 100.0)); };
        volatile long double a = coordinate();
        volatile long double b = trig();
        switch (pick(0, 8)) {
            case 0:
                return SoftExtended(coordinate());
            case 1:
                return SoftExtended(trig());
            case 2:
                return SoftExtended(static_cast<int16_t>(bits()));
            case 3:
                return SoftExtended(pick(-800, 800));
            case 4:
                return software(a * b);
            case 5:
                return software(a * b + coordinate() * static_cast<long double>(trig()));
            case 6:
                return software(a * pick(-4, 707) / static_cast<long double>(static_cast<float>(uniform(-305, -115))));
            case 7:
                return software(a * static_cast<long double>(static_cast<float>(uniform(0, 1))));
            default:
                return SoftExtended(uniform(-1e6, 1e6));
        }
    }

    // An operand with only its top significant bits (products and quotients
    // of two such are exact or end in a halfway point more often).
    SoftExtended fewBits(SoftExtended v) {
        if ((v.signAndExponent() & maxField) == 0 || (v.signAndExponent() & maxField) == maxField) {
            return v;
        }
        return SoftExtended::fromBits(v.signAndExponent(), v.significand() & ~uint64_t{0} << pick(1, 63));
    }

    // b for a + b or a - b close to a tie: a's exponent less 60 to 70, so
    // that b's top bits meet a's rounding bit, with a shaped significand; or
    // a itself, give or take a few units in the last place (cancellation).
    SoftExtended nearTieAddend(SoftExtended a) {
        const int field = a.signAndExponent() & maxField;
        if (field == 0 || field == maxField) {
            return programValue();
        }
        if (coin()) {
            const uint64_t significand = a.significand() + static_cast<uint64_t>(pick(-3, 3));
            return canonical(static_cast<uint16_t>(a.signAndExponent() ^ sign()), significand);
        }
        const int shifted = field - pick(60, 70);
        if (shifted < 1) {
            return programValue();
        }
        return canonical(static_cast<uint16_t>(sign() | shifted), shapedSignificand());
    }

    // A float or double's halfway point between two neighbours (or the
    // last one and the overflow threshold), or a unit in the last place of
    // the extended format either side of it.
    SoftExtended binaryHalfway(bool forDouble) {
        volatile long double low = 0;
        volatile long double high = 0;
        if (forDouble) {
            double d = 0;
            const uint64_t r = pick(0, 3) == 0 ? bits() >> pick(1, 12) : bits();  // subnormals too
            std::memcpy(&d, &r, 8);
            if (!std::isfinite(d)) {
                d = 1.5;
            }
            low = d;
            high = std::isinf(std::nextafter(d, d * 2)) ? std::copysign(0x1p1024L, d) : std::nextafter(d, d * 2);
        } else {
            float f = 0;
            const uint32_t r = static_cast<uint32_t>(pick(0, 3) == 0 ? bits() >> pick(33, 42) : bits());
            std::memcpy(&f, &r, 4);
            if (!std::isfinite(f)) {
                f = 1.5f;
            }
            low = f;
            high = std::isinf(std::nextafter(f, f * 2)) ? std::copysign(0x1p128L, f)
                                                         : static_cast<long double>(std::nextafter(f, f * 2));
        }
        SoftExtended middle = software((low + high) / 2);  // exact
        return offsetByUnits(middle, pick(-2, 2));
    }

    // Halfway between two integers in the 16-bit range and a little beyond,
    // or a unit in the last place either side of it.
    SoftExtended integerHalfway() {
        volatile long double middle = pick(-33000, 33000) + 0.5L;
        return offsetByUnits(software(middle), pick(-2, 2));
    }

    // v moved by units in the last place of its significand (not across a
    // change of exponent).
    static SoftExtended offsetByUnits(SoftExtended v, int units) {
        const uint64_t m = v.significand() + static_cast<uint64_t>(static_cast<int64_t>(units));
        if ((m & leading) != (v.significand() & leading)) {
            return v;
        }
        return SoftExtended::fromBits(v.signAndExponent(), m);
    }

    // An operand for a unary operation.
    SoftExtended unary() {
        switch (pick(0, 4)) {
            case 0:
                return anyBits();
            case 1:
                return programValue();
            case 2:
                return special();
            default:
                return coin() ? anyBits() : programValue();
        }
    }

    // A pair for a binary operation (add says whether it is an addition or
    // subtraction, whose ties come from aligned operands, or a
    // multiplication or division, whose come from short significands).
    void pair(bool add, SoftExtended& a, SoftExtended& b) {
        switch (pick(0, 9)) {
            case 0:
            case 1:
                a = anyBits();
                b = anyBits();
                return;
            case 2:
            case 3:
                a = programValue();
                b = programValue();
                return;
            case 4:
            case 5:
                if (add) {
                    a = pick(0, 2) == 0 ? programValue() : shaped();
                    b = nearTieAddend(a);
                } else if (coin()) {
                    a = fewBits(coin() ? programValue() : anyBits());
                    b = fewBits(coin() ? programValue() : anyBits());
                } else {
                    a = shaped();
                    b = shaped();
                }
                return;
            case 6:
                // Results about the smallest normals or the overflow threshold.
                if (add) {
                    a = coin() ? edgeMagnitude(true) : edgeMagnitude(false);
                    b = coin() ? edgeMagnitude((a.signAndExponent() & maxField) < 16383) : nearTieAddend(a);
                } else {
                    a = shaped();
                    b = edgeExponentPartner(a);
                }
                return;
            case 7:
                a = special();
                b = unary();
                return;
            case 8:
                a = unary();
                b = special();
                return;
            default:
                a = special();
                b = special();
                return;
        }
    }

private:
    // A denormal or one of the smallest normals, or one of the largest finite
    // values.
    SoftExtended edgeMagnitude(bool tiny) {
        const int field = tiny ? pick(0, 3) : maxField - pick(1, 3);
        return canonical(static_cast<uint16_t>(sign() | field), shapedSignificand());
    }

    SoftExtended edgeExponentPartner(SoftExtended a) {
        const int field = a.signAndExponent() & maxField;
        if (field == 0 || field == maxField) {
            return edgeMagnitude(coin());
        }
        // For a x b or a / b: b's exponent such that the result's lands from
        // 70 below the smallest normal's to the largest's and a little above.
        const int aExponent = field - 16383;
        const int target = coin() ? -16382 - pick(-2, 70) : 16383 + pick(-2, 1);
        const int bExponent = coin() ? target - aExponent : aExponent - target;  // for x, for /
        const int bField = bExponent + 16383;
        if (bField < 1 || bField >= maxField) {
            return anyBits();
        }
        return canonical(static_cast<uint16_t>(sign() | bField), shapedSignificand());
    }

    std::mt19937_64 random_;
};

// ---- the comparisons ----------------------------------------------------------

enum class Operation {
    LoadFloat,
    LoadDouble,
    LoadInt16,
    LoadInt32,
    Add,
    Subtract,
    Multiply,
    Divide,
    Negate,
    StoreFloat,
    StoreDouble,
    StoreNearestInt16,
    StoreTruncatedInt16,
    Compare,
};

inline const Operation allOperations[] = {
    Operation::LoadFloat,      Operation::LoadDouble,  Operation::LoadInt16,         Operation::LoadInt32,
    Operation::Add,            Operation::Subtract,    Operation::Multiply,          Operation::Divide,
    Operation::Negate,         Operation::StoreFloat,  Operation::StoreDouble,       Operation::StoreNearestInt16,
    Operation::StoreTruncatedInt16, Operation::Compare,
};

inline const char* name(Operation op) {
    switch (op) {
        case Operation::LoadFloat: return "float to extended";
        case Operation::LoadDouble: return "double to extended";
        case Operation::LoadInt16: return "int16 to extended";
        case Operation::LoadInt32: return "int32 to extended";
        case Operation::Add: return "a + b";
        case Operation::Subtract: return "a - b";
        case Operation::Multiply: return "a x b";
        case Operation::Divide: return "a / b";
        case Operation::Negate: return "-a";
        case Operation::StoreFloat: return "extended to float";
        case Operation::StoreDouble: return "extended to double";
        case Operation::StoreNearestInt16: return "extended to int16, nearest";
        case Operation::StoreTruncatedInt16: return "extended to int16, truncated";
        case Operation::Compare: return "< <= > >= == !=";
    }
    return "?";
}

struct Outcome {
    uint64_t compared = 0;
    uint64_t differing = 0;
    std::vector<std::string> examples;  // the first few differences

    // describe() tells what differed; called for the first few only.
    template <typename Describe>
    void record(bool same, Describe describe) {
        ++compared;
        if (!same && ++differing <= 5) {
            examples.push_back(describe());
        }
    }
};

// One comparison of a float load; its bits come from the caller.
inline void compareFloat(uint32_t bits, Outcome& out) {
    float f;
    std::memcpy(&f, &bits, 4);
    volatile float stored = f;
    const long double x87 = stored;
    const SoftExtended soft(f);
    out.record(sameBits(x87, soft), [&] { return hex(bits, 8) + ": x87 " + hex(x87) + ", software " + hex(soft); });
}

inline void compareDouble(uint64_t bits, Outcome& out) {
    double d;
    std::memcpy(&d, &bits, 8);
    volatile double stored = d;
    const long double x87 = stored;
    const SoftExtended soft(d);
    out.record(sameBits(x87, soft), [&] { return hex(bits, 16) + ": x87 " + hex(x87) + ", software " + hex(soft); });
}

inline void compareInt(int32_t n, bool as16, Outcome& out) {
    long double x87;
    SoftExtended soft;
    if (as16) {
        volatile int16_t stored = static_cast<int16_t>(n);
        x87 = stored;
        soft = SoftExtended(static_cast<int16_t>(n));
    } else {
        volatile int32_t stored = n;
        x87 = stored;
        soft = SoftExtended(n);
    }
    out.record(sameBits(x87, soft), [&] { return std::to_string(n) + ": x87 " + hex(x87) + ", software " + hex(soft); });
}

inline void compareBinary(Operation op, SoftExtended a, SoftExtended b, Outcome& out) {
    volatile long double x = hardware(a);
    volatile long double y = hardware(b);
    long double x87 = 0;
    SoftExtended soft;
    const char* sign = "?";
    switch (op) {
        case Operation::Add:
            x87 = x + y;
            soft = a + b;
            sign = " + ";
            break;
        case Operation::Subtract:
            x87 = x - y;
            soft = a - b;
            sign = " - ";
            break;
        case Operation::Multiply:
            x87 = x * y;
            soft = a * b;
            sign = " x ";
            break;
        default:
            x87 = x / y;
            soft = a / b;
            sign = " / ";
            break;
    }
    out.record(sameBits(x87, soft), [&] { return hex(a) + sign + hex(b) + ": x87 " + hex(x87) + ", software " + hex(soft); });
}

inline void compareUnary(Operation op, SoftExtended a, Outcome& out) {
    volatile long double stored = hardware(a);
    const long double x = stored;
    // The results as bits: 80 of a negation (the sign word above the
    // significand), 32 of a float, 64 of a double, 16 of an integer.
    uint64_t want = 0;
    uint64_t got = 0;
    uint64_t wantHigh = 0;
    uint64_t gotHigh = 0;
    switch (op) {
        case Operation::Negate: {
            const SoftExtended negated(-x);
            want = negated.significand();
            wantHigh = negated.signAndExponent();
            got = (-a).significand();
            gotHigh = (-a).signAndExponent();
            break;
        }
        case Operation::StoreFloat:
            want = floatBits(x87Float(x));
            got = floatBits(static_cast<float>(a));
            break;
        case Operation::StoreDouble:
            want = doubleBits(x87Double(x));
            got = doubleBits(static_cast<double>(a));
            break;
        case Operation::StoreNearestInt16:
            want = static_cast<uint16_t>(x87Int16(x, 0));
            got = static_cast<uint16_t>(a.nearestInt16());
            break;
        default:
            want = static_cast<uint16_t>(x87Int16(x, 3));
            got = static_cast<uint16_t>(static_cast<int16_t>(a));
            break;
    }
    out.record(want == got && wantHigh == gotHigh, [&] {
        return hex(a) + ": x87 " + hex(wantHigh, 4) + ":" + hex(want, 16) + ", software " + hex(gotHigh, 4) + ":" +
               hex(got, 16);
    });
}

inline void compareOrder(SoftExtended a, SoftExtended b, Outcome& out) {
    volatile long double x = hardware(a);
    volatile long double y = hardware(b);
    const unsigned x87 = (x < y) | (x <= y) << 1 | (x > y) << 2 | (x >= y) << 3 | (x == y) << 4 | (x != y) << 5;
    const unsigned soft = (a < b) | (a <= b) << 1 | (a > b) << 2 | (a >= b) << 3 | (a == b) << 4 | (a != b) << 5;
    out.record(x87 == soft, [&] { return hex(a) + " ? " + hex(b) + ": x87 " + hex(x87, 2) + ", software " + hex(soft, 2); });
}

// count comparisons of one operation, from the seed. The loads of 16-bit
// integers take every value first, then random ones.
inline Outcome run(Operation op, uint64_t count, uint64_t seed) {
    Operands in(seed ^ (static_cast<uint64_t>(op) + 1) * 0x9E3779B97F4A7C15ull);
    Outcome out;
    for (uint64_t i = 0; i < count; ++i) {
        switch (op) {
            case Operation::LoadFloat: {
                // Any bits; every fourth a NaN, subnormal, zero or infinity.
                uint32_t bits = static_cast<uint32_t>(in.bits());
                if (i % 4 == 0) {
                    bits = (bits & 0x807FFFFF) | (in.coin() ? 0x7F800000 : 0);
                    if (in.pick(0, 3) == 0) {
                        bits &= 0xFF800000;
                    }
                }
                compareFloat(bits, out);
                break;
            }
            case Operation::LoadDouble: {
                uint64_t bits = in.bits();
                if (i % 4 == 0) {
                    bits = (bits & 0x800FFFFFFFFFFFFFull) | (in.coin() ? 0x7FF0000000000000ull : 0);
                    if (in.pick(0, 3) == 0) {
                        bits &= 0xFFF0000000000000ull;
                    }
                }
                compareDouble(bits, out);
                break;
            }
            case Operation::LoadInt16:
                compareInt(i < 65536 ? static_cast<int32_t>(i) - 32768 : static_cast<int16_t>(in.bits()), true, out);
                break;
            case Operation::LoadInt32: {
                const uint64_t r = in.bits();
                compareInt(static_cast<int32_t>(r >> (r & 31)) ^ (r & 32 ? -1 : 0), false, out);
                break;
            }
            case Operation::Add:
            case Operation::Subtract:
            case Operation::Multiply:
            case Operation::Divide: {
                SoftExtended a;
                SoftExtended b;
                in.pair(op == Operation::Add || op == Operation::Subtract, a, b);
                compareBinary(op, a, b, out);
                break;
            }
            case Operation::Compare: {
                SoftExtended a;
                SoftExtended b;
                in.pair(true, a, b);
                compareOrder(a, b, out);
                break;
            }
            case Operation::StoreFloat:
            case Operation::StoreDouble:
                compareUnary(op, in.coin() ? in.binaryHalfway(op == Operation::StoreDouble) : in.unary(), out);
                break;
            case Operation::StoreNearestInt16:
            case Operation::StoreTruncatedInt16:
                compareUnary(op, in.coin() ? in.integerHalfway() : in.unary(), out);
                break;
            case Operation::Negate:
                compareUnary(op, in.unary(), out);
                break;
        }
    }
    return out;
}

}  // namespace extcmp

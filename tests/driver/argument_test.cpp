// The conversion of the command-line argument to the rotation step and its
// check, and the conversion's agreement with the C library on generated text.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "driver/decimal.h"
#include "driver/driver.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

uint64_t bitsOf(double d) { return std::bit_cast<uint64_t>(d); }
uint32_t bitsOf(float f) { return std::bit_cast<uint32_t>(f); }

// The argument table: what the program must accept and with which step.
struct ArgumentCase {
    const char* text;  // nullptr: no argument at all
    bool refused;
    float step;        // the step kept, compared bit for bit (NaN: any NaN)
};

void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << (c.text ? c.text : "(no argument)"); }

class ArgumentCheck : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentCheck, RefusesOrKeepsTheStep) {
    const ArgumentCase& c = GetParam();
    const float step = argumentToStep(c.text);
    EXPECT_EQ(stepRefused(step), c.refused) << "step " << step;
    if (std::isnan(c.step)) {
        EXPECT_TRUE(std::isnan(step)) << step;
    } else {
        EXPECT_EQ(bitsOf(step), bitsOf(c.step)) << step << " wanted " << c.step;
    }
}

const float floatNan = std::numeric_limits<float>::quiet_NaN();
const float floatInfinity = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentCheck,
    testing::Values(
        // 0.3 becomes 0.30000001 in single precision, above the limit.
        ArgumentCase{"0.3", true, 0.3f}, ArgumentCase{"0.29", false, 0.29f},
        ArgumentCase{"0.2999999", false, 0.2999999f},
        // the largest float not above 0.3 passes
        ArgumentCase{"0.29999998", false, 0.29999998f},
        ArgumentCase{"0", true, 0.0f}, ArgumentCase{"-0", true, -0.0f},
        ArgumentCase{"0.000", true, 0.0f}, ArgumentCase{"xyz", true, 0.0f},
        ArgumentCase{"", true, 0.0f}, ArgumentCase{nullptr, true, 0.0f},
        // 1e-50 is a non-zero double that rounds to zero in single precision
        ArgumentCase{"1e-50", true, 0.0f}, ArgumentCase{"-1e-50", true, -0.0f},
        ArgumentCase{"1e-45", false, std::bit_cast<float>(uint32_t{1})},
        ArgumentCase{"0.1xyz", false, 0.1f}, ArgumentCase{"  0.05", false, 0.05f},
        ArgumentCase{"\t\n\v\f\r 0.05", false, 0.05f}, ArgumentCase{"-1", false, -1.0f},
        ArgumentCase{"+0.25", false, 0.25f}, ArgumentCase{".2", false, 0.2f},
        ArgumentCase{"2e-1", false, 0.2f}, ArgumentCase{"-1e30", false, -1e30f},
        ArgumentCase{"+INF", true, floatInfinity}, ArgumentCase{"-INF", false, -floatInfinity},
        ArgumentCase{"+NAN", true, floatNan}, ArgumentCase{"-NAN", true, floatNan},
        // lower case and unsigned forms are not numbers: 0, refused
        ArgumentCase{"INF", true, 0.0f}, ArgumentCase{"NAN", true, 0.0f},
        ArgumentCase{"-inf", true, 0.0f}, ArgumentCase{"+nan", true, 0.0f},
        ArgumentCase{"+Inf", true, 0.0f}, ArgumentCase{"infinity", true, 0.0f},
        // beyond single precision: infinity of its sign
        ArgumentCase{"1e39", true, floatInfinity}, ArgumentCase{"-1e39", false, -floatInfinity},
        ArgumentCase{"-1e308", false, -floatInfinity}, ArgumentCase{"-3.4028235e38", false, -FLT_MAX},
        // below the halfway point to 2^128 the largest float is kept, from it on infinity,
        // however close: the text is rounded to single precision directly
        ArgumentCase{"-3.40282356779733e38", false, -FLT_MAX},
        ArgumentCase{"-340282356779733661637539395458142568447", false, -FLT_MAX},
        ArgumentCase{"-340282356779733661637539395458142568448", false, -floatInfinity},
        ArgumentCase{"-3.4028236e38", false, -floatInfinity},
        // Texts closer to a halfway point between two floats than half a double's step
        // there: by way of a double they would become the halfway point and then the even
        // neighbour. Just below the one between 0.29999998 and 0.30000001 passes...
        ArgumentCase{"0.29999999701976776", false, 0.29999998f},
        ArgumentCase{"0.2999999970197677612", false, 0.29999998f},
        ArgumentCase{"0.29999999701976776124", true, 0.3f},
        // ...just above the one between 0.29999995 and 0.29999998 gives the odd one...
        ArgumentCase{"0.299999967217445374", false, 0.29999998f},
        ArgumentCase{"0.2999999672174453735", false, 0.29999995f},
        // ...and just above 2^-150, halfway between 0 and the smallest float, is no zero.
        ArgumentCase{"7.0064923216240854e-46", false, std::bit_cast<float>(uint32_t{1})},
        ArgumentCase{"-7.0064923216240854e-46", false, -std::bit_cast<float>(uint32_t{1})},
        ArgumentCase{"7.0064923216240853e-46", true, 0.0f},
        ArgumentCase{"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743"
                     "319094181060791015625e-46",
                     true, 0.0f},
        ArgumentCase{"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743"
                     "3190941810607910156250000000000000000000001e-46",
                     false, std::bit_cast<float>(uint32_t{1})}));

// The grammar, case by case, against values the compiler converted.
struct GrammarCase {
    const char* text;
    double value;
};

class Grammar : public testing::TestWithParam<GrammarCase> {};

TEST_P(Grammar, ReadsTheLongestNumberAtTheStart) {
    const GrammarCase& c = GetParam();
    const double got = decimalToDouble(c.text);
    if (std::isnan(c.value)) {
        EXPECT_TRUE(std::isnan(got)) << got;
    } else {
        EXPECT_EQ(bitsOf(got), bitsOf(c.value)) << got << " wanted " << c.value;
    }
}

const std::string manyZeros(5000, '0');
const std::string tinyWithZeros = "0." + manyZeros + "1e5010";      // 1e9
const std::string bigWithZeros = "1" + manyZeros + "e-4990";         // 1e10
const std::string zerosThenHalf = "0." + manyZeros + "5";            // 5e-5001 -> 0

INSTANTIATE_TEST_SUITE_P(
    Table, Grammar,
    testing::Values(
        GrammarCase{".5", 0.5}, GrammarCase{"5.", 5.0}, GrammarCase{"0012.50", 12.5},
        GrammarCase{"1e", 1.0}, GrammarCase{"1e+", 1.0}, GrammarCase{"1E2", 100.0},
        GrammarCase{"1e-2x", 0.01}, GrammarCase{"1.2.3", 1.2}, GrammarCase{"1 2", 1.0},
        GrammarCase{"1e2.5", 100.0}, GrammarCase{"- 1", 0.0}, GrammarCase{"--1", 0.0},
        GrammarCase{"+-1", 0.0}, GrammarCase{".", 0.0}, GrammarCase{"+.e1", 0.0},
        GrammarCase{"e5", 0.0}, GrammarCase{"0x10", 0.0}, GrammarCase{"\xa0" "1", 0.0},
        GrammarCase{"-0.0e-5", -0.0}, GrammarCase{"+IN", 0.0}, GrammarCase{"+NA", 0.0},
        GrammarCase{"+INFINITY", inf}, GrammarCase{"-INFx", -inf},
        GrammarCase{"-NANx", std::nan("")}, GrammarCase{" +NAN", std::nan("")},
        // huge exponents: bounded work, the right limit
        GrammarCase{"1e999999999", inf}, GrammarCase{"-1e99999999999999999999", -inf},
        GrammarCase{"1e-999999999", 0.0}, GrammarCase{"0e999999999", 0.0},
        GrammarCase{"-1e-99999999999999999999", -0.0},
        GrammarCase{tinyWithZeros.c_str(), 1e9}, GrammarCase{bigWithZeros.c_str(), 1e10},
        GrammarCase{zerosThenHalf.c_str(), 0.0},
        // edges of the double range
        GrammarCase{"1.7976931348623157e308", DBL_MAX}, GrammarCase{"1.8e308", inf},
        GrammarCase{"4.9406564584124654e-324", 0x1p-1074},
        GrammarCase{"2.4703282292062328e-324", 0x1p-1074},  // just above half of it
        GrammarCase{"2.4703282292062327e-324", 0.0},        // just below half of it
        GrammarCase{"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
        GrammarCase{"2.2250738585072014e-308", DBL_MIN}));

// Exact decimal text of a long double (glibc prints every digit).
std::string exactText(long double value, int digits) {
    std::vector<char> buffer(static_cast<size_t>(digits) + 64);
    std::snprintf(buffer.data(), buffer.size(), "%.*Le", digits, value);
    return buffer.data();
}

// Inserts extra digits into the mantissa of text in e-notation, just before the 'e'.
std::string withDigits(const std::string& text, const std::string& digits) {
    const size_t e = text.find('e');
    return text.substr(0, e) + digits + text.substr(e);
}

void expectConversion(const std::string& text, double want, float wantFloat) {
    const double got = decimalToDouble(text.c_str());
    ASSERT_EQ(bitsOf(got), bitsOf(want)) << text.substr(0, 200) << " gave " << got << " wanted " << want;
    const float gotFloat = decimalToFloat(text.c_str());
    ASSERT_EQ(bitsOf(gotFloat), bitsOf(wantFloat))
        << text.substr(0, 200) << " gave " << gotFloat << " wanted " << wantFloat;
}

// The C library rounds to either type directly from the text.
void expectSameAsLibrary(const std::string& text) {
    expectConversion(text, std::strtod(text.c_str(), nullptr), std::strtof(text.c_str(), nullptr));
}

// The exact digits of a long double: the nearest double and float are what
// the FPU's own correctly rounded narrowing gives. (This also covers inputs
// on which the C library is known to round wrongly, such as just below the
// smallest normal.)
void expectSameAsNarrowing(long double value, int digits) {
    expectConversion(exactText(value, digits), static_cast<double>(value), static_cast<float>(value));
}

std::mt19937_64 generator(20240611);

uint64_t below(uint64_t n) { return generator() % n; }

std::string randomDigits(size_t count) {
    std::string digits;
    for (size_t i = 0; i < count; ++i) {
        digits += static_cast<char>('0' + below(10));
    }
    return digits;
}

// A double of any binade, subnormals and the top of the range included.
double randomDouble() {
    uint64_t bits = generator() & ~(uint64_t{1} << 63);
    switch (below(4)) {
        case 0: bits &= (uint64_t{1} << 52) - 1; break;                                  // subnormal
        case 1: bits = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{0x7FE} << 52); break;  // top binade
        default: break;
    }
    if ((bits >> 52) == 0x7FF) {
        bits &= ~(uint64_t{1} << 62);
    }
    return std::bit_cast<double>(bits);
}

TEST(ConversionAgreesWithLibrary, RandomDecimalText) {
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        if (below(4) == 0) text += " \t"[below(2)];
        if (below(2) == 0) text += "+-"[below(2)];
        std::string digits = randomDigits(1 + below(below(8) == 0 ? 900 : 25));
        if (below(2) == 0) digits.insert(below(digits.size() + 1), ".");
        if (below(3) == 0) digits.insert(0, std::string(below(30), '0'));
        text += digits;
        if (below(3) != 0) {
            text += "eE"[below(2)];
            if (below(2) == 0) text += "+-"[below(2)];
            text += std::to_string(static_cast<int64_t>(below(720)) - 360);
        }
        if (below(4) == 0) text += "z1";
        expectSameAsLibrary(text);
    }
}

// Halfway points between neighbouring doubles, exactly, a little below and a
// little above (also far beyond the kept digits), and the doubles themselves.
TEST(ConversionAgreesWithLibrary, HalfwayAndNeighbouringValues) {
    for (int i = 0; i < 3000; ++i) {
        const double d = randomDouble();
        const double next = std::nextafter(d, inf);
        const long double middle = (static_cast<long double>(d) + next) / 2;  // exact in 64 bits
        const std::string exact = exactText(middle, 780);
        expectSameAsNarrowing(middle, 780);
        expectSameAsNarrowing(-middle, 780);
        expectSameAsLibrary(exact);
        expectSameAsLibrary(withDigits(exact, "1"));
        expectSameAsLibrary(withDigits(exact, std::string(200, '0') + "1"));
        expectSameAsLibrary(exactText(middle, 16 + static_cast<int>(below(10))));
        expectSameAsLibrary(exactText(d, 16));
        expectSameAsLibrary(exactText(next, static_cast<int>(below(40))));
        // the value just below the halfway point: the exact digits cut short
        const std::string cut = exact.substr(0, exact.find('e'));
        const size_t keep = 20 + below(cut.size() - 20);
        expectSameAsLibrary(cut.substr(0, keep) + exact.substr(exact.find('e')));
    }
}

// Halfway points between neighbouring floats: exactly, where the tie goes to
// even, and a little below and above, by less than half a double's step
// there, where a conversion by way of a double would also meet the tie.
TEST(ConversionAgreesWithLibrary, FloatHalfwayValues) {
    for (int i = 0; i < 3000; ++i) {
        uint32_t bits = static_cast<uint32_t>(generator()) & 0x7FFFFFFFu;
        if ((bits >> 23) == 0xFF) bits &= ~(uint32_t{1} << 30);
        if (below(4) == 0) bits &= (uint32_t{1} << 23) - 1;
        const float f = std::bit_cast<float>(bits);
        const float next = std::nextafter(f, std::numeric_limits<float>::infinity());
        const double middle = (static_cast<double>(f) + next) / 2;
        const std::string exact = exactText(middle, 120);
        expectSameAsLibrary(exact);
        expectSameAsLibrary(exactText(middle, 8));
        expectSameAsLibrary("-" + exactText(middle, 10));
        expectSameAsLibrary(withDigits(exact, "1"));
        // a quarter of a double's step below and above: exact in a long double
        const long double quarter = static_cast<long double>(std::nextafter(middle, inf) - middle) / 4;
        for (const long double v : {middle - quarter, middle + quarter}) {
            expectSameAsNarrowing(v, 780);
            expectSameAsLibrary(exactText(v, 17 + static_cast<int>(below(12))));
        }
        const std::string cut = exact.substr(0, exact.find('e'));
        expectSameAsLibrary(cut.substr(0, 30 + below(cut.size() - 30)) + exact.substr(exact.find('e')));
    }
}

TEST(ConversionAgreesWithLibrary, NearTheEndsOfTheRange) {
    const double tops[] = {DBL_MAX, std::nextafter(DBL_MAX, 0.0), DBL_MIN, 0x1p-1074, 0x1p-1073,
                           0x0.fffffffffffffp-1022};
    for (double d : tops) {
        for (long double offset : {-1.0L, -0.5L, -0.25L, 0.0L, 0.25L, 0.5L, 0.75L, 1.0L}) {
            const long double ulp = static_cast<long double>(std::nextafter(d, inf) - d);
            const long double v = d + offset * (d == DBL_MAX ? 0x1p971L : ulp);
            expectSameAsNarrowing(v, 780);
            for (int digits : {17, 25}) {
                expectSameAsLibrary(exactText(v, digits));
            }
        }
    }
    for (int e = 300; e <= 330; ++e) {
        expectSameAsLibrary("1.797693134862315" + std::to_string(below(10)) + "e" + std::to_string(e));
        expectSameAsLibrary("17.97693134862315807937289714053e" + std::to_string(e - 1));
        expectSameAsLibrary("2.47032822920623272e-" + std::to_string(e + 4));
    }
}

}  // namespace

// The native build against the x87 witness: the same cases through the
// program's floating-point code here (floats and doubles in SSE, the
// extended steps on the x87, or in software with ZOL_SOFT_EXTENDED: see
// render/extended.h) and in x87-witness (the DOS build's code generation,
// every value on the x87), every stored result compared bit for bit. A float or
// double left unrounded in an x87 register where the program reads it back
// changes the witness's bits and not the native ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "driver/decimal.h"
#include "driver/driver.h"
#include "render/render.h"
#include "tests/x87/case_runner.h"

long double x87::decimalAsReturned(const char* text) { return decimalToDouble(text); }
long double x87::stepAsReturned(const char* text) { return argumentToStep(text); }

// What programMain does with its argument before anything else.
bool x87::startProgram(const char* text) {
    rotationStep = argumentToStep(text);
    return stepRefused(rotationStep);
}

namespace {

// ---- case lines -------------------------------------------------------------

class CaseLine {
public:
    explicit CaseLine(char kind) : line_(1, kind) {}

    template <typename T>
    CaseLine& operator<<(const T& object) {
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, &object, sizeof(T));
        static const char digits[] = "0123456789abcdef";
        line_ += ' ';
        for (std::size_t i = sizeof(T); i-- > 0;) {
            line_ += digits[raw[i] >> 4];
            line_ += digits[raw[i] & 15];
        }
        return *this;
    }

    CaseLine& count(std::size_t n) {
        line_ += ' ';
        line_ += n == 0 ? "0" : "";
        std::string digits;
        for (; n != 0; n >>= 4) {
            digits.insert(digits.begin(), "0123456789abcdef"[n & 15]);
        }
        line_ += digits;
        return *this;
    }

    CaseLine& text(const char* argument) {
        line_ += ' ';
        if (argument == nullptr) {
            line_ += '-';
            return *this;
        }
        for (const char* p = argument; *p != '\0'; ++p) {
            const auto byte = static_cast<unsigned char>(*p);
            line_ += "0123456789abcdef"[byte >> 4];
            line_ += "0123456789abcdef"[byte & 15];
        }
        return *this;
    }

    const std::string& str() const { return line_; }

private:
    std::string line_;
};

// ---- running both -----------------------------------------------------------

std::vector<std::string> runWitness(const std::vector<std::string>& cases) {
    namespace fs = std::filesystem;
    std::string name = (fs::temp_directory_path() / "zol-x87-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
        return {};
    }
    const fs::path dir = name;
    {
        std::ofstream in(dir / "cases");
        for (const std::string& line : cases) {
            in << line << '\n';
        }
    }
    const std::string command = std::string("'") + X87_WITNESS + "' < '" + (dir / "cases").string() +
                                "' > '" + (dir / "results").string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    std::vector<std::string> results;
    std::ifstream out(dir / "results");
    for (std::string line; std::getline(out, line);) {
        results.push_back(line);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return results;
}

std::string shortened(const std::string& line) {
    return line.size() <= 300 ? line : line.substr(0, 300) + "...";
}

// Every case through the native build and the witness; the lines must be
// equal. Reports the first few differences in full.
void expectSameBits(const std::vector<std::string>& cases) {
    std::vector<std::string> native;
    native.reserve(cases.size());
    for (const std::string& line : cases) {
        native.push_back(x87::runCase(line));
    }
    const std::vector<std::string> witness = runWitness(cases);
    ASSERT_EQ(witness.size(), cases.size());
    std::size_t differences = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_NE(native[i], "unknown case") << cases[i];
        if (native[i] != witness[i] && ++differences <= 8) {
            ADD_FAILURE() << "case " << i << ": " << shortened(cases[i]) << "\n  native: " << native[i]
                          << "\n  x87:    " << witness[i];
        }
    }
    EXPECT_EQ(differences, 0u) << "of " << cases.size() << " cases";
}

// ---- values -----------------------------------------------------------------

using Random = std::mt19937_64;

double uniform(Random& random, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
}

int pick(Random& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

// Angles as the program meets them: within a turn, a few turns off, and
// after long use far from zero, where a rotation step is near or below
// half a unit in the last place.
double randomAngle(Random& random) {
    switch (pick(random, 0, 3)) {
        case 0:
            return uniform(random, 0.0, 6.283185307179586);
        case 1:
            return uniform(random, -100.0, 100.0);
        case 2:
            return std::ldexp(uniform(random, -1.0, 1.0), pick(random, 0, 60));
        default:
            return std::ldexp(uniform(random, -1.0, 1.0), pick(random, 60, 1000));
    }
}

// viewDistance as the zoom leaves it (500 plus multiples of 9 from -4 to
// 707) and some values beyond.
std::vector<int16_t> viewDistances() {
    std::vector<int16_t> distances;
    for (int d = 500 - 9 * 56; d <= 707; d += 9) {
        distances.push_back(static_cast<int16_t>(d));
    }
    for (const int d : {0, 1, -1, 3, 700, 701, 250, 1000, 32767, -32768}) {
        distances.push_back(static_cast<int16_t>(d));
    }
    return distances;
}

// One projection case: the trigonometry of random angles (worked out by
// the native build; the two C libraries' sine and cosine need not agree in
// the last place, and the program's steps come after them).
void addProjection(std::vector<std::string>& cases, Random& random, float x, float y, float z,
                   int16_t distance, float maxX, float maxY, float tx, float ty, float tz) {
    for (double& angle : angles) {
        angle = randomAngle(random);
    }
    updateTrig();
    CaseLine line('P');
    for (const double s : sines) {
        line << s;
    }
    for (const double c : cosines) {
        line << c;
    }
    line << x << y << z << distance << maxX << maxY << tx << ty << tz;
    cases.push_back(line.str());
}

// The viewport and translation of the running program, mostly, and the
// values right after load.
void addProjection(std::vector<std::string>& cases, Random& random, float x, float y, float z,
                   int16_t distance) {
    if (pick(random, 0, 7) == 0) {
        addProjection(cases, random, x, y, z, distance, 319.0f, 199.0f, 25.0f, 0.0f, -210.0f);
    } else {
        addProjection(cases, random, x, y, z, distance, 359.0f, 299.0f, 10.0f, 0.0f, -210.0f);
    }
}

TEST(X87Witness, ProjectionAndViewportMapping) {
    Random random(0x5eed0001);
    std::vector<std::string> cases;
    const std::vector<int16_t> distances = viewDistances();
    // Every logo point at every distance.
    for (const int16_t distance : distances) {
        for (int16_t i = 0; i < logoSegmentCount; ++i) {
            const LogoSegment& s = logoSegments[i];
            addProjection(cases, random, s.x1, s.y1, s.z1, distance);
            addProjection(cases, random, s.x2, s.y2, s.z2, distance);
        }
    }
    // Random points within 95 units of the model's centre.
    for (int i = 0; i < 40000; ++i) {
        float p[3];
        do {
            for (float& c : p) {
                c = static_cast<float>(uniform(random, -95.0, 95.0));
            }
        } while (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] > 95.0f * 95.0f);
        const int16_t distance = distances[static_cast<std::size_t>(pick(random, 0, int(distances.size()) - 1))];
        addProjection(cases, random, p[0], p[1], p[2], distance);
    }
    // Other views: translations that bring points close to the eye or behind
    // it, other viewports.
    for (int i = 0; i < 5000; ++i) {
        const auto coordinate = [&] { return static_cast<float>(uniform(random, -95.0, 95.0)); };
        addProjection(cases, random, coordinate(), coordinate(), coordinate(),
                      static_cast<int16_t>(pick(random, -32768, 32767)),
                      static_cast<float>(uniform(random, 0, 1023)), static_cast<float>(uniform(random, 0, 1023)),
                      static_cast<float>(uniform(random, -300, 300)), static_cast<float>(uniform(random, -300, 300)),
                      static_cast<float>(uniform(random, -300, 100)));
    }
    expectSameBits(cases);
}

// A viewport maximum for which the point at coordinate (before the scale)
// lands within a few units in the last place of halfway between two pixels:
// there the scale's rounding to single precision decides the pixel.
float nearHalfwayMaximum(Random& random, int coordinate, int virtualMax) {
    const double scale = uniform(random, 0.05, 1.5);
    const double halfway = std::floor(coordinate * scale) + 0.5;
    return static_cast<float>(halfway / coordinate * virtualMax);
}

TEST(X87Witness, ViewportMapping) {
    Random random(0x5eed0004);
    std::vector<std::string> cases;
    const auto add = [&](int x, int y, float maxX, float maxY) {
        CaseLine line('M');
        line << static_cast<int16_t>(x) << static_cast<int16_t>(y) << maxX << maxY;
        cases.push_back(line.str());
    };
    // The viewports of the program on every pixel of the virtual screen and
    // some way beyond it.
    for (int x = -500; x <= 500; x += 1) {
        add(x, x * 3 / 5, 359.0f, 299.0f);
        add(-x, x, 319.0f, 199.0f);
    }
    for (int i = 0; i < 20000; ++i) {
        const int x = pick(random, -1200, 1200);
        const int y = pick(random, -1200, 1200);
        switch (pick(random, 0, 3)) {
            case 0:
                add(x, y, static_cast<float>(pick(random, 0, 1023)), static_cast<float>(pick(random, 0, 1023)));
                break;
            case 1:
                add(x, y, static_cast<float>(uniform(random, 0, 1023)), static_cast<float>(uniform(random, 0, 1023)));
                break;
            default: {
                const int sx = x + virtualCentreX == 0 ? 1 : x + virtualCentreX;
                const int sy = y + virtualCentreY == 0 ? 1 : y + virtualCentreY;
                add(sx - virtualCentreX, sy - virtualCentreY, nearHalfwayMaximum(random, sx, virtualMaxX),
                    nearHalfwayMaximum(random, sy, virtualMaxY));
            }
        }
    }
    // Coordinates that projectPoint gives for points far out of view.
    for (const int x : {-32768, -32767, -30000, -399, 0, 30000, 32367, 32368, 32767}) {
        add(x, x, 359.0f, 299.0f);
        add(x, -x, static_cast<float>(uniform(random, 0, 1023)), static_cast<float>(uniform(random, 0, 1023)));
    }
    expectSameBits(cases);
}

// Rotation steps a run can have: what the conversion gives for typical
// arguments, steps of any size the check lets through, and negative ones.
float randomStep(Random& random) {
    switch (pick(random, 0, 4)) {
        case 0:
            return argumentToStep(std::to_string(uniform(random, 0.0, 0.3)).c_str());
        case 1:
            return static_cast<float>(uniform(random, 0.0, 0.3));
        case 2:
            return std::ldexp(static_cast<float>(uniform(random, 0.5, 1.0)), pick(random, -149, -2));
        case 3:
            return -std::ldexp(static_cast<float>(uniform(random, 0.5, 1.0)), pick(random, -149, 20));
        default:
            return argumentToStep("0.01");
    }
}

TEST(X87Witness, TurnAndZoomSequences) {
    Random random(0x5eed0002);
    std::vector<std::string> cases;
    for (int i = 0; i < 6000; ++i) {
        const float step = randomStep(random);
        float zoom = 9.0f;
        if (pick(random, 0, 3) == 0) {
            zoom = pick(random, 0, 1) == 0 ? static_cast<float>(uniform(random, 0.0, 50.0))
                                           : static_cast<float>(pick(random, 1, 16)) / 4.0f;
        }
        const double a0 = randomAngle(random);
        const double a2 = randomAngle(random);
        const auto distance = static_cast<int16_t>(pick(random, 0, 1) == 0 ? 500 + 9 * pick(random, -56, 23)
                                                                           : pick(random, -10, 710));
        auto vertical = static_cast<int16_t>(pick(random, 0, 1) == 0 ? 100 : pick(random, 0, 199));
        auto horizontal = static_cast<int16_t>(pick(random, 0, 1) == 0 ? 150 : pick(random, 0, 639));
        CaseLine line('Z');
        line << step << zoom << a0 << a2 << distance << vertical << horizontal;
        const int frames = pick(random, 1, 60);
        line.count(static_cast<std::size_t>(frames));
        for (int f = 0; f < frames; ++f) {
            // Mostly small moves or none, sometimes anywhere at all.
            if (pick(random, 0, 9) == 0) {
                vertical = static_cast<int16_t>(pick(random, -32768, 32767));
                horizontal = static_cast<int16_t>(pick(random, -32768, 32767));
            } else {
                vertical = static_cast<int16_t>(vertical + pick(random, -2, 2));
                horizontal = static_cast<int16_t>(horizontal + pick(random, -2, 2));
            }
            const auto button = [&]() -> uint16_t {
                const int b = pick(random, 0, 9);
                return b < 6 ? 0 : b < 9 ? 255 : static_cast<uint16_t>(pick(random, 1, 65535));
            };
            line << vertical << horizontal << button() << button();
        }
        cases.push_back(line.str());
    }
    expectSameBits(cases);
}

// ---- decimal texts ----------------------------------------------------------

// The exact decimal value of odd x 2^exponent.
std::string exactDecimal(uint64_t odd, int exponent) {
    std::vector<uint32_t> limbs;  // base 10^9, least significant first
    for (uint64_t n = odd; n != 0; n /= 1000000000) {
        limbs.push_back(static_cast<uint32_t>(n % 1000000000));
    }
    const auto multiply = [&](uint32_t factor) {
        uint64_t carry = 0;
        for (uint32_t& limb : limbs) {
            carry += uint64_t{limb} * factor;
            limb = static_cast<uint32_t>(carry % 1000000000);
            carry /= 1000000000;
        }
        if (carry != 0) {
            limbs.push_back(static_cast<uint32_t>(carry));
        }
    };
    for (int i = 0; i < exponent; ++i) {
        multiply(2);
    }
    for (int i = 0; i < -exponent; ++i) {
        multiply(5);  // odd x 5^k / 10^k
    }
    std::string digits = std::to_string(limbs.back());
    for (std::size_t i = limbs.size() - 1; i-- > 0;) {
        const std::string part = std::to_string(limbs[i]);
        digits += std::string(9 - part.size(), '0') + part;
    }
    if (exponent >= 0) {
        return digits;
    }
    const auto places = static_cast<std::size_t>(-exponent);
    if (digits.size() <= places) {
        digits.insert(0, places - digits.size() + 1, '0');
    }
    digits.insert(digits.size() - places, ".");
    return digits;
}

// The point halfway between a positive double (or float) and the next one up.
std::string halfwayAbove(double value) {
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);
    auto significand = static_cast<uint64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    if (exponent < -1074) {  // subnormal: fewer significant bits
        significand >>= -1074 - exponent;
        exponent = -1074;
    }
    return exactDecimal(2 * significand + 1, exponent - 1);
}
std::string halfwayAbove(float value) {
    int exponent = 0;
    const float fraction = std::frexp(value, &exponent);
    auto significand = static_cast<uint64_t>(std::ldexp(fraction, 24));
    exponent -= 24;
    if (exponent < -149) {
        significand >>= -149 - exponent;
        exponent = -149;
    }
    return exactDecimal(2 * significand + 1, exponent - 1);
}

std::string randomDigits(Random& random, int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) {
        digits += static_cast<char>('0' + pick(random, 0, 9));
    }
    return digits;
}

void addArgument(std::vector<std::string>& cases, const char* text) {
    cases.push_back(CaseLine('A').text(text).str());
}

// The two texts just below and just above the point halfway between a
// positive float and the next one up, closer to it than half a double's
// step there: a conversion by way of a double would meet the tie.
void addNearFloatHalfway(std::vector<std::string>& cases, float value) {
    int exponent = 0;
    const float fraction = std::frexp(value, &exponent);
    auto significand = static_cast<uint64_t>(std::ldexp(fraction, 24));
    exponent -= 24;
    if (value == 0.0f) {
        exponent = -149;
    } else if (exponent < -149) {
        significand >>= -149 - exponent;
        exponent = -149;
    }
    const uint64_t middle = 2 * significand + 1;
    int shift = 56;  // the offset 1 below is 2^-56 to 2^-55 of the value
    for (uint64_t m = middle; m > 1; m >>= 1) {
        --shift;
    }
    for (const uint64_t near : {(middle << shift) - 1, (middle << shift) + 1}) {
        addArgument(cases, exactDecimal(near, exponent - 1 - shift).c_str());
    }
}

// A halfway text, and just above and just below it.
void addHalfway(std::vector<std::string>& cases, const std::string& text) {
    addArgument(cases, text.c_str());
    addArgument(cases, (text + "000000000000000000001").c_str());
    std::string below = text;
    below.back() = '4';  // every halfway expansion ends in 5
    addArgument(cases, (below + "9999999999999999999").c_str());
    addArgument(cases, ("-" + text).c_str());
}

TEST(X87Witness, ArgumentConversion) {
    Random random(0x5eed0003);
    std::vector<std::string> cases;
    addArgument(cases, nullptr);
    for (const char* text :
         {"", " ", "0", "-0", "+0.0", "0.01", "0.3", "0.30000001", "0.300000011920928955078125",
          "0.3000000119209289", "0.29999998", "1", "-1", "0.5", ".5", "+.5", "5.", ".", "-", "+", "1e", "1e+",
          "1e-", "  \t\n0.1", "\v\f\r-0.2", "abc", "0x10", "1e400", "-1e400", "1e-400", "-1e-400",
          "4.9e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "1.7976931348623157e308",
          "1.7976931348623158e308", "1.7976931348623159e308", "3.4028234663852886e38",
          "3.4028235677973365e38", "3.4028235677973367e38", "-3.4028235677973367e38", "1.401298464324817e-45",
          "7.006492321624085e-46", "7.006492321624086e-46", "1.1754943508222875e-38", "+INF", "-INF", "INF",
          "+NAN", "-NAN", "NAN", "+inf", "1e999999999999", "1e-999999999999", "0.0000000000000000000000001e25",
          // within a double's step of halfway between two floats
          "0.29999999701976776", "0.299999967217445374", "7.0064923216240854e-46", "-7.0064923216240854e-46",
          "7.0064923216240853e-46", "340282356779733661637539395458142568447"}) {
        addArgument(cases, text);
    }
    // Short and medium decimals of every size.
    for (int i = 0; i < 20000; ++i) {
        std::string text = pick(random, 0, 3) == 0 ? "-" : "";
        const int digits = pick(random, 1, 30);
        std::string number = randomDigits(random, digits);
        number.insert(static_cast<std::size_t>(pick(random, 0, digits)), ".");
        text += number;
        if (pick(random, 0, 1) == 0) {
            text += "e" + std::to_string(pick(random, -340, 320));
        }
        addArgument(cases, text.c_str());
    }
    // Steps a user gives: 0.0 to 0.4 with up to 20 places.
    for (int i = 0; i < 10000; ++i) {
        addArgument(cases, ("0." + std::to_string(pick(random, 0, 3)) + randomDigits(random, pick(random, 0, 19))).c_str());
    }
    // Long texts: up to some 1200 significant digits, and long runs of zeros.
    for (int i = 0; i < 300; ++i) {
        std::string text = randomDigits(random, pick(random, 1, 40)) + "." + randomDigits(random, pick(random, 700, 1200));
        addArgument(cases, text.c_str());
        addArgument(cases, ("0." + std::string(static_cast<std::size_t>(pick(random, 280, 330)), '0') +
                            randomDigits(random, pick(random, 1, 900)))
                               .c_str());
    }
    // Halfway between neighbouring doubles, normal and subnormal, and between
    // neighbouring floats (which the conversion to double keeps exactly).
    for (int i = 0; i < 600; ++i) {
        addHalfway(cases, halfwayAbove(std::ldexp(uniform(random, 0.5, 1.0), pick(random, -1073, 1024))));
        addHalfway(cases, halfwayAbove(std::ldexp(static_cast<float>(uniform(random, 0.5, 1.0)), pick(random, -148, 128))));
        addHalfway(cases, halfwayAbove(static_cast<float>(uniform(random, 0.0, 0.3))));
        addHalfway(cases, halfwayAbove(uniform(random, 0.0, 0.3)));
        addNearFloatHalfway(cases, std::ldexp(static_cast<float>(uniform(random, 0.5, 1.0)), pick(random, -148, 128)));
        addNearFloatHalfway(cases, static_cast<float>(uniform(random, 0.0, 0.3)));
    }
    addNearFloatHalfway(cases, std::nextafter(0.3f, 0.0f));
    addNearFloatHalfway(cases, std::numeric_limits<float>::denorm_min());
    addNearFloatHalfway(cases, 0.0f);
    addNearFloatHalfway(cases, std::numeric_limits<float>::max());
    addHalfway(cases, halfwayAbove(0.3));
    addHalfway(cases, halfwayAbove(std::nextafter(0.3f, 0.0f)));
    addHalfway(cases, halfwayAbove(std::numeric_limits<float>::max()));
    addHalfway(cases, halfwayAbove(std::numeric_limits<double>::denorm_min()));
    expectSameBits(cases);
}

}  // namespace

// The DOS run time in DOSBox: the argument vector from the command tail,
// environment values, the FPU set-up and sine and cosine against the C
// library of this machine (DOSBox's 387 computes them in double precision,
// as the C library does), and the conversion of decimal text to a float on
// that FPU against the C library's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dos/dosbox.h"
#include "tests/dos/step_cases.h"
#include "tests/dos/trig_cases.h"

namespace {

struct TailCase {
    const char* name;
    const char* tail;                    // as typed after PROBE.COM
    std::vector<std::string> arguments;  // argv[1] on
};

const TailCase tailCases[] = {
    {"None", "", {}},
    {"LeadingBlanks", "    0.05", {"0.05"}},
    {"SeveralWords", " 0.1xyz  -1 +INF", {"0.1xyz", "-1", "+INF"}},
    {"QuotedBlankAndEmpty", " \"a b\" \"\" c\"d e\"f", {"a b", "", "cd ef"}},
};

std::string bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(b));
    return text;
}

class DosRuntime : public ::testing::Test {
protected:
    // Runs PROBE.COM with every tail in one DOSBox session, the output of
    // run n in Pn.TXT.
    static void SetUpTestSuite() {
        dosbox::Xvfb x;
        ASSERT_TRUE(x.ok()) << x.error();
        dosbox::Session session;
        session.copyIn(PROBE_COM, "PROBE.COM");
        // 127 characters fit the run time's copy of a value; 128 do not, and
        // such a value is not given out cut short.
        std::vector<std::string> lines = {"@echo off", "set ZOLPROBE=a=b c", "set ZOLFITS=" + std::string(127, 'F'),
                                          "set ZOLLONG=" + std::string(128, 'L')};
        int n = 0;
        for (const auto& c : tailCases) {
            lines.push_back(std::string("PROBE.COM") + c.tail + " > P" + std::to_string(n++) + ".TXT");
        }
        lines.push_back("echo done> DONE.TXT");
        ASSERT_TRUE(session.start(x, lines)) << session.error() << session.log();
        ASSERT_TRUE(session.waitExit(dosbox::Seconds(60))) << session.log();
        ASSERT_TRUE(testsupport::fileExists(session.path("DONE.TXT"))) << session.log();
        outputs().clear();
        for (int i = 0; i < n; ++i) outputs().push_back(testsupport::readText(session.path("P" + std::to_string(i) + ".TXT")));
    }

    static std::vector<std::string>& outputs() {
        static std::vector<std::string> o;
        return o;
    }

    static std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
        std::vector<std::string> found;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
        }
        return found;
    }
};

TEST_F(DosRuntime, CommandTailBecomesTheArgumentVector) {
    ASSERT_EQ(outputs().size(), std::size(tailCases));
    for (size_t i = 0; i < std::size(tailCases); ++i) {
        const TailCase& c = tailCases[i];
        std::vector<std::string> want;
        for (const auto& a : c.arguments) want.push_back("[" + a + "]");
        EXPECT_EQ(linesStartingWith(outputs()[i], "arg "), want) << c.name;
        EXPECT_EQ(outputs()[i].find("not ended"), std::string::npos) << c.name;
    }
}

TEST_F(DosRuntime, EnvironmentValuesAreFoundByTheirWholeName) {
    ASSERT_FALSE(outputs().empty());
    EXPECT_EQ(linesStartingWith(outputs()[0], "env "),
              (std::vector<std::string>{"COMSPEC [Z:\\COMMAND.COM]", "COMSPE unset", "ZOLPROBE [a=b c]",
                                        "ZOLNOTSET unset", "ZOLFITS [" + std::string(127, 'F') + "]",
                                        "ZOLLONG unset"}));
}

TEST_F(DosRuntime, FpuStartsInExtendedPrecisionRoundingToNearest) {
    ASSERT_FALSE(outputs().empty());
    // All exceptions masked, precision control 11b (64-bit significand),
    // rounding control 00b (nearest).
    EXPECT_EQ(linesStartingWith(outputs()[0], "fpu "), std::vector<std::string>{"037f"});
}

// Rounded once from the text, also where a double on the way would meet a
// tie: DOSBox's FPU holds the 32 bits the conversion keeps for a float.
TEST_F(DosRuntime, DecimalToFloatRoundsOnceOnADoubleOnlyFpu) {
    ASSERT_FALSE(outputs().empty());
    const std::vector<std::string> got = linesStartingWith(outputs()[0], "step ");
    ASSERT_EQ(got.size(), std::size(stepTexts));
    for (size_t i = 0; i < got.size(); ++i) {
        const float want = std::strtof(stepTexts[i], nullptr);
        uint32_t bits;
        std::memcpy(&bits, &want, sizeof bits);
        char text[12];
        std::snprintf(text, sizeof text, "%08x", bits);
        EXPECT_EQ(got[i], text) << stepTexts[i];
    }
}

TEST_F(DosRuntime, SineAndCosineAgreeWithTheCLibrary) {
    ASSERT_FALSE(outputs().empty());
    std::vector<std::string> got = linesStartingWith(outputs()[0], "trig ");
    ASSERT_EQ(got.size(), std::size(trigArguments));
    for (size_t i = 0; i < got.size(); ++i) {
        double x;
        std::memcpy(&x, &trigArguments[i], sizeof x);
        std::istringstream fields(got[i]);
        std::string xs, ss, cs;
        fields >> xs >> ss >> cs;
        EXPECT_EQ(xs, bits(x)) << "argument " << i;
        if (std::isnan(std::sin(x))) {
            // Infinities and NaN: a NaN (exponent all ones, fraction not 0).
            for (const std::string& r : {ss, cs}) {
                uint64_t b = std::stoull(r, nullptr, 16);
                EXPECT_EQ(b & 0x7ff0000000000000ull, 0x7ff0000000000000ull) << "argument " << xs << ": " << r;
                EXPECT_NE(b & 0x000fffffffffffffull, 0u) << "argument " << xs << ": " << r;
            }
        } else {
            EXPECT_EQ(ss, bits(std::sin(x))) << "sine of " << x;
            EXPECT_EQ(cs, bits(std::cos(x))) << "cosine of " << x;
        }
    }
}

}  // namespace

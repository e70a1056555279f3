// The software extended type against the x87: a deterministic sample of each
// operation (extended-compare runs tens of millions), every pair of a table
// of edge values, and the limits the program takes from it.
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <vector>

#include "tests/render/extended_compare.h"

namespace {

using extcmp::Operation;

void expectNoDifference(const extcmp::Outcome& outcome, const char* what) {
    EXPECT_EQ(outcome.differing, 0u) << what << ", of " << outcome.compared << " compared";
    for (const std::string& example : outcome.examples) {
        ADD_FAILURE() << what << ": " << example;
    }
}

class Sample : public testing::TestWithParam<Operation> {};

// Each operation on 250,000 operands of every kind (the 16-bit loads: every
// value, then random ones).
TEST_P(Sample, SameBitsAsTheX87) {
    const extcmp::Outcome outcome = extcmp::run(GetParam(), 250000, 20261225);
    EXPECT_EQ(outcome.compared, 250000u);
    expectNoDifference(outcome, extcmp::name(GetParam()));
}

std::string testName(const testing::TestParamInfo<Operation>& operation) {
    switch (operation.param) {
        case Operation::LoadFloat: return "LoadFloat";
        case Operation::LoadDouble: return "LoadDouble";
        case Operation::LoadInt16: return "LoadInt16";
        case Operation::LoadInt32: return "LoadInt32";
        case Operation::Add: return "Add";
        case Operation::Subtract: return "Subtract";
        case Operation::Multiply: return "Multiply";
        case Operation::Divide: return "Divide";
        case Operation::Negate: return "Negate";
        case Operation::StoreFloat: return "StoreFloat";
        case Operation::StoreDouble: return "StoreDouble";
        case Operation::StoreNearestInt16: return "StoreNearestInt16";
        case Operation::StoreTruncatedInt16: return "StoreTruncatedInt16";
        case Operation::Compare: return "Compare";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Operations, Sample, testing::ValuesIn(extcmp::allOperations), testName);

// Values where the rules meet: the special encodings, the ends of the
// formats' ranges, the halfway points of the integer, float and double
// stores, and a unit in the last place either side of each.
std::vector<SoftExtended> edgeValues() {
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double bases[] = {
        0.0L,
        1.0L,
        0.5L,
        1.5L,
        2.5L,
        3.0L,
        32767.5L,
        32768.5L,  // -32768.5 with the sign below: the even -32768, which fits
        32766.5L,
        65535.5L,
        0x1p-16382L,                                         // smallest normal
        std::numeric_limits<long double>::max(),
        std::numeric_limits<long double>::denorm_min(),
        static_cast<long double>(FLT_MAX) + 0x1p103L,        // halfway from FLT_MAX to 2^128
        static_cast<long double>(FLT_MIN),
        static_cast<long double>(FLT_TRUE_MIN) / 2,          // halfway from 0 to the smallest subnormal
        1.0L + 0x1p-24L,                                     // halfway between floats
        static_cast<long double>(DBL_MAX) + 0x1p970L,        // halfway from DBL_MAX to 2^1024
        static_cast<long double>(DBL_MIN),
        static_cast<long double>(DBL_TRUE_MIN) / 2,
        1.0L + 0x1p-53L,                                     // halfway between doubles
        0x1p16383L,
        inf,
    };
    std::vector<SoftExtended> values;
    for (const long double base : bases) {
        for (const long double v : {base, -base}) {
            const SoftExtended x(v);
            values.push_back(x);
            if (v != 0 && !std::isinf(v)) {
                values.push_back(extcmp::Operands::offsetByUnits(x, -1));
                values.push_back(extcmp::Operands::offsetByUnits(x, 1));
            }
        }
    }
    for (const uint16_t sign : {uint16_t{0}, uint16_t{0x8000}}) {
        const uint16_t top = sign | extcmp::maxField;
        values.push_back(SoftExtended::fromBits(top, 0xC000000000000000ull));  // quiet, the default payload
        values.push_back(SoftExtended::fromBits(top, 0xC000000000000001ull));
        values.push_back(SoftExtended::fromBits(top, 0xFFFFFFFFFFFFFFFFull));
        values.push_back(SoftExtended::fromBits(top, 0x8000000000000001ull));  // signalling
        values.push_back(SoftExtended::fromBits(top, 0xBFFFFFFFFFFFFFFFull));
        values.push_back(SoftExtended::fromBits(sign, 0x7FFFFFFFFFFFFFFFull));  // the largest denormal
    }
    return values;
}

TEST(SoftExtended, EveryPairOfEdgeValuesAsOnTheX87) {
    const std::vector<SoftExtended> values = edgeValues();
    for (const Operation op : {Operation::Add, Operation::Subtract, Operation::Multiply, Operation::Divide}) {
        extcmp::Outcome outcome;
        for (const SoftExtended a : values) {
            for (const SoftExtended b : values) {
                extcmp::compareBinary(op, a, b, outcome);
            }
        }
        expectNoDifference(outcome, extcmp::name(op));
    }
    extcmp::Outcome order;
    for (const SoftExtended a : values) {
        for (const SoftExtended b : values) {
            extcmp::compareOrder(a, b, order);
        }
    }
    expectNoDifference(order, extcmp::name(Operation::Compare));
    for (const Operation op : {Operation::Negate, Operation::StoreFloat, Operation::StoreDouble,
                               Operation::StoreNearestInt16, Operation::StoreTruncatedInt16}) {
        extcmp::Outcome outcome;
        for (const SoftExtended a : values) {
            extcmp::compareUnary(op, a, outcome);
        }
        expectNoDifference(outcome, extcmp::name(op));
    }
}

// What the program takes from numeric_limits: the same bits as long double's.
TEST(SoftExtended, LimitsAreLongDoublesOnTheX87) {
    using Soft = std::numeric_limits<SoftExtended>;
    using X87 = std::numeric_limits<long double>;
    const auto same = [](SoftExtended soft, long double x87) { return extcmp::sameBits(x87, soft); };
    EXPECT_TRUE(same(Soft::infinity(), X87::infinity()));
    EXPECT_TRUE(same(Soft::quiet_NaN(), X87::quiet_NaN()));
    EXPECT_TRUE(same(Soft::signaling_NaN(), X87::signaling_NaN()));
    EXPECT_TRUE(same(Soft::max(), X87::max()));
    EXPECT_TRUE(same(Soft::lowest(), X87::lowest()));
    EXPECT_TRUE(same(Soft::min(), X87::min()));
    EXPECT_TRUE(same(Soft::denorm_min(), X87::denorm_min()));
    EXPECT_TRUE(same(Soft::epsilon(), X87::epsilon()));
    EXPECT_EQ(Soft::digits, X87::digits);
    EXPECT_EQ(Soft::min_exponent, X87::min_exponent);
    EXPECT_EQ(Soft::max_exponent, X87::max_exponent);
}

// The conversions the program's constants go through at compile time give
// the bits of the same conversions at run time.
TEST(SoftExtended, ConstantsAreWorkedOutAsAtRunTime) {
    constexpr SoftExtended bound = 0x1.ffffffp127;
    constexpr SoftExtended minusBound = -bound;
    constexpr SoftExtended sum = SoftExtended(1.0f) / 3 + SoftExtended(int16_t{-7});
    volatile long double third = 1.0L;
    EXPECT_TRUE(extcmp::sameBits(0x1.ffffffp127L, bound));
    EXPECT_TRUE(extcmp::sameBits(-0x1.ffffffp127L, minusBound));
    EXPECT_TRUE(extcmp::sameBits(third / 3 + -7, sum));
}

}  // namespace

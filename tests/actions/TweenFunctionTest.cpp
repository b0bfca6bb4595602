/*
 * Checks the easing curves bit for bit against precomputed single-precision results, then by
 * direct calls with exact values and inputs outside 0 to 1. TweenTable.inc is included three
 * times: plain for the named curves, and with TWEEN_TABLE_BEZIER or TWEEN_TABLE_CUSTOM defined for
 * rows of the two other layouts, so each struct's field order must match its section. The last
 * test compares tweenTo with the curve that each number must select.
 */
#include "stage/actions/TweenFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace stage {
namespace {

using namespace tweenfunc;

// Bit-for-bit equality; any not-a-number equals any other.
::testing::AssertionResult sameFloat(float actual, float expected) {
    // Not-a-number compares unequal even to itself and can have many bit patterns, so it is
    // handled before the byte comparison.
    if (std::isnan(actual) && std::isnan(expected)) return ::testing::AssertionSuccess();
    // Comparing bytes also tells 0.0 from -0.0, which == would take as equal.
    if (std::memcmp(&actual, &expected, sizeof(float)) == 0) return ::testing::AssertionSuccess();
    // Hexadecimal output shows the exact value, so a difference in the last bit stays visible.
    return ::testing::AssertionFailure() << std::hexfloat << actual << " is not " << expected;
}

// One table line. The curve name is the key into the two maps below, and the parameter reaches
// only curves that take a second argument.
struct Row {
    const char* curve;
    float time;
    float parameter;
    float expected;
};

// The values were computed independently (make_tween_table.py), each operation rounded
// to single precision.
const Row kTable[] = {
#include "TweenTable.inc"
};

TEST(TweenFunctionTest, EveryCurveMatchesTheIndependentTable) {
    using One = float (*)(float);
    using Two = float (*)(float, float);
    // The keys must be spelled as in the table, since a row finds its function by name alone.
    const std::map<std::string, One> one = {
        {"sineEaseIn", sineEaseIn},       {"sineEaseOut", sineEaseOut},     {"sineEaseInOut", sineEaseInOut},
        {"quadraticIn", quadraticIn},     {"quadraticOut", quadraticOut},   {"quadraticInOut", quadraticInOut},
        {"cubicEaseIn", cubicEaseIn},     {"cubicEaseOut", cubicEaseOut},   {"cubicEaseInOut", cubicEaseInOut},
        {"quartEaseIn", quartEaseIn},     {"quartEaseOut", quartEaseOut},   {"quartEaseInOut", quartEaseInOut},
        {"quintEaseIn", quintEaseIn},     {"quintEaseOut", quintEaseOut},   {"quintEaseInOut", quintEaseInOut},
        {"expoEaseIn", expoEaseIn},       {"expoEaseOut", expoEaseOut},     {"expoEaseInOut", expoEaseInOut},
        {"circEaseIn", circEaseIn},       {"circEaseOut", circEaseOut},     {"circEaseInOut", circEaseInOut},
        {"backEaseIn", backEaseIn},       {"backEaseOut", backEaseOut},     {"backEaseInOut", backEaseInOut},
        {"bounceTime", bounceTime},       {"bounceEaseIn", bounceEaseIn},   {"bounceEaseOut", bounceEaseOut},
        {"bounceEaseInOut", bounceEaseInOut},
    };
    const std::map<std::string, Two> two = {
        {"elasticEaseIn", elasticEaseIn}, {"elasticEaseOut", elasticEaseOut}, {"elasticEaseInOut", elasticEaseInOut},
        {"easeIn", easeIn},               {"easeOut", easeOut},               {"easeInOut", easeInOut},
    };
    std::map<std::string, int> rows;
    for (const Row& row : kTable) {
        SCOPED_TRACE(std::string(row.curve) + " at " + std::to_string(row.time) + " with " +
                     std::to_string(row.parameter));
        auto single = one.find(row.curve);
        if (single != one.end()) {
            EXPECT_TRUE(sameFloat(single->second(row.time), row.expected));
        } else {
            // A name found in neither map ends the test here, before at() would throw.
            ASSERT_EQ(two.count(row.curve), 1u);
            EXPECT_TRUE(sameFloat(two.at(row.curve)(row.time, row.parameter), row.expected));
        }
        // Every name counted here was found in one of the maps, and no name is in both, so equal
        // sizes at the end mean that no curve went without a row.
        rows[row.curve]++;
    }
    EXPECT_EQ(rows.size(), one.size() + two.size());  // every curve is in the table
}

TEST(TweenFunctionTest, BezierAndCustomCurvesMatchTheIndependentTable) {
    struct BezierRow {
        float a, b, c, d, t, expected;
    };
    const BezierRow beziers[] = {
#define TWEEN_TABLE_BEZIER
#include "TweenTable.inc"
#undef TWEEN_TABLE_BEZIER
    };
    for (const BezierRow& r : beziers)
        EXPECT_TRUE(sameFloat(bezieratFunction(r.a, r.b, r.c, r.d, r.t), r.expected)) << r.t;

    struct CustomRow {
        // Four points as x, y pairs: the y values sit at the odd indexes.
        float p[8];
        float t, expected;
    };
    CustomRow customs[] = {
#define TWEEN_TABLE_CUSTOM
#include "TweenTable.inc"
#undef TWEEN_TABLE_CUSTOM
    };
    for (CustomRow& r : customs) {
        EXPECT_TRUE(sameFloat(customEase(r.t, r.p), r.expected)) << r.t;
        // The same row goes through the dispatcher too, which must hand the eight floats on to
        // customEase.
        EXPECT_TRUE(sameFloat(tweenTo(r.t, CUSTOM_EASING, r.p), r.expected)) << r.t;
    }
}

TEST(TweenFunctionTest, NamedValuesAndUnclampedInputs) {
    EXPECT_EQ(expoEaseIn(0), 0);
    // The exponential curves do not all meet their ends: this one stops at 0.999, and the in-out
    // curve starts at 1/2048 and ends at 1 - 1/2048. Snapping them to 0 and 1 would break these
    // checks.
    EXPECT_EQ(expoEaseIn(1), 0.999f);
    EXPECT_EQ(expoEaseOut(1), 1);
    EXPECT_EQ(expoEaseInOut(0), 0.00048828125f);
    EXPECT_EQ(expoEaseInOut(1), 0.99951171875f);
    // 1 + 1/64: halfway through, the curve is already past its end value.
    EXPECT_EQ(elasticEaseOut(0.5f, 0.3f), 1.015625f);
    for (float t : {0.0f, 1.0f}) {
        EXPECT_EQ(elasticEaseIn(t, 0.3f), t);
        EXPECT_EQ(elasticEaseOut(t, 0.3f), t);
        // At the ends the time comes back unchanged, even with a period of 0.
        EXPECT_EQ(elasticEaseInOut(t, 0), t);
    }
    // The product is written out because 0.3f * 1.5f is one float step above 0.45f, and the
    // comparison is exact.
    EXPECT_EQ(elasticEaseInOut(0.3f, 0), elasticEaseInOut(0.3f, 0.3f * 1.5f));
    // Negative because the curve first backs away from its start. The literal is a rounded
    // decimal, so a few units in the last place are allowed.
    EXPECT_FLOAT_EQ(backEaseIn(0.5f), -0.0876975f);
    EXPECT_EQ(backEaseIn(1), 1);
    EXPECT_EQ(bounceEaseOut(0.5f), 0.765625f);
    EXPECT_EQ(bounceEaseOut(1), 1);
    // Times are not clamped: 2 leads to the square root of a negative number, and -1 below is
    // simply squared.
    EXPECT_TRUE(std::isnan(circEaseIn(2)));
    EXPECT_EQ(quadraticIn(-1), 1);
    // The y values 0, 0, 1, 1 make the curve 3t^2 - 2t^3, which is 0.1875 - 0.03125 = 0.15625 at
    // 0.25. The sevens in the x places must not affect it.
    float smooth[8] = {7, 0, 7, 0, 7, 1, 7, 1};
    EXPECT_FLOAT_EQ(customEase(0.25f, smooth), 3 * 0.0625f - 2 * 0.015625f);
    // Without points the time is returned as it is.
    EXPECT_EQ(customEase(0.25f, nullptr), 0.25f);
}

// The numbering is read from editor data: each number selects its curve, any other
// number the sine in-out curve.
TEST(TweenFunctionTest, TweenToMapsEachNumberToItsCurve) {
    float period[1] = {0.45f};
    struct Case {
        // A plain int, so that numbers outside the named range, such as 10000, can be listed.
        int type;
        std::function<float(float)> curve;
        float* parameter;
    };
    // Types 22 to 24 appear twice: with no parameter the period is 0.3, with one it is read from
    // the pointer.
    const Case cases[] = {
        {-1, [](float t) { return t; }, nullptr},
        {0, [](float t) { return t; }, nullptr},
        {1, sineEaseIn, nullptr},
        {2, sineEaseOut, nullptr},
        {3, sineEaseInOut, nullptr},
        {4, quadraticIn, nullptr},
        {5, quadraticOut, nullptr},
        {6, quadraticInOut, nullptr},
        {7, cubicEaseIn, nullptr},
        {8, cubicEaseOut, nullptr},
        {9, cubicEaseInOut, nullptr},
        {10, quartEaseIn, nullptr},
        {11, quartEaseOut, nullptr},
        {12, quartEaseInOut, nullptr},
        {13, quintEaseIn, nullptr},
        {14, quintEaseOut, nullptr},
        {15, quintEaseInOut, nullptr},
        {16, expoEaseIn, nullptr},
        {17, expoEaseOut, nullptr},
        {18, expoEaseInOut, nullptr},
        {19, circEaseIn, nullptr},
        {20, circEaseOut, nullptr},
        {21, circEaseInOut, nullptr},
        {22, [](float t) { return elasticEaseIn(t, 0.3f); }, nullptr},
        {23, [](float t) { return elasticEaseOut(t, 0.3f); }, nullptr},
        {24, [](float t) { return elasticEaseInOut(t, 0.3f); }, nullptr},
        {22, [](float t) { return elasticEaseIn(t, 0.45f); }, period},
        {23, [](float t) { return elasticEaseOut(t, 0.45f); }, period},
        {24, [](float t) { return elasticEaseInOut(t, 0.45f); }, period},
        {25, backEaseIn, nullptr},
        {26, backEaseOut, nullptr},
        {27, backEaseInOut, nullptr},
        {28, bounceEaseIn, nullptr},
        {29, bounceEaseOut, nullptr},
        {30, bounceEaseInOut, nullptr},
        {31, sineEaseInOut, nullptr},
        {-2, sineEaseInOut, nullptr},
        {10000, sineEaseInOut, nullptr},
    };
    for (const Case& c : cases) {
        // Two times in each half, so both branches of the in-out curves run, and none at the ends,
        // where many curves agree.
        for (float t : {0.1f, 0.35f, 0.6f, 0.85f}) {
            EXPECT_TRUE(sameFloat(tweenTo(t, static_cast<TweenType>(c.type), c.parameter), c.curve(t)))
                << "type " << c.type << " at " << t;
        }
    }
    // A stored period of 0 reaches the in-out curve as 0, which takes it as 0.45.
    float zero[1] = {0};
    // A stored 0 differs from a null parameter, which gives a period of 0.3 in the cases above.
    EXPECT_TRUE(sameFloat(tweenTo(0.3f, Elastic_EaseInOut, zero), elasticEaseInOut(0.3f, 0.3f * 1.5f)));
    EXPECT_EQ(Linear, 0);
    EXPECT_EQ(Bounce_EaseInOut, 30);
}

}  // namespace
}  // namespace stage

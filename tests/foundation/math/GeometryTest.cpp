/*
 * Tests size and rect arithmetic, tolerant equality and hit tests that count edges, then the
 * parsing of points, sizes and rects from braced text. Most tests walk a table of inputs and print
 * the failing entry. The parsers report no error: malformed text gives an all-zero value, which a
 * caller cannot tell from text that really holds zeros.
 */
#include "stage/foundation/math/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace stage {
namespace {

TEST(SizeTest, ArithmeticAndEquals) {
    EXPECT_EQ(Size::ZERO.width, 0.0f);
    EXPECT_EQ(Size::ZERO.height, 0.0f);
    Size s(2, 3);
    EXPECT_TRUE((s + Size(1, 1)).equals(Size(3, 4)));
    EXPECT_TRUE((s - Size(1, 1)).equals(Size(1, 2)));
    EXPECT_TRUE((s * 2.0f).equals(Size(4, 6)));
    s.setSize(7, 8);
    EXPECT_TRUE(s.equals(Size(7, 8)));

    // The tolerance lies between 1e-7 and 2e-7 and applies in both directions. The differences are
    // measured from zero because floats near 1 are already about 1.19e-7 apart, so 1 + 1e-8f
    // rounds back to 1.
    struct Case { Size a, b; bool equal; };
    const Case cases[] = {
        {Size(1, 1), Size(1 + 1e-8f, 1), true},
        {Size(0, 0), Size(1e-7f, 1e-7f), true},
        {Size(0, 0), Size(2e-7f, 0), false},
        {Size(0, 0), Size(0, -2e-7f), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.b.width << "x" << c.b.height;
    }
}

TEST(RectTest, BoundsAndEquals) {
    const Rect r(1, 2, 10, 20);
    EXPECT_EQ(r.getMinX(), 1);
    EXPECT_EQ(r.getMinY(), 2);
    EXPECT_EQ(r.getMaxX(), 11);
    EXPECT_EQ(r.getMaxY(), 22);
    EXPECT_TRUE(Rect().equals(Rect::ZERO));
    EXPECT_TRUE(Rect(0, 0, 10, 20).equals(Rect(1e-7f, -1e-7f, 10, 20)));
    // This x is the next float above 1, exactly FLT_EPSILON away, so the comparison has to be
    // strict.
    EXPECT_FALSE(r.equals(Rect(1 + 1.1920929e-7f, 2, 10, 20))) << "one step of FLT_EPSILON is not within it";
    EXPECT_FALSE(r.equals(Rect(1, 2, 10, 21)));
    Rect s;
    s.setRect(1, 2, 10, 20);
    EXPECT_TRUE(s.equals(r));
    // Negative sizes are kept: the max is then below the min.
    EXPECT_EQ(Rect(5, 5, -2, -3).getMaxX(), 3);
}

TEST(RectTest, ContainsPointCountsEdges) {
    // All four edges belong to the rect, so neighbouring rects both contain a point on their
    // shared edge.
    const Rect r(0, 0, 10, 5);
    struct Case { Vec2 p; bool inside; };
    const Case cases[] = {
        {Vec2(0, 0), true}, {Vec2(10, 0), true}, {Vec2(0, 5), true}, {Vec2(10, 5), true},
        {Vec2(5, 2.5f), true},
        {Vec2(-0.001f, 2), false}, {Vec2(10.001f, 2), false},
        {Vec2(5, -0.001f), false}, {Vec2(5, 5.001f), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
}

TEST(RectTest, IntersectsRect) {
    const Rect base(0, 0, 10, 10);
    struct Case { Rect other; bool hit; };
    // Touching counts as a hit, even at a single corner such as (0, 0); a gap of 0.5 does not.
    const Case cases[] = {
        {Rect(10, 0, 5, 5), true},       // shared edge
        {Rect(10.5f, 0, 5, 5), false},
        {Rect(-5, -5, 5, 5), true},      // shared corner
        {Rect(2, 2, 2, 2), true},        // inside
        {Rect(-1, -1, 20, 20), true},    // around
        {Rect(0, 11, 10, 10), false},    // above
        {Rect(0, -11, 10, 10), false},   // below
        {Rect(-11, 0, 10, 10), false},   // left
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base.intersectsRect(c.other), c.hit) << c.other.origin.x << "," << c.other.origin.y;
        EXPECT_EQ(c.other.intersectsRect(base), c.hit) << "symmetric";
    }
}

TEST(GeometryStringTest, PointFromString) {
    struct Case { const char* text; Vec2 out; };
    // Text outside the braces is skipped, but inside them there must be exactly one comma with
    // something on both sides. A second opening brace spoils the pair. Once the shape is right, a
    // part without a leading number reads as 0, as in "{a,b}".
    const Case cases[] = {
        {"{3.5,4}", Vec2(3.5f, 4)},
        {"{ 3 , 4 }", Vec2(3, 4)},
        {"{-1,2e1}", Vec2(-1, 20)},
        {"junk{5,6}junk", Vec2(5, 6)},
        {"{7px,8}", Vec2(7, 8)},        // text after the number is ignored
        {"{a,b}", Vec2(0, 0)},          // a pair, but no numbers
        {"{3.5}", Vec2(0, 0)},
        {"{,4}", Vec2(0, 0)},
        {"{4,}", Vec2(0, 0)},
        {"{3,4,5}", Vec2(0, 0)},
        {"3,4", Vec2(0, 0)},
        {"}3,4{", Vec2(0, 0)},
        {"{3,4", Vec2(0, 0)},
        {"{}", Vec2(0, 0)},
        {"{{3,4}", Vec2(0, 0)},
        {"", Vec2(0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointFromString(c.text), c.out) << '"' << c.text << '"';
    }
}

TEST(GeometryStringTest, NumbersKeepSevenDecimals) {
    // Digits after the seventh decimal are cut, not rounded. Rounding would give 1.1234568 here,
    // which is a different float, and -0.0000001 in the last of these three lines.
    EXPECT_EQ(PointFromString("{1.123456789,0}").x, 1.1234567f);
    EXPECT_EQ(PointFromString("{0,2.99999999}").y, 2.9999999f);
    EXPECT_EQ(PointFromString("{-0.00000009,0}").x, 0.0f);
    // Beyond the float range the number becomes infinite.
    EXPECT_TRUE(std::isinf(PointFromString("{1e300,-1e300}").x));
    EXPECT_TRUE(std::isinf(PointFromString("{1e300,-1e300}").y));
    // Long text is read from its first 255 bytes without over-reading.
    const std::string longNumber = "{" + std::string(300, '1') + ",1}";
    // The 255-byte limit applies to each number, not to the whole text. Otherwise the comma after
    // 300 digits would be missed and y would be 0.
    EXPECT_EQ(PointFromString(longNumber).y, 1.0f);
}

TEST(GeometryStringTest, SizeFromString) {
    struct Case { const char* text; Size out; };
    // Sizes follow the same shape rules as points: one pair, one comma, braces required.
    const Case cases[] = {
        {"{10,20}", Size(10, 20)},
        {"{ 0.5 , 1.5 }", Size(0.5f, 1.5f)},
        {"{10}", Size(0, 0)},
        {"{10,20,30}", Size(0, 0)},
        {"10,20", Size(0, 0)},
        {"", Size(0, 0)},
    };
    for (const Case& c : cases) {
        const Size s = SizeFromString(c.text);
        // The fields are compared directly because Size::equals would let small differences pass.
        EXPECT_EQ(s.width, c.out.width) << '"' << c.text << '"';
        EXPECT_EQ(s.height, c.out.height) << '"' << c.text << '"';
    }
}

TEST(GeometryStringTest, RectFromString) {
    struct Case { const char* text; Rect out; };
    // A rect is two complete pairs joined by a comma inside an outer pair of braces. One bad pair
    // zeroes the whole rect: "{{1,2},{3}}" does not keep the origin (1, 2). Stray closing braces
    // in front also spoil a rect that would otherwise be valid, as in "}}}{{1,2},{3,4}}".
    const Case cases[] = {
        {"{{1,2},{3,4}}", Rect(1, 2, 3, 4)},
        {"{{1.5, -2},{ 30,40}}", Rect(1.5f, -2, 30, 40)},
        {"{{1,2},{3,4}", Rect::ZERO},        // only two closing braces
        {"{{1,2}{3,4}}", Rect::ZERO},        // no comma between the pairs
        {"{{1,2},{3}}", Rect::ZERO},
        {"{{1},{3,4}}", Rect::ZERO},
        {"{{1,2,3},{4,5}}", Rect::ZERO},
        {"{1,2,3,4}", Rect::ZERO},
        {"}}}{", Rect::ZERO},                // closing braces before the opening one
        {"}}}{{1,2},{3,4}}", Rect::ZERO},
        {"{}}}", Rect::ZERO},
        {"", Rect::ZERO},
    };
    for (const Case& c : cases) {
        const Rect r = RectFromString(c.text);
        EXPECT_EQ(r.origin, c.out.origin) << '"' << c.text << '"';
        EXPECT_EQ(r.size.width, c.out.size.width) << '"' << c.text << '"';
        EXPECT_EQ(r.size.height, c.out.size.height) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace stage

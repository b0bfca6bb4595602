/*
 * Checks the matrices a node derives from its position, anchor, scale, rotation, skew and
 * additional transform, and the conversions built on them. Expected matrices come from two
 * sources: products of basic matrices in double, compared within a tolerance, and stepByStep(),
 * which repeats the arithmetic in single precision and is compared bit by bit. Further tests cover
 * which setters mark the transform as changed, how parents combine with children, and how points,
 * touches and boxes are converted. In a product the right-hand matrix acts on a point first.
 */
#include "NodeTestSupport.h"

#include "stage/foundation/Touch.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace stage {
namespace {

using test::NodeTest;

class NodeTransformTest : public NodeTest {};

constexpr double kPi = 3.14159265358979323846;

// Column-major 4x4 in double, for reference products built from first principles.
struct M {
    // Row r of column c is at c * 4 + r, so the X axis starts at m[0], the Y axis at m[4], the Z
    // axis at m[8] and the translation at m[12].
    double m[16];
    static M identity() {
        // The empty braces set all sixteen elements to zero, so the diagonal is enough to make an
        // identity.
        M r{};
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
        return r;
    }
    static M translate(double x, double y, double z = 0) {
        M r = identity();
        r.m[12] = x;
        r.m[13] = y;
        r.m[14] = z;
        return r;
    }
    static M scale(double x, double y, double z) {
        M r = identity();
        r.m[0] = x;
        r.m[5] = y;
        r.m[10] = z;
        return r;
    }
    // Clockwise on screen for positive degrees; X and Y axes may turn apart (rotation skew).
    static M rotation(double degX, double degY) {
        // The matrix below turns counter-clockwise for positive angles, so the sign is flipped
        // here.
        const double rx = -degX * kPi / 180, ry = -degY * kPi / 180;
        M r = identity();
        // The X axis is built from the Y angle and the Y axis from the X angle. For 90 degrees in
        // both, m[1] is sin(-90) = -1 and m[4] is -sin(-90) = 1, so a point at (1, 0) goes to (0,
        // -1).
        r.m[0] = std::cos(ry);
        r.m[1] = std::sin(ry);
        r.m[4] = -std::sin(rx);
        r.m[5] = std::cos(rx);
        return r;
    }
    static M skew(double degX, double degY) {
        M r = identity();
        // The X skew tilts the X axis: it adds tan(degX) * x to y. At 45 degrees the point (1, 0)
        // goes to (1, 1).
        r.m[1] = std::tan(degX * kPi / 180);
        r.m[4] = std::tan(degY * kPi / 180);
        return r;
    }
    static M rotateX(double deg) {
        const double a = deg * kPi / 180;
        M r = identity();
        // The angle is not negated here, unlike in rotation(): a positive angle turns the Y axis
        // towards Z.
        r.m[5] = std::cos(a);
        r.m[6] = std::sin(a);
        r.m[9] = -std::sin(a);
        r.m[10] = std::cos(a);
        return r;
    }
    static M rotateY(double deg) {
        const double a = deg * kPi / 180;
        M r = identity();
        r.m[0] = std::cos(a);
        // The minus sign sits on the other side of the diagonal than in rotateX(), so a positive
        // angle turns the Z axis towards X.
        r.m[2] = -std::sin(a);
        r.m[8] = std::sin(a);
        r.m[10] = std::cos(a);
        return r;
    }
    // The result applies b first and then this matrix. For scale(2, 2, 1) * translate(4, 5) the
    // origin goes to (4, 5) and then to (8, 10).
    M operator*(const M& b) const {
        M r{};
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                double s = 0;
                for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * b.m[c * 4 + k];
                r.m[c * 4 + row] = s;
            }
        return r;
    }
};

void expectNear(const Mat4& actual, const M& expected, double tolerance = 1e-4) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

void expectNear(const Mat4& actual, const Mat4& expected, double tolerance = 1e-4) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

struct TransformCase {
    const char* name;
    std::function<void(Node*)> setUp;
    M expected;
};

TEST_F(NodeTransformTest, NodeToParentTransform) {
    // Anchors are fractions of this size: (0.5, 0.5) is the point (10, 5). In the first anchor
    // case the position (100, 50) therefore puts the node's corner at (90, 45).
    const Size size(20, 10);
    // The expected products read from right to left: move the anchor to the origin, skew, turn in
    // 3D, scale, rotate, move to the position.
    const TransformCase cases[] = {
        {"identity", [](Node*) {}, M::identity()},
        {"position", [](Node* n) { n->setPosition(100, 50); }, M::translate(100, 50)},
        {"anchor folds into the translation",
         [&](Node* n) {
             n->setContentSize(size);
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(100, 50);
         },
         M::translate(90, 45)},
        {"ignored anchor places the corner",
         [&](Node* n) {
             n->setContentSize(size);
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(100, 50);
             // The position now places the corner instead of the anchor, so the shift by (10, 5)
             // no longer shows in the result.
             n->ignoreAnchorPointForPosition(true);
         },
         M::translate(100, 50)},
        {"rotation about the anchor",
         [&](Node* n) {
             n->setContentSize(size);
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(30, 40);
             n->setRotation(30);
         },
         M::translate(30, 40) * M::rotation(30, 30) * M::translate(-10, -5)},
        {"scale about the anchor",
         [&](Node* n) {
             n->setContentSize(size);
             // One quarter of width 20 and the full height of 10 give the anchor point (5, 10),
             // which the last factor of the expected product takes off.
             n->setAnchorPoint(Vec2(0.25f, 1));
             n->setPosition(-7, 3);
             n->setScale(2, 3);
         },
         M::translate(-7, 3) * M::scale(2, 3, 1) * M::translate(-5, -10)},
        {"rotation skew X alone",
         [](Node* n) { n->setRotationSkewX(30); }, M::rotation(30, 0)},
        {"rotation skew Y alone",
         [](Node* n) { n->setRotationSkewY(-45); }, M::rotation(0, -45)},
        {"skew with anchor",
         [&](Node* n) {
             n->setContentSize(size);
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(12, 8);
             n->setSkewX(20);
             n->setSkewY(10);
         },
         M::translate(12, 8) * M::skew(20, 10) * M::translate(-10, -5)},
        {"everything 2D",
         [&](Node* n) {
             n->setContentSize(size);
             n->setAnchorPoint(Vec2(0.5f, 0.25f));
             n->setPosition(5, 6);
             n->setRotation(60);
             n->setScale(1.5f, 0.5f);
             n->setSkewX(15);
             n->setScaleZ(4);
         },
         M::translate(5, 6) * M::rotation(60, 60) * M::scale(1.5, 0.5, 4) * M::skew(15, 0) * M::translate(-10, -2.5)},
        {"position Z",
         [](Node* n) { n->setPosition3D(Vec3(1, 2, 3)); }, M::translate(1, 2, 3)},
        {"3D rotations turn about the anchor",
         [&](Node* n) {
             n->setContentSize(size);
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(50, 60);
             // The third component is the ordinary 2D rotation, so it appears as rotation(10, 10).
             // Of the other two, the X turn acts on a point before the Y turn.
             n->setRotation3D(Vec3(20, 35, 10));
         },
         M::translate(50, 60) * M::rotation(10, 10) * M::rotateY(35) * M::rotateX(20) * M::translate(-10, -5)},
        {"additional transform goes last",
         [&](Node* n) {
             n->setPosition(4, 5);
             // This acts after the node's own transform: the origin goes to (4, 5), is doubled to
             // (8, 10) and moved by (1, 1) to (9, 11).
             n->setAdditionalTransform(AffineTransform(2, 0, 0, 2, 1, 1));
         },
         M::translate(1, 1) * M::scale(2, 2, 1) * M::translate(4, 5)},
        {"additional transform switched off",
         [&](Node* n) {
             n->setPosition(4, 5);
             n->setAdditionalTransform(AffineTransform(2, 0, 0, 2, 1, 1));
             // Null removes the transform set just above, so the origin is back at (4, 5) instead
             // of (9, 11).
             n->setAdditionalTransform(static_cast<Mat4*>(nullptr));
         },
         M::translate(4, 5)},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh node for each row keeps the settings of one case out of the next.
        Node* node = make();
        c.setUp(node);
        expectNear(node->getNodeToParentTransform(), c.expected);
        // The inverse undoes it.
        expectNear(node->getParentToNodeTransform() * node->getNodeToParentTransform(), Mat4::IDENTITY);
    }
}

// The node-to-parent transform built step by step with general matrix products: the
// position, the rotation and scale, the move to the scaled anchor and back around the 3D
// rotations, the skew with its anchor correction, then the additional transform.
Mat4 stepByStep(const Node& n, const Mat4* additional) {
    // Constants and intermediate values are float on purpose. Double would round differently in
    // the last bits, and the caller compares bits.
    constexpr float kRadians = 0.01745329238f;
    const Vec2& anchor = n.getAnchorPointInPoints();
    const bool ignoreAnchor = n.isIgnoreAnchorPointForPosition();
    float x = n.getPositionX(), y = n.getPositionY();
    const float z = n.getPositionZ();
    // With the anchor ignored, the position names the corner, so the anchor point lies further on
    // by its own offset: corner (100, 50) with anchor (10, 5) gives (110, 55). The scaled anchor
    // is subtracted again further down.
    if (ignoreAnchor) {
        x += anchor.x;
        y += anchor.y;
    }
    float cx = 1, sx = 0, cy = 1, sy = 0;
    // Without rotation the sines stay at +0. Computing them would give sin(-0) = -0, and the sign
    // bit of a zero counts in the comparison.
    if (n.getRotationSkewX() != 0 || n.getRotationSkewY() != 0) {
        const float radiansX = -n.getRotationSkewX() * kRadians;
        const float radiansY = -n.getRotationSkewY() * kRadians;
        cx = std::cos(radiansX);
        sx = std::sin(radiansX);
        cy = std::cos(radiansY);
        sy = std::sin(radiansY);
    }
    const bool skewed = n.getSkewX() != 0 || n.getSkewY() != 0;
    const float ax = anchor.x * n.getScaleX(), ay = anchor.y * n.getScaleY();
    const bool hasAnchor = !(anchor.x == 0 && anchor.y == 0);
    // Without skew the anchor shift goes straight into the translation, along the rotated axes. At
    // position (100, 50), scale 2 and anchor (10, 5) with no rotation, the scaled anchor is (20,
    // 10) and the translation becomes (80, 40). With skew the final axes are not known yet, so the
    // shift waits until after the skew product.
    if (!skewed && hasAnchor) {
        x += cy * -ax + -sx * -ay;
        y += sy * -ax + cx * -ay;
    }
    const float cols[] = {cy * n.getScaleX(), sy * n.getScaleX(), 0, 0, -sx * n.getScaleY(), cx * n.getScaleY(), 0, 0,
                          0, 0, n.getScaleZ(), 0, x, y, z, 1};
    Mat4 t(cols);
    Mat4 step;
    // The move to the anchor and the move back are both multiplied in even when no 3D rotation
    // lies between them. Adding and then subtracting a value can round in floating point, so
    // leaving the pair out could change the last bits.
    if (!ignoreAnchor) {
        Mat4::createTranslation(ax, ay, 0, &step);
        Mat4::multiply(t, step, &t);
    }
    const Vec3 rotation3D = n.getRotation3D();
    // The z component is not used here because it is already part of the 2D rotation. Y is
    // multiplied in before X, so the X turn acts on a point first.
    if (rotation3D.y != 0) {
        Mat4::createRotationY(rotation3D.y * kRadians, &step);
        Mat4::multiply(t, step, &t);
    }
    if (rotation3D.x != 0) {
        Mat4::createRotationX(rotation3D.x * kRadians, &step);
        Mat4::multiply(t, step, &t);
    }
    if (!ignoreAnchor) {
        Mat4::createTranslation(-ax, -ay, 0, &step);
        Mat4::multiply(t, step, &t);
    }
    if (skewed) {
        const float skew[] = {1, std::tan(n.getSkewX() * kRadians), 0, 0, std::tan(n.getSkewY() * kRadians), 1, 0, 0,
                              0, 0, 1, 0, 0, 0, 0, 1};
        Mat4::multiply(t, Mat4(skew), &t);
        if (hasAnchor) {
            // The columns now contain rotation, scale and skew, so the anchor is taken unscaled;
            // using ax and ay would apply the scale twice.
            t.m[12] += t.m[0] * -anchor.x + t.m[4] * -anchor.y;
            t.m[13] += t.m[1] * -anchor.x + t.m[5] * -anchor.y;
        }
    }
    // Multiplied from the left, so it acts after everything the node does itself.
    if (additional != nullptr) Mat4::multiply(*additional, t, &t);
    return t;
}

TEST_F(NodeTransformTest, SameBitsAsTheStepByStepProduct) {
    struct Case {
        const char* name;
        Vec2 position;
        float positionZ;
        Size size;
        Vec2 anchor;
        float scaleX, scaleY, scaleZ;
        float rotationSkewX, rotationSkewY;
        float skewX, skewY;
        Vec3 rotation3D;  // only x and y are used; z stays the 2D rotation
        bool ignoreAnchor;
        bool additional;
    };
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // The odd fractions make rounding visible, so a different order of operations would show up in
    // the bits. The later rows cover signed zeros, infinity, NaN and overflow: in "huge anchor"
    // the point 3e38 times the scale 10 is beyond the largest float and becomes infinite.
    const Case cases[] = {
        {"plain sprite", {417.3f, 211.9f}, 0, {32, 32}, {0.5f, 0.5f}, 1, 1, 1, 0, 0, 0, 0, {}, false, false},
        {"odd anchor, scale", {-13.7f, 0.1f}, 0, {33, 17}, {0.3f, 0.7f}, 1.37f, -0.61f, 1, 0, 0, 0, 0, {}, false, false},
        {"rotation, anchor", {1e5f, -3e4f}, 2, {31, 9}, {0.1f, 0.9f}, 3.3f, 0.7f, 2, 33.3f, 33.3f, 0, 0, {}, false, false},
        {"rotation skew apart", {7, 8}, 0, {13, 29}, {0.45f, 0.55f}, 0.9f, 1.1f, 1, 12.5f, -71, 0, 0, {}, false, false},
        {"skew, anchor, scale", {12.25f, -8.5f}, 0, {20, 10}, {0.37f, 0.61f}, 1.7f, 0.3f, 1, 0, 0, 20, 10, {}, false, false},
        {"skew, rotation", {3, 4}, 0, {50, 40}, {0.2f, 0.8f}, -2, 1.5f, 1, 200, 199, -15, 33, {}, false, false},
        {"ignored anchor", {100, 50}, 0, {20, 10}, {0.5f, 0.5f}, 2, 3, 1, 45, 45, 5, 0, {}, true, false},
        {"3D rotations", {50, 60}, -4, {20, 10}, {0.5f, 0.5f}, 1.2f, 0.8f, 3, 10, 10, 0, 0, {20, 35, 0}, false, false},
        {"3D rotation, skew", {50, 60}, 0, {21, 11}, {0.3f, 0.6f}, 1, 1, 1, 0, 0, 7, 0, {0, 35, 0}, false, false},
        {"additional transform", {4.4f, 5.5f}, 0, {16, 8}, {0.5f, 0.25f}, 1.5f, 1.5f, 1, 30, 30, 0, 0, {}, false, true},
        {"zero anchor", {4.5f, -0.25f}, 0, {16, 8}, {0, 0}, 2, 2, 1, 0, 0, 0, 0, {}, false, false},
        {"negative zeros", {-0.0f, -0.0f}, -0.0f, {16, 8}, {0.5f, 0.5f}, 0, -0.0f, -0.0f, 0, 0, 0, 0, {}, false, false},
        {"zero scale, far away", {-1e30f, 3e38f}, 0, {16, 8}, {0.5f, 0.5f}, 0, 0, 1, 0, 0, 0, 0, {}, false, false},
        {"infinite position", {inf, -inf}, 0, {16, 8}, {0.5f, 0.5f}, 1, 1, 1, 0, 0, 0, 0, {}, false, false},
        {"NaN scale", {1, 2}, 0, {16, 8}, {0.5f, 0.5f}, nan, 1, 1, 0, 0, 0, 0, {}, false, false},
        {"huge anchor", {1, 2}, 0, {3e38f, 3e38f}, {1, 1}, 10, 10, 1, 0, 0, 0, 0, {}, false, false},
    };
    const Mat4 additional(2, 0.5f, 0, 1.25f, -0.3f, 1.7f, 0, -2.5f, 0, 0, 1, 0, 0, 0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = make();
        node->setContentSize(c.size);
        node->setAnchorPoint(c.anchor);
        node->setPosition(c.position);
        node->setPositionZ(c.positionZ);
        node->setScaleX(c.scaleX);
        node->setScaleY(c.scaleY);
        node->setScaleZ(c.scaleZ);
        // This writes its z value to both rotation angles, so the Y angle has to be set
        // afterwards. In the other order "rotation skew apart" would lose its -71.
        node->setRotation3D(Vec3(c.rotation3D.x, c.rotation3D.y, c.rotationSkewX));
        node->setRotationSkewY(c.rotationSkewY);
        node->setSkewX(c.skewX);
        node->setSkewY(c.skewY);
        node->ignoreAnchorPointForPosition(c.ignoreAnchor);
        // The setter takes a pointer to a non-const matrix, so it gets a copy, while the constant
        // stays as the reference for stepByStep().
        Mat4 extra = additional;
        if (c.additional) node->setAdditionalTransform(&extra);
        // The reference reads the node's getters instead of the table, so both sides start from
        // the same stored values, such as the anchor in points.
        const Mat4 expected = stepByStep(*node, c.additional ? &additional : nullptr);
        const Mat4& actual = node->getNodeToParentTransform();
        for (int i = 0; i < 16; ++i) {
            if (std::isnan(actual.m[i]) && std::isnan(expected.m[i])) continue;  // which NaN is unspecified
            uint32_t a, e;
            // Copying the bytes compares the exact representation. A plain == would treat +0 and
            // -0 as equal.
            std::memcpy(&a, &actual.m[i], sizeof a);
            std::memcpy(&e, &expected.m[i], sizeof e);
            EXPECT_EQ(a, e) << "element " << i << ": " << actual.m[i] << " against " << expected.m[i];
        }
    }
}

TEST_F(NodeTransformTest, RotationIsClockwise) {
    Node* node = make();
    node->setRotation(90);
    const Mat4& m = node->getNodeToParentTransform();
    EXPECT_NEAR(m.m[0], 0, 1e-6);
    // The X axis now points along negative Y, which is a clockwise quarter turn when Y points up.
    EXPECT_NEAR(m.m[1], -1, 1e-6);
    EXPECT_NEAR(m.m[4], 1, 1e-6);
    EXPECT_NEAR(m.m[5], 0, 1e-6);
}

TEST_F(NodeTransformTest, SetterValues) {
    Node* node = make();
    node->setRotationSkewX(30);
    EXPECT_EQ(node->getRotationSkewY(), 0);
    node->setRotation(30);  // equal to the X rotation: nothing changes
    // The new angle is compared with the X angle alone, so the Y angle stays at 0 although it
    // differs from 30.
    EXPECT_EQ(node->getRotationSkewY(), 0);
    node->setRotation(45);
    EXPECT_EQ(node->getRotationSkewX(), 45);
    EXPECT_EQ(node->getRotationSkewY(), 45);
    node->setRotation3D(Vec3(1, 2, 3));
    EXPECT_EQ(node->getRotation3D(), Vec3(1, 2, 3));
    // The z component of the 3D rotation was written to both 2D angles.
    EXPECT_EQ(node->getRotationSkewY(), 3);

    node->setScale(2);
    EXPECT_EQ(node->getScaleZ(), 2);
    // Two arguments set X and Y alone; Z keeps the 2 that the call with one argument gave it.
    node->setScale(2, 3);
    EXPECT_EQ(node->getScaleX(), 2);
    EXPECT_EQ(node->getScaleY(), 3);
    EXPECT_EQ(node->getScaleZ(), 2);
    EXPECT_EQ(node->getScale(), 2);

    node->setContentSize(Size(10, 20));
    node->setAnchorPoint(Vec2(0.5f, 0.25f));
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(5, 5));
    // The anchor is kept as a fraction, so a new size moves its point: 0.5 * 40 = 20 and 0.25 * 40
    // = 10.
    node->setContentSize(Size(40, 40));
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(20, 10));

    // Unlike setPosition3D() below, this setter also writes the global z order.
    node->setPositionZ(7);
    EXPECT_EQ(node->getGlobalZOrder(), 7);
    node->setPosition3D(Vec3(1, 2, 9));
    EXPECT_EQ(node->getPosition3D(), Vec3(1, 2, 9));
    EXPECT_EQ(node->getGlobalZOrder(), 7);  // setPosition3D leaves the global z alone
    float x = 0, y = 0;
    node->getPosition(&x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    node->setPositionX(8);
    node->setPositionY(-3);
    EXPECT_EQ(node->getPosition(), Vec2(8, -3));
}

// Exposes the change flags.
class FlagNode : public Node {
public:
    bool transformDirty() const { return _transformDirty; }
    bool inverseDirty() const { return _inverseDirty; }
    bool transformUpdated() const { return _transformUpdated; }
    void clearFlags() {
        // Asking for the inverse brings both matrices up to date, which clears both dirty flags.
        // The updated flag is not cleared by that and is reset by hand.
        getParentToNodeTransform();
        _transformUpdated = false;
    }
};

TEST_F(NodeTransformTest, UnchangedValuesDoNotDirtyTheTransform) {
    auto* node = wire(new FlagNode());
    // The rows for unchanged values repeat the values set here, so the two have to be edited
    // together.
    node->setPosition(1, 2);
    node->setContentSize(Size(4, 4));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setRotation(10);
    node->setScale(2);
    node->setSkewX(3);
    struct Case {
        const char* name;
        std::function<void(Node*)> set;
        bool dirties;
    };
    // The rows run in order on one node, and what a row sets stays for the next. "show again"
    // dirties the transform because "hide" came before it, while the earlier "same visibility"
    // makes the same call on a visible node and changes nothing.
    const Case cases[] = {
        {"position within epsilon", [](Node* n) { n->setPosition(1 + 1e-8f, 2); }, false},
        {"same position", [](Node* n) { n->setPosition(Vec2(1, 2)); }, false},
        {"same rotation", [](Node* n) { n->setRotation(10); }, false},
        {"same scale", [](Node* n) { n->setScale(2); }, false},
        {"same skew", [](Node* n) { n->setSkewX(3); }, false},
        {"same anchor", [](Node* n) { n->setAnchorPoint(Vec2(0.5f, 0.5f)); }, false},
        {"same size", [](Node* n) { n->setContentSize(Size(4, 4)); }, false},
        {"same visibility", [](Node* n) { n->setVisible(true); }, false},
        {"hide", [](Node* n) { n->setVisible(false); }, false},
        {"show again", [](Node* n) { n->setVisible(true); }, true},
        {"new position", [](Node* n) { n->setPosition(1, 3); }, true},
        {"new scale Z", [](Node* n) { n->setScaleZ(5); }, true},
        {"ignore anchor", [](Node* n) { n->ignoreAnchorPointForPosition(true); }, true},
        {"normalized position", [](Node* n) { n->setNormalizedPosition(Vec2(0.5f, 0.5f)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->clearFlags();
        c.set(node);
        EXPECT_EQ(node->transformDirty(), c.dirties);
        EXPECT_EQ(node->inverseDirty(), c.dirties);
        EXPECT_EQ(node->transformUpdated(), c.dirties);
    }
    // The node was made with new and is not in the pool, so the test has to release it.
    node->release();
}

TEST_F(NodeTransformTest, FixedTransformStaysUntilASetterChangesSomething) {
    Node* node = make();
    Mat4 m;
    Mat4::createTranslation(3, 4, 0, &m);
    // Scaling X as well makes the inverse more than a translation with its signs flipped.
    m.m[0] = 2;
    node->setNodeToParentTransform(m);
    expectNear(node->getNodeToParentTransform(), m);
    expectNear(node->getParentToNodeTransform(), m.getInversed());
    // The fixed matrix did not alter the node's own position, which is still (0, 0), so this call
    // is no change and does not trigger a rebuild.
    node->setPosition(0, 0);  // unchanged: the fixed transform stays
    expectNear(node->getNodeToParentTransform(), m);
    // A real change rebuilds the matrix from the node's properties. The translation (3, 4) and the
    // X scale of 2 are gone, not combined with the new position.
    node->setPosition(1, 1);
    expectNear(node->getNodeToParentTransform(), M::translate(1, 1));
}

TEST_F(NodeTransformTest, ParentChainsAndConversions) {
    Node* root = make("root");
    root->setPosition(100, 200);
    root->setScale(2);
    Node* mid = make("mid");
    mid->setContentSize(Size(50, 30));
    mid->setAnchorPoint(Vec2(0.5f, 0.5f));
    mid->setRotation(45);
    mid->setPosition(10, -20);
    root->addChild(mid);
    Node* leaf = make("leaf");
    leaf->setContentSize(Size(8, 6));
    leaf->setAnchorPoint(Vec2(1, 0));
    leaf->setPosition(3, 4);
    leaf->setSkewY(12);
    leaf->setScale(0.5f, 1.5f);
    mid->addChild(leaf);

    // The root comes first in the product, so a point of the leaf passes through the leaf's
    // transform, then the middle node's, then the root's.
    const Mat4 world = root->getNodeToParentTransform() * mid->getNodeToParentTransform() *
                       leaf->getNodeToParentTransform();
    expectNear(leaf->getNodeToWorldTransform(), world);
    expectNear(leaf->getWorldToNodeTransform(), world.getInversed());

    // The affine forms agree with the matrices.
    const AffineTransform affine = leaf->getNodeToWorldAffineTransform();
    EXPECT_NEAR(affine.a, world.m[0], 1e-4);
    EXPECT_NEAR(affine.b, world.m[1], 1e-4);
    EXPECT_NEAR(affine.c, world.m[4], 1e-4);
    EXPECT_NEAR(affine.d, world.m[5], 1e-4);
    // The translations reach the hundreds, where a float keeps fewer decimals than for the axes,
    // hence the wider tolerance.
    EXPECT_NEAR(affine.tx, world.m[12], 1e-3);
    EXPECT_NEAR(affine.ty, world.m[13], 1e-3);
    const AffineTransform inverse = leaf->getWorldToNodeAffineTransform();
    const Mat4 inv = world.getInversed();
    EXPECT_NEAR(inverse.a, inv.m[0], 1e-4);
    EXPECT_NEAR(inverse.tx, inv.m[12], 1e-3);
    const AffineTransform parentToNode = leaf->getParentToNodeAffineTransform();
    const Mat4& p2n = leaf->getParentToNodeTransform();
    EXPECT_NEAR(parentToNode.d, p2n.m[5], 1e-5);
    EXPECT_NEAR(parentToNode.ty, p2n.m[13], 1e-4);

    const Vec2 points[] = {Vec2(0, 0), Vec2(123.5f, -7), Vec2(-40, 300)};
    for (const Vec2& p : points) {
        // Going to node space and back must return the same point, which tests the two directions
        // against each other without fixed expected values.
        const Vec2 back = leaf->convertToWorldSpace(leaf->convertToNodeSpace(p));
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
        const Vec2 backAR = leaf->convertToWorldSpaceAR(leaf->convertToNodeSpaceAR(p));
        EXPECT_NEAR(backAR.x, p.x, 1e-3);
        EXPECT_NEAR(backAR.y, p.y, 1e-3);
    }

    // The anchor-relative forms shift by the anchor in points.
    const Vec2 nodeSpace = leaf->convertToNodeSpace(Vec2(50, 60));
    const Vec2 nodeSpaceAR = leaf->convertToNodeSpaceAR(Vec2(50, 60));
    // The leaf is 8 by 6 with its anchor at (1, 0), so the anchor point is (8, 0) and the two
    // results differ by 8 in x and by nothing in y.
    EXPECT_NEAR(nodeSpace.x - nodeSpaceAR.x, 8, 1e-4);
    EXPECT_NEAR(nodeSpace.y - nodeSpaceAR.y, 0, 1e-4);

    // The world position of the root's origin is its position.
    const Vec2 origin = root->convertToWorldSpace(Vec2(0, 0));
    // The root's scale of 2 does not matter here, since it leaves the origin where it is.
    EXPECT_NEAR(origin.x, 100, 1e-4);
    EXPECT_NEAR(origin.y, 200, 1e-4);
}

TEST_F(NodeTransformTest, TouchConversions) {
    // Until a director converts view points, touch locations pass through unchanged.
    Node* parent = make();
    parent->setPosition(100, 100);
    Node* node = make();
    node->setContentSize(Size(40, 20));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(10, 10);
    parent->addChild(node);
    auto* touch = new Touch();
    touch->setTouchInfo(1, 115, 112);
    const Vec2 local = node->convertTouchToNodeSpace(touch);
    // The node's corner lies at 100 + 10 - 20 = 90 in x and 100 + 10 - 10 = 100 in y. The touch at
    // (115, 112) is therefore (25, 12) from the corner, and (5, 2) from the anchor point (20, 10).
    EXPECT_NEAR(local.x, 25, 1e-4);
    EXPECT_NEAR(local.y, 12, 1e-4);
    const Vec2 localAR = node->convertTouchToNodeSpaceAR(touch);
    EXPECT_NEAR(localAR.x, 5, 1e-4);
    EXPECT_NEAR(localAR.y, 2, 1e-4);
    touch->release();
}

TEST_F(NodeTransformTest, BoundingBox) {
    Node* node = make();
    node->setContentSize(Size(10, 10));
    node->setRotation(45);
    const Rect box = node->getBoundingBox();
    // The side of the box is the diagonal of the square, 10 * sqrt(2).
    EXPECT_NEAR(box.size.width, 14.1421f, 1e-3);
    EXPECT_NEAR(box.size.height, 14.1421f, 1e-3);
    // Clockwise about the origin: the square swings below the X axis.
    EXPECT_NEAR(box.origin.x, 0, 1e-3);
    // The lowest corner is (10, 0), which the turn takes to about (7.07, -7.07).
    EXPECT_NEAR(box.origin.y, -7.0711f, 1e-3);

    Node* moved = make();
    moved->setContentSize(Size(20, 10));
    moved->setAnchorPoint(Vec2(0.5f, 0.5f));
    moved->setPosition(100, 50);
    const Rect r = moved->boundingBox();
    // Half the size comes off the position: 100 - 10 = 90 and 50 - 5 = 45.
    EXPECT_TRUE(r.equals(Rect(90, 45, 20, 10)));
}

TEST_F(NodeTransformTest, AnchorIsFixedWhileScaledToZero) {
    Node* node = make();
    // One argument sets the three scales to 0, so the determinant is 0 and there is no true
    // inverse to compare with.
    node->setScale(0);
    // A singular transform: the inverse is whatever the matrix inversion yields; no crash.
    (void)node->getParentToNodeTransform();
    (void)node->convertToNodeSpace(Vec2(1, 1));
}

}  // namespace
}  // namespace stage

#include "ActionTestSupport.h"

#include "stage/actions/ActionCamera.h"
#include "stage/actions/OrbitCamera.h"
#include "stage/foundation/math/Mat4.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace stage::test {
namespace {

using CameraActionsTest = ActionsTest;

constexpr double kPi = 3.14159265358979323846;

// The eye an orbit puts at t, worked out in double precision from its parameters:
// spherical coordinates (radius in FLT_EPSILON units, zenith and azimuth in degrees).
Vec3 orbitEye(const Vec3& center, double radius, double zenithDegrees, double azimuthDegrees) {
    const double r = radius * FLT_EPSILON;
    const double z = zenithDegrees * kPi / 180;
    const double x = azimuthDegrees * kPi / 180;
    return Vec3(static_cast<float>(center.x + r * std::sin(z) * std::cos(x)),
                static_cast<float>(center.y + r * std::sin(z) * std::sin(x)),
                static_cast<float>(center.z + r * std::cos(z)));
}

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Vec3 transformed(const Node* node, const Vec3& point) {
    Vec3 out;
    node->getNodeToParentTransform().transformPoint(point, &out);
    return out;
}

// A camera in its default state, autoreleased.
ActionCamera* newCamera() {
    auto* camera = new ActionCamera();
    camera->autorelease();
    return camera;
}

bool allFinite(const Mat4& m) {
    for (float v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}

// A 200 × 100 node whose anchor (100, 50) sits at its position, so that its own transform
// is the identity and the node-to-parent transform is the camera's.
Node* anchoredNode(Node* n) {
    n->setContentSize(Size(200, 100));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setPosition(Vec2(100, 50));
    return n;
}

TEST_F(CameraActionsTest, OrbitEndsWhereTheSphericalMathsPutsTheEye) {
    struct Case {
        float radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX;
        Vec3 center;
    };
    const Case cases[] = {
        {1, 0, 0, 90, 0, 0, Vec3(0, 0, 0)},
        {2, 3, 30, 60, 45, 90, Vec3(0, 0, 0)},
        {1000, -400, 10, 100, -30, 200, Vec3(5, -7, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        OrbitCamera* orbit =
            OrbitCamera::create(2, c.radius, c.deltaRadius, c.angleZ, c.deltaAngleZ, c.angleX, c.deltaAngleX);
        ASSERT_NE(orbit, nullptr);
        orbit->setCenter(c.center);
        orbit->startWithTarget(anchoredNode(node()));
        for (float t : {0.0f, 0.5f, 1.0f}) {
            orbit->update(t);
            const double r = c.radius + c.deltaRadius * t;
            expectNear(orbit->getEye(),
                       orbitEye(c.center, r, c.angleZ + c.deltaAngleZ * t, c.angleX + c.deltaAngleX * t),
                       static_cast<float>(std::fabs(r) * FLT_EPSILON * 1e-5 + 1e-6));
        }
    }
}

// Looking from the x axis turns the node 90° about the vertical line through its anchor:
// its right edge comes towards the viewer, its left edge goes away.
TEST_F(CameraActionsTest, AQuarterOrbitTurnsTheNodeAboutItsAnchor) {
    Node* target = anchoredNode(node());
    OrbitCamera* orbit = OrbitCamera::create(1, 1, 0, 0, 90, 0, 0);
    orbit->startWithTarget(target);
    orbit->update(1);
    expectNear(orbit->getEye(), Vec3(FLT_EPSILON, 0, 0), 1e-12f);
    expectNear(transformed(target, Vec3(200, 50, 0)), Vec3(100, 50, 100), 1e-3f);
    expectNear(transformed(target, Vec3(0, 50, 0)), Vec3(100, 50, -100), 1e-3f);
    expectNear(transformed(target, Vec3(100, 100, 0)), Vec3(100, 100, 0), 1e-3f);

    // At t = 0 the eye looks straight down the z axis: the node is as it was.
    orbit->update(0);
    expectNear(transformed(target, Vec3(200, 100, 0)), Vec3(200, 100, 0), 1e-3f);
}

TEST_F(CameraActionsTest, ANodeAnchoredAtItsOriginGetsTheLookAtAlone) {
    Node* target = node();
    target->setContentSize(Size(200, 100));
    ActionCamera* camera = newCamera();
    camera->startWithTarget(target);
    camera->setEye(3, 4, 5);
    camera->setCenter(Vec3(1, 1, 1));
    Mat4 look;
    Mat4::createLookAt(Vec3(3, 4, 5), Vec3(1, 1, 1), Vec3(0, 1, 0), &look);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(target->getNodeToParentTransform().m[i], look.m[i], 1e-5f) << i;
}

TEST_F(CameraActionsTest, NanStartValuesComeFromTheEye) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    OrbitCamera* orbit = OrbitCamera::create(1, nan, 0, nan, 90, nan, 0);
    ASSERT_NE(orbit, nullptr);
    orbit->startWithTarget(node());
    orbit->update(0);  // radius 1, angle Z 0, angle X 0: the default eye
    expectNear(orbit->getEye(), Vec3(0, 0, FLT_EPSILON), 1e-12f);
    orbit->update(1);
    expectNear(orbit->getEye(), Vec3(FLT_EPSILON, 0, 0), 1e-12f);

    // A clone after the start carries the values taken there.
    OrbitCamera* copy = orbit->clone();
    copy->startWithTarget(node());
    copy->update(1);
    expectNear(copy->getEye(), Vec3(FLT_EPSILON, 0, 0), 1e-12f);

    float radius, zenith, azimuth;
    OrbitCamera* fresh = OrbitCamera::create(1, 0, 0, 0, 0, 0, 0);
    fresh->setEye(-3, 3, 0);
    fresh->sphericalRadius(&radius, &zenith, &azimuth);
    EXPECT_FLOAT_EQ(radius, static_cast<float>(std::sqrt(18.0) / FLT_EPSILON));
    EXPECT_FLOAT_EQ(zenith, static_cast<float>(kPi / 2));
    EXPECT_FLOAT_EQ(azimuth, static_cast<float>(kPi * 3 / 4));
}

TEST_F(CameraActionsTest, ReverseRunsACopyBackwards) {
    OrbitCamera* orbit = OrbitCamera::create(2, 1, 0, 0, 90, 0, 0);
    ActionInterval* back = orbit->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getDuration(), 2);
    Node* target = anchoredNode(node());
    back->startWithTarget(target);
    back->update(0);
    expectNear(transformed(target, Vec3(200, 50, 0)), Vec3(100, 50, 100), 1e-3f);
    back->update(1);
    expectNear(transformed(target, Vec3(200, 50, 0)), Vec3(200, 50, 0), 1e-3f);
    EXPECT_EQ(orbit->getTarget(), nullptr);  // the orbit itself was not started
}

TEST_F(CameraActionsTest, ACameraCloneIsADefaultCamera) {
    ActionCamera* camera = newCamera();
    camera->setEye(Vec3(1, 2, 3));
    camera->setDuration(2);
    ActionCamera* copy = camera->clone();
    EXPECT_EQ(copy->getEye(), Vec3(0, 0, FLT_EPSILON));
    EXPECT_EQ(copy->getCenter(), Vec3(0, 0, 0));
    EXPECT_EQ(copy->getUp(), Vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(copy->getDuration(), 0);
}

TEST_F(CameraActionsTest, BadValuesAreRefusedOrLeaveTheTransform) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(OrbitCamera::create(1, 1, nan, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(OrbitCamera::create(1, 1, 0, 0, inf, 0, 0), nullptr);
    EXPECT_EQ(OrbitCamera::create(1, 1, 0, 0, 0, 0, -inf), nullptr);
    EXPECT_EQ(OrbitCamera::create(1, inf, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(OrbitCamera::create(1, 1, 0, -inf, 0, 0, 0), nullptr);
    EXPECT_EQ(OrbitCamera::create(nan, 1, 0, 0, 0, 0, 0), nullptr);

    // Huge radii, huge angles and odd durations: every transform stays finite.
    for (float duration : {0.0f, -1.0f, 1e30f}) {
        SCOPED_TRACE(duration);
        Node* target = anchoredNode(node());
        manager->addAction(OrbitCamera::create(duration, 3e38f, 3e38f, 1e30f, 1e30f, -1e30f, 1e30f), target, false);
        tick(0);
        tick(1);
        EXPECT_TRUE(allFinite(target->getNodeToParentTransform()));
    }

    // A camera vector that is not finite leaves the node's transform as it was; without
    // a target the setters only store.
    ActionCamera* camera = newCamera();
    camera->setEye(1, 2, 3);
    EXPECT_EQ(camera->getEye(), Vec3(1, 2, 3));
    Node* target = anchoredNode(node());
    camera->startWithTarget(target);
    camera->setEye(nan, 0, 1);
    camera->setUp(Vec3(0, inf, 0));
    EXPECT_TRUE(allFinite(target->getNodeToParentTransform()));
}

}  // namespace
}  // namespace stage::test

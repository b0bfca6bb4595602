/*
 * Checks how a collider detector turns contours into bodies with transformed vertex lists. A
 * contour added to the detector yields a body that keeps the contour alive and holds its own list
 * of calculated points. updateTransform fills these lists while the detector is active and leaves
 * them untouched otherwise.
 */
#include "stage/editor/armature/ColliderDetector.h"

#include <gtest/gtest.h>

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/math/AffineTransform.h"

namespace stage::test {
namespace {

using editor::ColliderDetector;
using editor::ContourData;

ContourData* triangleContour() {
    auto* contour = ContourData::create();
    for (Vec2 p : {Vec2(0, 0), Vec2(10, 0), Vec2(0, 20)}) contour->addVertex(p);
    return contour;
}

class ColliderDetectorTest : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// Elements 0 and 5 scale x and y, and 12 and 13 hold the translation, so (10, 0) goes to (2 * 10 +
// 100, 50) = (120, 50).
Mat4 moveAndDouble() {
    Mat4 m;  // identity
    m.m[0] = 2.0f;
    m.m[5] = 2.0f;
    m.m[12] = 100.0f;
    m.m[13] = 50.0f;
    return m;
}

TEST_F(ColliderDetectorTest, PointsStayAtTheOriginUntilTheDetectorIsActive) {
    ColliderDetector* detector = ColliderDetector::create();
    Vector<ContourData*> contours;
    contours.pushBack(triangleContour());
    contours.pushBack(triangleContour());
    contours.pushBack(triangleContour());
    detector->addContourDataList(contours);
    ASSERT_EQ(detector->getColliderBodyList().size(), 3);

    detector->updateTransform(moveAndDouble());
    for (auto* body : detector->getColliderBodyList()) {
        ASSERT_EQ(body->getCalculatedVertexList().size(), 3u);
        for (const Vec2& p : body->getCalculatedVertexList()) EXPECT_EQ(p, Vec2(0, 0));
    }

    detector->setActive(true);
    detector->updateTransform(moveAndDouble());
    const auto& placed = detector->getColliderBodyList().at(1)->getCalculatedVertexList();
    EXPECT_EQ(placed[0], Vec2(100, 50));
    EXPECT_EQ(placed[1], Vec2(120, 50));
    EXPECT_EQ(placed[2], Vec2(100, 90));

    // Deactivated, the last placement stays.
    detector->setActive(false);
    // An identity matrix would put the second point back at (10, 0) if it were applied.
    detector->updateTransform(Mat4());
    EXPECT_EQ(detector->getColliderBodyList().at(1)->getCalculatedVertexList()[1], Vec2(120, 50));
}

TEST_F(ColliderDetectorTest, AContourGrownAfterTheBodyWasMadeDoesNotOverrunTheList) {
    ColliderDetector* detector = ColliderDetector::create();
    ContourData* contour = triangleContour();
    detector->addContourData(contour);
    detector->addContourData(nullptr);
    Vec2 extra(5, 5);
    contour->addVertex(extra);
    detector->setActive(true);
    // The contour now has four vertices but the body's list was sized for three, so the update
    // must stop at the list's end.
    detector->updateTransform(moveAndDouble());
    ASSERT_EQ(detector->getColliderBodyList().size(), 1);
    EXPECT_EQ(detector->getColliderBodyList().at(0)->getCalculatedVertexList().size(), 3u);
}

TEST_F(ColliderDetectorTest, BodiesKeepTheirContoursAlive) {
    ColliderDetector* detector = ColliderDetector::create();
    ContourData* contour = triangleContour();
    detector->addContourData(contour);
    // One reference belongs to the pool and one to the body. init drops the bodies and so the
    // second reference, while the pool's keeps the pointer valid for the last check.
    EXPECT_EQ(contour->getReferenceCount(), 2u);
    detector->init();
    EXPECT_EQ(detector->getColliderBodyList().size(), 0);
    EXPECT_EQ(contour->getReferenceCount(), 1u);
}

}  // namespace
}  // namespace stage::test

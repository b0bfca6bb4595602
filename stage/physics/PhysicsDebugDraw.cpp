/*
 * Draws physics shapes and joints as coloured figures into one draw node that sits in the world's
 * scene. A pass starts with begin, which empties the node; drawShape and drawJoint then add their
 * figures to what is already there. Both go from the engine object to the Chipmunk shapes or
 * constraints behind it and read the geometry from the library, so the picture follows the
 * simulated bodies, not the scene nodes. Points of edges, polygons and joints are kept in body
 * space and turned into world space here.
 */
#include "stage/physics/PhysicsDebugDraw.h"

#include "stage/foundation/Types.h"
#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsJoint.h"
#include "stage/physics/PhysicsJointInfo.h"
#include "stage/physics/PhysicsShapeInfo.h"
#include "stage/physics/PhysicsWorld.h"
#include "stage/scene/DrawNode.h"
#include "stage/scene/Scene.h"

#include <cmath>
#include <vector>

namespace stage {

namespace {

const Color4F kShapeFill(1.0f, 0.0f, 0.0f, 0.3f);
const Color4F kShapeOutline(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F kJointLine(0.0f, 0.0f, 1.0f, 1.0f);
const Color4F kJointDot(0.0f, 1.0f, 0.0f, 1.0f);
// Twelve corners put one every 30 degrees, which is enough for a debug outline.
constexpr int kCircleSides = 12;
constexpr float kJointDotRadius = 2.0f;

Vec2 debugPoint(cpVect v) { return PhysicsHelper::cpv2point(v); }

}  // namespace

// The node is held as well as added: a script may clear the scene's children first.
PhysicsDebugDraw::PhysicsDebugDraw(PhysicsWorld& world) : _drawNode(DrawNode::create()), _world(world) {
    // Without a node the object still exists but draws nothing, which is why each method that uses
    // the node tests it first.
    if (!_drawNode) return;
    _drawNode->retain();
    world.getScene().addChild(_drawNode);
}

PhysicsDebugDraw::~PhysicsDebugDraw() {
    if (!_drawNode) return;
    // The reference taken in the constructor keeps the node alive through this call, even if the
    // scene has already dropped it; only the release after it may free the node.
    _drawNode->removeFromParent();
    _drawNode->release();
}

// Needed before each pass, since figures would otherwise pile up on those of the last one. The
// result is true even when there is no node to clear.
bool PhysicsDebugDraw::begin() {
    if (_drawNode) _drawNode->clear();
    return true;
}

void PhysicsDebugDraw::drawShape(PhysicsShape& shape) {
    if (!_drawNode) return;
    // One engine shape can stand for several library shapes, such as the segments of a chain, and
    // each is drawn by itself.
    for (cpShape* s : shape.getInfo()->getShapes()) {
        cpBody* body = chipmunk_library::cpShapeGetBody(s);
        switch (shape.getType()) {
        case PhysicsShape::Type::CIRCLE: {
            // The offset as stored, not turned with the body.
            const Vec2 centre = debugPoint(cpvadd(chipmunk_library::cpBodyGetPosition(body), chipmunk_library::cpCircleShapeGetOffset(s)));
            const float radius = static_cast<float>(chipmunk_library::cpCircleShapeGetRadius(s));
            Vec2 points[kCircleSides];
            for (int i = 0; i < kCircleSides; ++i) {
                // For i = 3 the angle is 3 * 2 * pi / 12, a quarter turn, so the corner lies at
                // the centre plus (0, radius).
                const float angle = static_cast<float>(i * 2 * M_PI / kCircleSides);
                points[i] = centre + Vec2(std::cos(angle), std::sin(angle)) * radius;
            }
            _drawNode->drawPolygon(points, kCircleSides, kShapeFill, 1, kShapeOutline);
            break;
        }
        case PhysicsShape::Type::EDGESEGMENT:
        case PhysicsShape::Type::EDGEBOX:
        case PhysicsShape::Type::EDGEPOLYGON:
        case PhysicsShape::Type::EDGECHAIN: {
            // A segment of zero radius would have no width to show, so it is drawn with 1; a
            // radius of 3 is used as it is.
            const float radius = static_cast<float>(chipmunk_library::cpSegmentShapeGetRadius(s));
            _drawNode->drawSegment(debugPoint(chipmunk_library::cpBodyLocalToWorld(body, chipmunk_library::cpSegmentShapeGetA(s))),
                                   debugPoint(chipmunk_library::cpBodyLocalToWorld(body, chipmunk_library::cpSegmentShapeGetB(s))),
                                   radius == 0 ? 1.0f : radius, kShapeOutline);
            break;
        }
        case PhysicsShape::Type::BOX:
        case PhysicsShape::Type::POLYGON: {
            const int count = chipmunk_library::cpPolyShapeGetCount(s);
            std::vector<Vec2> points(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) points[i] = debugPoint(chipmunk_library::cpBodyLocalToWorld(body, chipmunk_library::cpPolyShapeGetVert(s, i)));
            _drawNode->drawPolygon(points.data(), count, kShapeFill, 1, kShapeOutline);
            break;
        }
        default:
            break;
        }
    }
}

void PhysicsDebugDraw::drawJoint(PhysicsJoint& joint) {
    if (!_drawNode) return;
    // The kind is asked of each constraint, not of the engine joint, so a joint made of several
    // constraints gets a figure for each kind known here. Constraints that act on angles alone,
    // such as gears and motors, match no branch and leave no mark.
    for (cpConstraint* c : joint.getInfo()->getJoints()) {
        cpBody* a = chipmunk_library::cpConstraintGetBodyA(c);
        cpBody* b = chipmunk_library::cpConstraintGetBodyB(c);
        auto onA = [a](cpVect p) { return debugPoint(chipmunk_library::cpBodyLocalToWorld(a, p)); };
        auto onB = [b](cpVect p) { return debugPoint(chipmunk_library::cpBodyLocalToWorld(b, p)); };
        auto line = [this](const Vec2& from, const Vec2& to) {
            _drawNode->drawSegment(from, to, 1, kJointLine);
            _drawNode->drawDot(from, kJointDotRadius, kJointDot);
            _drawNode->drawDot(to, kJointDotRadius, kJointDot);
        };
        if (chipmunk_library::cpConstraintIsPinJoint(c)) {
            line(onA(chipmunk_library::cpPinJointGetAnchorA(c)), onB(chipmunk_library::cpPinJointGetAnchorB(c)));
        } else if (chipmunk_library::cpConstraintIsSlideJoint(c)) {
            line(onA(chipmunk_library::cpSlideJointGetAnchorA(c)), onB(chipmunk_library::cpSlideJointGetAnchorB(c)));
        } else if (chipmunk_library::cpConstraintIsDampedSpring(c)) {
            line(onA(chipmunk_library::cpDampedSpringGetAnchorA(c)), onB(chipmunk_library::cpDampedSpringGetAnchorB(c)));
        } else if (chipmunk_library::cpConstraintIsPivotJoint(c)) {
            // The two anchors meet while the pivot holds, so there is no line to draw; two
            // separate dots show how far the solver is off.
            _drawNode->drawDot(onA(chipmunk_library::cpPivotJointGetAnchorA(c)), kJointDotRadius, kJointDot);
            _drawNode->drawDot(onB(chipmunk_library::cpPivotJointGetAnchorB(c)), kJointDotRadius, kJointDot);
        } else if (chipmunk_library::cpConstraintIsGrooveJoint(c)) {
            // The groove is fixed to body a, so both its ends go through a's transform, while the
            // sliding anchor belongs to b.
            _drawNode->drawSegment(onA(chipmunk_library::cpGrooveJointGetGrooveA(c)), onA(chipmunk_library::cpGrooveJointGetGrooveB(c)), 1, kJointLine);
            _drawNode->drawDot(onB(chipmunk_library::cpGrooveJointGetAnchorB(c)), kJointDotRadius, kJointDot);
        }
    }
}

}  // namespace stage

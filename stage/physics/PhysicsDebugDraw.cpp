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
constexpr int kCircleSides = 12;
constexpr float kJointDotRadius = 2.0f;

Vec2 debugPoint(cpVect v) { return PhysicsHelper::cpv2point(v); }

}  // namespace

// The node is held as well as added: a script may clear the scene's children first.
PhysicsDebugDraw::PhysicsDebugDraw(PhysicsWorld& world) : _drawNode(DrawNode::create()), _world(world) {
    if (!_drawNode) return;
    _drawNode->retain();
    world.getScene().addChild(_drawNode);
}

PhysicsDebugDraw::~PhysicsDebugDraw() {
    if (!_drawNode) return;
    _drawNode->removeFromParent();
    _drawNode->release();
}

bool PhysicsDebugDraw::begin() {
    if (_drawNode) _drawNode->clear();
    return true;
}

void PhysicsDebugDraw::drawShape(PhysicsShape& shape) {
    if (!_drawNode) return;
    for (cpShape* s : shape.getInfo()->getShapes()) {
        cpBody* body = cpShapeGetBody(s);
        switch (shape.getType()) {
        case PhysicsShape::Type::CIRCLE: {
            // The offset as stored, not turned with the body.
            const Vec2 centre = debugPoint(cpvadd(cpBodyGetPosition(body), cpCircleShapeGetOffset(s)));
            const float radius = static_cast<float>(cpCircleShapeGetRadius(s));
            Vec2 points[kCircleSides];
            for (int i = 0; i < kCircleSides; ++i) {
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
            const float radius = static_cast<float>(cpSegmentShapeGetRadius(s));
            _drawNode->drawSegment(debugPoint(cpBodyLocalToWorld(body, cpSegmentShapeGetA(s))),
                                   debugPoint(cpBodyLocalToWorld(body, cpSegmentShapeGetB(s))),
                                   radius == 0 ? 1.0f : radius, kShapeOutline);
            break;
        }
        case PhysicsShape::Type::BOX:
        case PhysicsShape::Type::POLYGON: {
            const int count = cpPolyShapeGetCount(s);
            std::vector<Vec2> points(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) points[i] = debugPoint(cpBodyLocalToWorld(body, cpPolyShapeGetVert(s, i)));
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
    for (cpConstraint* c : joint.getInfo()->getJoints()) {
        cpBody* a = cpConstraintGetBodyA(c);
        cpBody* b = cpConstraintGetBodyB(c);
        auto onA = [a](cpVect p) { return debugPoint(cpBodyLocalToWorld(a, p)); };
        auto onB = [b](cpVect p) { return debugPoint(cpBodyLocalToWorld(b, p)); };
        auto line = [this](const Vec2& from, const Vec2& to) {
            _drawNode->drawSegment(from, to, 1, kJointLine);
            _drawNode->drawDot(from, kJointDotRadius, kJointDot);
            _drawNode->drawDot(to, kJointDotRadius, kJointDot);
        };
        if (cpConstraintIsPinJoint(c)) {
            line(onA(cpPinJointGetAnchorA(c)), onB(cpPinJointGetAnchorB(c)));
        } else if (cpConstraintIsSlideJoint(c)) {
            line(onA(cpSlideJointGetAnchorA(c)), onB(cpSlideJointGetAnchorB(c)));
        } else if (cpConstraintIsDampedSpring(c)) {
            line(onA(cpDampedSpringGetAnchorA(c)), onB(cpDampedSpringGetAnchorB(c)));
        } else if (cpConstraintIsPivotJoint(c)) {
            _drawNode->drawDot(onA(cpPivotJointGetAnchorA(c)), kJointDotRadius, kJointDot);
            _drawNode->drawDot(onB(cpPivotJointGetAnchorB(c)), kJointDotRadius, kJointDot);
        } else if (cpConstraintIsGrooveJoint(c)) {
            _drawNode->drawSegment(onA(cpGrooveJointGetGrooveA(c)), onA(cpGrooveJointGetGrooveB(c)), 1, kJointLine);
            _drawNode->drawDot(onB(cpGrooveJointGetAnchorB(c)), kJointDotRadius, kJointDot);
        }
    }
}

}  // namespace stage

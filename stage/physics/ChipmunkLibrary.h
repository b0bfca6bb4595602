/*
 * Keeps a single list of Chipmunk functions and expands it to declare their counterparts in this
 * namespace; the source file passes the same list to STAGE_LIBRARY_API, so the declarations and
 * the loader cannot name different functions. Types, constants and inline helpers such as cpVect,
 * cpvzero and cpvadd come straight from the Chipmunk headers and need no entry. Calls have to be
 * qualified with the namespace, because a plain cpBodyNew means the function declared by the
 * Chipmunk header. When the library is absent, cpBodyNew returns null, and PhysicsBody::init turns
 * that into a failed create.
 */
#pragma once

// The rigid-body library, opened when the first physics world or body is made rather than
// loaded with the program (most games never use physics). The physics code reaches its
// functions through `chipmunk_library::`, with the library's own names and signatures;
// when it cannot be opened (logged once) they do nothing and return zero, so no world
// steps and no shape is made.
#include "stage/platform/linux/LibrarySymbol.h"

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_unsafe.h>

// Each entry hands one function name to the macro given as X, so the list itself says nothing
// about what is generated. To use another Chipmunk function, add its exact exported name here;
// static inline helpers are not exported and cannot be listed. The names run in alphabetical
// order, which makes a duplicate easy to spot. Every line but the last must end in its backslash.
// A line comment inside the list would swallow the entries after it, because lines are joined
// before comments are removed. The setters that change the geometry of existing shapes, such as
// cpCircleShapeSetRadius, are declared in chipmunk_unsafe.h.
#define STAGE_CHIPMUNK_FUNCTIONS(X) \
    X(cpArbiterGetCount) X(cpArbiterGetFriction) X(cpArbiterGetNormal) X(cpArbiterGetPointA)   \
    X(cpArbiterGetPointB) X(cpArbiterGetRestitution) X(cpArbiterGetShapes)                     \
    X(cpArbiterGetSurfaceVelocity) X(cpArbiterGetUserData) X(cpArbiterIgnore)                  \
    X(cpArbiterSetFriction) X(cpArbiterSetRestitution) X(cpArbiterSetSurfaceVelocity)          \
    X(cpArbiterSetUserData) X(cpAreaForCircle) X(cpAreaForPoly) X(cpBodyActivate)              \
    X(cpBodyApplyImpulseAtWorldPoint) X(cpBodyFree) X(cpBodyGetAngle)                          \
    X(cpBodyGetAngularVelocity) X(cpBodyGetForce) X(cpBodyGetMass) X(cpBodyGetMoment)          \
    X(cpBodyGetPosition) X(cpBodyGetSpace) X(cpBodyGetTorque) X(cpBodyGetType)                 \
    X(cpBodyGetUserData) X(cpBodyGetVelocity) X(cpBodyGetVelocityAtLocalPoint)                 \
    X(cpBodyGetVelocityAtWorldPoint) X(cpBodyLocalToWorld) X(cpBodyNew) X(cpBodyNewStatic)     \
    X(cpBodySetAngle) X(cpBodySetAngularVelocity) X(cpBodySetForce) X(cpBodySetMass)           \
    X(cpBodySetMoment) X(cpBodySetPosition) X(cpBodySetPositionUpdateFunc)                     \
    X(cpBodySetTorque) X(cpBodySetType) X(cpBodySetUserData) X(cpBodySetVelocity)              \
    X(cpBodySetVelocityUpdateFunc) X(cpBodyUpdatePosition) X(cpBodyUpdateVelocity)             \
    X(cpBodyWorldToLocal) X(cpCentroidForPoly) X(cpCircleShapeGetOffset)                       \
    X(cpCircleShapeGetRadius) X(cpCircleShapeNew) X(cpCircleShapeSetOffset)                    \
    X(cpCircleShapeSetRadius) X(cpConstraintFree) X(cpConstraintGetBodyA)                      \
    X(cpConstraintGetBodyB) X(cpConstraintGetMaxForce) X(cpConstraintGetSpace)                 \
    X(cpConstraintIsDampedRotarySpring) X(cpConstraintIsDampedSpring)                          \
    X(cpConstraintIsGearJoint) X(cpConstraintIsGrooveJoint) X(cpConstraintIsPinJoint)          \
    X(cpConstraintIsPivotJoint) X(cpConstraintIsRatchetJoint)                                  \
    X(cpConstraintIsRotaryLimitJoint) X(cpConstraintIsSimpleMotor)                             \
    X(cpConstraintIsSlideJoint) X(cpConstraintSetMaxForce) X(cpDampedRotarySpringGetDamping)   \
    X(cpDampedRotarySpringGetRestAngle) X(cpDampedRotarySpringGetStiffness)                    \
    X(cpDampedRotarySpringNew) X(cpDampedRotarySpringSetDamping)                               \
    X(cpDampedRotarySpringSetRestAngle) X(cpDampedRotarySpringSetStiffness)                    \
    X(cpDampedSpringGetAnchorA) X(cpDampedSpringGetAnchorB) X(cpDampedSpringGetDamping)        \
    X(cpDampedSpringGetRestLength) X(cpDampedSpringGetStiffness) X(cpDampedSpringNew)          \
    X(cpDampedSpringSetAnchorA) X(cpDampedSpringSetAnchorB) X(cpDampedSpringSetDamping)        \
    X(cpDampedSpringSetRestLength) X(cpDampedSpringSetStiffness) X(cpGearJointGetPhase)        \
    X(cpGearJointGetRatio) X(cpGearJointNew) X(cpGearJointSetPhase) X(cpGearJointSetRatio)     \
    X(cpGrooveJointGetAnchorB) X(cpGrooveJointGetGrooveA) X(cpGrooveJointGetGrooveB)           \
    X(cpGrooveJointNew) X(cpGrooveJointSetAnchorB) X(cpGrooveJointSetGrooveA)                  \
    X(cpGrooveJointSetGrooveB) X(cpMomentForCircle) X(cpMomentForPoly)                         \
    X(cpPinJointGetAnchorA) X(cpPinJointGetAnchorB) X(cpPinJointGetDist) X(cpPinJointNew)      \
    X(cpPinJointSetDist) X(cpPivotJointGetAnchorA) X(cpPivotJointGetAnchorB)                   \
    X(cpPivotJointNew) X(cpPolyShapeGetCount) X(cpPolyShapeGetVert) X(cpPolyShapeNew)          \
    X(cpPolyShapeSetVerts) X(cpRatchetJointGetAngle) X(cpRatchetJointGetPhase)                 \
    X(cpRatchetJointGetRatchet) X(cpRatchetJointNew) X(cpRatchetJointSetAngle)                 \
    X(cpRatchetJointSetPhase) X(cpRatchetJointSetRatchet) X(cpRotaryLimitJointGetMax)          \
    X(cpRotaryLimitJointGetMin) X(cpRotaryLimitJointNew) X(cpRotaryLimitJointSetMax)           \
    X(cpRotaryLimitJointSetMin) X(cpSegmentShapeGetA) X(cpSegmentShapeGetB)                    \
    X(cpSegmentShapeGetRadius) X(cpSegmentShapeNew) X(cpSegmentShapeSetEndpoints)              \
    X(cpShapeCacheBB) X(cpShapeFree) X(cpShapeGetBody) X(cpShapeGetFilter)                     \
    X(cpShapeGetSpace) X(cpShapePointQuery) X(cpShapeSetBody) X(cpShapeSetElasticity)          \
    X(cpShapeSetFilter) X(cpShapeSetFriction) X(cpSimpleMotorGetRate) X(cpSimpleMotorNew)      \
    X(cpSimpleMotorSetRate) X(cpSlideJointGetAnchorA) X(cpSlideJointGetAnchorB)                \
    X(cpSlideJointGetMax) X(cpSlideJointGetMin) X(cpSlideJointNew) X(cpSlideJointSetAnchorA)   \
    X(cpSlideJointSetAnchorB) X(cpSlideJointSetMax) X(cpSlideJointSetMin) X(cpSpaceAddBody)    \
    X(cpSpaceAddConstraint) X(cpSpaceAddDefaultCollisionHandler) X(cpSpaceAddShape)            \
    X(cpSpaceBBQuery) X(cpSpaceContainsBody) X(cpSpaceContainsConstraint)                      \
    X(cpSpaceContainsShape) X(cpSpaceEachBody) X(cpSpaceFree) X(cpSpaceGetUserData)            \
    X(cpSpaceIsLocked) X(cpSpaceNew) X(cpSpacePointQuery) X(cpSpacePointQueryNearest)          \
    X(cpSpaceReindexShape) X(cpSpaceReindexShapesForBody) X(cpSpaceRemoveBody)                 \
    X(cpSpaceRemoveConstraint) X(cpSpaceRemoveShape) X(cpSpaceSegmentQuery)                    \
    X(cpSpaceSetGravity) X(cpSpaceSetUserData) X(cpSpaceStep)

namespace stage::chipmunk_library {

// Expands the list into the declarations that the physics code calls. A function missing from the
// list fails to compile when it is called through the namespace. Where a plain function pointer is
// needed, as for a callback handed back to the library, callers take it from api():
// PhysicsBody::setResting does so with cpBodyUpdatePosition to restore normal movement.
STAGE_LIBRARY_DECLARE(STAGE_CHIPMUNK_FUNCTIONS)

}  // namespace stage::chipmunk_library

/*
 * Builds the event for a pair of touching shapes and carries collision data between the library's
 * arbiter and engine types. A contact comes from construct, which runs init before handing it out.
 * Once _contactInfo holds an arbiter, generateContactData takes a snapshot of its points and
 * normal, while the pre-solve and post-solve classes read or change the arbiter directly and so
 * need a valid one.
 */
#include "stage/physics/PhysicsContact.h"

#include "stage/physics/PhysicsHelper.h"

#include <algorithm>
#include <new>

namespace stage {

PhysicsContact::PhysicsContact() : EventCustom(PHYSICSCONTACT_EVENT_NAME) {}

PhysicsContact::~PhysicsContact() = default;

PhysicsContact* PhysicsContact::construct(PhysicsShape* a, PhysicsShape* b) {
    auto* contact = new (std::nothrow) PhysicsContact();
    if (contact && contact->init(a, b)) return contact;
    // Reached with null when the allocation failed, which delete accepts, or with a contact whose
    // init refused a null shape.
    delete contact;
    return nullptr;
}

bool PhysicsContact::init(PhysicsShape* a, PhysicsShape* b) {
    if (!a || !b) return false;
    _info = std::make_unique<PhysicsContactInfo>(this);
    _shapeA = a;
    _shapeB = b;
    return true;
}

void PhysicsContact::generateContactData() {
    if (!_contactInfo) return;
    // The last snapshot becomes the previous one and the one before it is dropped, so after the
    // first call the previous data is still null.
    _preContactData = std::move(_contactData);
    _contactData = std::make_unique<PhysicsContactData>();
    const int count = chipmunk_library::cpArbiterGetCount(_contactInfo);
    _contactData->count = count;
    // The library gives a point on each surface; the contact lies between them.
    for (int i = 0; i < std::min(count, PhysicsContactData::POINT_MAX); ++i)
        _contactData->points[i] = PhysicsHelper::cpv2point(
            cpvlerp(chipmunk_library::cpArbiterGetPointA(_contactInfo, i), chipmunk_library::cpArbiterGetPointB(_contactInfo, i), 0.5));
    // Without points there is no direction to report, so the normal is zero.
    _contactData->normal = count > 0 ? PhysicsHelper::cpv2point(chipmunk_library::cpArbiterGetNormal(_contactInfo)) : Vec2::ZERO;
}

float PhysicsContactPreSolve::getRestitution() const { return static_cast<float>(chipmunk_library::cpArbiterGetRestitution(_contactInfo)); }
float PhysicsContactPreSolve::getFriction() const { return static_cast<float>(chipmunk_library::cpArbiterGetFriction(_contactInfo)); }
Vec2 PhysicsContactPreSolve::getSurfaceVelocity() const {
    return PhysicsHelper::cpv2point(chipmunk_library::cpArbiterGetSurfaceVelocity(_contactInfo));
}
// The library works this value out anew on each step, so an override has to be repeated in every
// pre-solve.
void PhysicsContactPreSolve::setRestitution(float restitution) { chipmunk_library::cpArbiterSetRestitution(_contactInfo, restitution); }
void PhysicsContactPreSolve::setFriction(float friction) { chipmunk_library::cpArbiterSetFriction(_contactInfo, friction); }
void PhysicsContactPreSolve::setSurfaceVelocity(const Vec2& velocity) {
    chipmunk_library::cpArbiterSetSurfaceVelocity(_contactInfo, PhysicsHelper::point2cpv(velocity));
}
// Lasts until the two shapes separate, not just for this step.
void PhysicsContactPreSolve::ignore() { chipmunk_library::cpArbiterIgnore(_contactInfo); }

float PhysicsContactPostSolve::getRestitution() const { return static_cast<float>(chipmunk_library::cpArbiterGetRestitution(_contactInfo)); }
float PhysicsContactPostSolve::getFriction() const { return static_cast<float>(chipmunk_library::cpArbiterGetFriction(_contactInfo)); }
Vec2 PhysicsContactPostSolve::getSurfaceVelocity() const {
    return PhysicsHelper::cpv2point(chipmunk_library::cpArbiterGetSurfaceVelocity(_contactInfo));
}

}  // namespace stage

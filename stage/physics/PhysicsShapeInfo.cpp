/*
 * Binds the Chipmunk shapes of one engine shape together, so that they share a body and a
 * collision group and can be traced back to their owner. Adding a shape also enters it in a
 * process-wide map, which is how code holding a library shape finds the engine side. A change of
 * body takes effect at once while no shape is in a space; otherwise it is stored, and the caller
 * takes the shapes out and then applies it. Destruction removes the map entries and frees the
 * shapes.
 */
#include "stage/physics/PhysicsShapeInfo.h"

namespace stage {

std::unordered_map<const cpShape*, PhysicsShapeInfo*>& PhysicsShapeInfo::map() {
    // Allocated once and not deleted, so infos destroyed during static teardown can still erase
    // their entries.
    static auto* shapes = [] {
        auto* m = new std::unordered_map<const cpShape*, PhysicsShapeInfo*>();
        m->max_load_factor(1.0f);
        return m;
    }();
    return *shapes;
}

cpBody* PhysicsShapeInfo::getSharedBody() {
    // Kept for the life of the process, as shapes of any age may hang on it.
    static cpBody* shared = chipmunk_library::cpBodyNewStatic();
    return shared;
}

PhysicsShapeInfo::PhysicsShapeInfo(PhysicsShape* shape) : _shape(shape), _body(getSharedBody()) {}

PhysicsShapeInfo::~PhysicsShapeInfo() {
    for (cpShape* shape : _shapes) {
        map().erase(shape);
        // The world takes shapes out of its space before their owner can go; this only
        // guards against a library object freed while a space still lists it.
        if (cpSpace* space = chipmunk_library::cpShapeGetSpace(shape)) {
            if (!chipmunk_library::cpSpaceIsLocked(space)) chipmunk_library::cpSpaceRemoveShape(space, shape);
        }
        chipmunk_library::cpShapeFree(shape);
    }
}

void PhysicsShapeInfo::add(cpShape* shape) {
    if (!shape) return;
    cpShapeFilter filter = chipmunk_library::cpShapeGetFilter(shape);
    // The filter is read first so that its categories and mask survive the change of group.
    filter.group = _group;
    chipmunk_library::cpShapeSetFilter(shape, filter);
    _shapes.push_back(shape);
    map()[shape] = this;
}

bool PhysicsShapeInfo::inSpace() const {
    for (cpShape* shape : _shapes)
        if (chipmunk_library::cpShapeGetSpace(shape)) return true;
    return false;
}

bool PhysicsShapeInfo::setBody(cpBody* body) {
    if (!body) body = getSharedBody();
    if (inSpace()) {
        _pendingBody = body;
        return false;
    }
    // Cleared even if the body turns out unchanged, so a return to the current body cancels an
    // earlier waiting move.
    _pendingBody = nullptr;
    if (body == _body) return true;
    _body = body;
    for (cpShape* shape : _shapes) chipmunk_library::cpShapeSetBody(shape, body);
    return true;
}

bool PhysicsShapeInfo::applyPendingBody() {
    if (!_pendingBody) return true;
    return setBody(_pendingBody);
}

void PhysicsShapeInfo::setGroup(cpGroup group) {
    _group = group;
    for (cpShape* shape : _shapes) {
        cpShapeFilter filter = chipmunk_library::cpShapeGetFilter(shape);
        filter.group = group;
        chipmunk_library::cpShapeSetFilter(shape, filter);
    }
}

PhysicsShapeInfo* PhysicsShapeInfo::find(const cpShape* shape) {
    auto& shapes = map();
    const auto it = shapes.find(shape);
    return it == shapes.end() ? nullptr : it->second;
}

}  // namespace stage

/*
 * Builds collision shapes from library circles, polygons and segments, and keeps their area, mass,
 * moment and surface values in step with the owning body. A static create runs the kind's init,
 * which checks the input, makes the library shapes on a shared body and fills in the mass values;
 * setBody() later moves them to a real body. Scale setters record a request, and update() applies
 * it as the ratio of new to old scale. Polygons keep their own point list, while circles and edges
 * read their geometry back from the library.
 */
#include "stage/physics/PhysicsShape.h"

#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsShapeInfo.h"


#include <algorithm>
#include <new>

namespace stage {

namespace {

// Allocates a shape and runs its init (given as a callable with access to it).
template <class T, class Init>
T* createPhysicsShape(Init init) {
    // The nothrow form yields null when memory runs out, so both failures, allocation and init,
    // end in a null result. After autorelease() the caller holds no reference of its own and must
    // retain a shape it wants to keep.
    T* shape = new (std::nothrow) T();
    if (shape && init(shape)) {
        shape->autorelease();
        return shape;
    }
    delete shape;
    return nullptr;
}

// Twice the signed area: positive for counter-clockwise points.
double signedPolygonArea(const Vec2* points, int count) {
    // Sums the cross products of neighbouring points, in double to limit rounding. The unit square
    // (0,0), (1,0), (1,1), (0,1) gives 0 + 1 + 1 + 0 = 2, twice its area; the reverse order gives
    // -2.
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const Vec2& a = points[i];
        // The modulo pairs the last point with the first and so closes the outline.
        const Vec2& b = points[(i + 1) % count];
        sum += double(a.x) * b.y - double(b.x) * a.y;
    }
    return sum;
}

// Returns a converted copy and leaves the caller's points alone. For (0,0), (0,1), (1,1) the
// signed sum is -1, so the copy is reversed; points with no area keep their order.
std::vector<cpVect> counterClockwise(const Vec2* points, int count) {
    std::vector<cpVect> verts(static_cast<size_t>(count));
    PhysicsHelper::points2cpvs(points, verts.data(), count);
    if (signedPolygonArea(points, count) < 0) std::reverse(verts.begin(), verts.end());
    return verts;
}

}  // namespace

// ---- base ----

PhysicsShape::PhysicsShape() = default;

// Defined here because the header just declares PhysicsShapeInfo, and deleting _info needs the
// full type.
PhysicsShape::~PhysicsShape() = default;

// Has to run before anything else in a kind's init: the setters and queries use _info without a
// null test.
bool PhysicsShape::init(Type type) {
    _info = std::make_unique<PhysicsShapeInfo>(this);
    _type = type;
    return true;
}

// Changes the shape's side of the link: the old body lets go first, then the library shapes move
// to the new body. The new body's own list is not touched here, so the caller must take care of
// it. Passing the present body again does nothing.
void PhysicsShape::setBody(PhysicsBody* body) {
    if (body && body == _body) return;
    // The owner before may hold the last reference.
    retain();
    // The retain() above and the release() at the end keep this object alive through the call,
    // since members are still written after it.
    if (_body) _body->removeShape(this, true);
    _info->setBody(body ? body->getCPBody() : nullptr);
    _body = body;
    release();
}

// The body keeps a total over its shapes, so the old share is taken out before the new one goes
// in: from 2 to 5 the body gets -2, then 5. Two calls rather than one difference let an infinite
// mass reach the body as itself. Negative masses are ignored; density and moment stay as they
// were.
void PhysicsShape::setMass(float mass) {
    if (mass < 0) return;
    if (_body) {
        _body->addMass(-_mass);
        _body->addMass(mass);
    }
    _mass = mass;
}

// Replaces the shape's share in the body's total in the same way as setMass(), and ignores
// negative values.
void PhysicsShape::setMoment(float moment) {
    if (moment < 0) return;
    if (_body) {
        _body->addMoment(-_moment);
        _body->addMoment(moment);
    }
    _moment = moment;
}

void PhysicsShape::setDensity(float density) {
    if (density < 0) return;
    _material.density = density;
    // An area of 50 and a density of 0.1 give a mass of 5. With no area the mass is left alone,
    // which the edge kinds rely on: their _area stays 0, so a finite density does not replace
    // their infinite mass. The moment is not recomputed.
    if (density == PHYSICS_INFINITY) setMass(PHYSICS_INFINITY);
    else if (_area > 0) setMass(_area * density);
}

// The library aborts on a negative (or NaN) restitution or friction: such values are ignored.
void PhysicsShape::setRestitution(float restitution) {
    // Written as a negated test because NaN fails every comparison; a plain "restitution < 0"
    // would let it through.
    if (!(restitution >= 0)) return;
    _material.restitution = restitution;
    for (cpShape* shape : _info->getShapes()) chipmunk_library::cpShapeSetElasticity(shape, restitution);
}

void PhysicsShape::setFriction(float friction) {
    if (!(friction >= 0)) return;
    _material.friction = friction;
    for (cpShape* shape : _info->getShapes()) {
        // A sleeping body is not simulated, so it is woken to feel the new friction, for example
        // when resting on a slope.
        chipmunk_library::cpBodyActivate(chipmunk_library::cpShapeGetBody(shape));
        chipmunk_library::cpShapeSetFriction(shape, friction);
    }
}

// The setters check their values one by one, so a rejected field keeps its old value while the
// others still apply.
void PhysicsShape::setMaterial(const PhysicsMaterial& material) {
    setDensity(material.density);
    setRestitution(material.restitution);
    setFriction(material.friction);
}

void PhysicsShape::setGroup(int group) {
    // Going through intptr_t extends the sign, so different negative groups stay different in the
    // unsigned cpGroup and none becomes 0, the library's value for no group.
    if (group < 0) _info->setGroup(static_cast<cpGroup>(static_cast<intptr_t>(group)));
    _group = group;
}

bool PhysicsShape::containsPoint(const Vec2& point) const {
    for (cpShape* shape : _info->getShapes()) {
        // A shape out of any space has no placed geometry yet.
        chipmunk_library::cpShapeCacheBB(shape);
        // The query returns a signed distance, zero on the outline and negative inside, so a point
        // on the border counts as contained. The point is in world coordinates, and one hit among
        // several library shapes is enough.
        if (chipmunk_library::cpShapePointQuery(shape, PhysicsHelper::point2cpv(point), nullptr) <= 0) return true;
    }
    return false;
}

// Shifts the points in place so that their centroid lands on center. With the centroid at (5,5)
// and center at (0,0), the point (10,10) becomes (5,5).
void PhysicsShape::recenterPoints(Vec2* points, int count, const Vec2& center) {
    if (!points || count <= 0) return;
    const Vec2 centroid = getPolyonCenter(points, count);
    for (int i = 0; i < count; ++i) points[i] = points[i] - centroid + center;
}

Vec2 PhysicsShape::getPolyonCenter(const Vec2* points, int count) {
    if (!points || count <= 0) return Vec2::ZERO;
    // Points on a line have no area to take the centroid of: their mean stands in.
    if (std::abs(signedPolygonArea(points, count)) < 1e-9) {
        // One or two points also end up here, as their signed area is 0. For (0,0), (2,0), (4,0)
        // the result is (2,0).
        Vec2 sum;
        for (int i = 0; i < count; ++i) sum = sum + points[i];
        return sum / static_cast<float>(count);
    }
    const std::vector<cpVect> verts = counterClockwise(points, count);
    return PhysicsHelper::cpv2point(chipmunk_library::cpCentroidForPoly(count, verts.data()));
}

// Goes through the virtual per-axis setters, so a kind that overrides those is respected.
void PhysicsShape::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
}

void PhysicsShape::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

// Records the request and leaves the geometry alone until update().
void PhysicsShape::setScaleX(float scaleX) {
    if (_scaleX == scaleX) return;
    _newScaleX = scaleX;
    _dirty = true;
}

void PhysicsShape::setScaleY(float scaleY) {
    if (_scaleY == scaleY) return;
    _newScaleY = scaleY;
    _dirty = true;
}

// Takes over the pending scale as the current one. The overrides must change their geometry first
// and call this last, because they divide the new scale by the old one still held in _scaleX and
// _scaleY.
void PhysicsShape::update(float /*delta*/) {
    if (!_dirty) return;
    _scaleX = _newScaleX;
    _scaleY = _newScaleY;
    _dirty = false;
}

// The library does not refresh static shapes during a step, so without this a changed wall would
// still be found at its old extent. Shapes of other bodies are refreshed by the step itself. A
// locked space is passed over because the library forbids reindexing then.
void PhysicsShape::reindex() {
    for (cpShape* shape : _info->getShapes()) {
        cpSpace* space = chipmunk_library::cpShapeGetSpace(shape);
        if (space && !chipmunk_library::cpSpaceIsLocked(space) && chipmunk_library::cpBodyGetType(chipmunk_library::cpShapeGetBody(shape)) == CP_BODY_TYPE_STATIC)
            chipmunk_library::cpSpaceReindexShape(space, shape);
    }
}

// ---- circle ----

PhysicsShapeCircle* PhysicsShapeCircle::create(float radius, const PhysicsMaterial& material, const Vec2& offset) {
    return createPhysicsShape<PhysicsShapeCircle>([&](PhysicsShapeCircle* s) { return s->init(radius, material, offset); });
}

bool PhysicsShapeCircle::init(float radius, const PhysicsMaterial& material, const Vec2& offset) {
    if (!PhysicsShape::init(Type::CIRCLE)) return false;
    // The negated comparison rejects NaN as well as negative radii; a radius of 0 is accepted.
    if (!(radius >= 0) || !std::isfinite(radius) || !PhysicsHelper::isFinite(offset)) return false;
    // A library shape is made with a body, and this one has no owner yet, so the shared body
    // stands in until setBody().
    cpShape* shape = chipmunk_library::cpCircleShapeNew(PhysicsShapeInfo::getSharedBody(), radius, PhysicsHelper::point2cpv(offset));
    if (!shape) return false;
    _info->add(shape);
    // The order matters: the mass needs the area and the default moment reads _mass. Radius 10 at
    // density 0.1 gives an area of about 314.16, a mass of 31.4 and, without offset, a moment of
    // 1570.8. setMaterial() then passes the surface values to the library shape.
    _area = calculateArea();
    _mass = material.density == PHYSICS_INFINITY ? PHYSICS_INFINITY : _area * material.density;
    _moment = calculateDefaultMoment();
    setMaterial(material);
    return true;
}

// The 0 is the inner radius: a full disc, not a ring.
float PhysicsShapeCircle::calculateArea(float radius) { return static_cast<float>(chipmunk_library::cpAreaForCircle(0, radius)); }

float PhysicsShapeCircle::calculateMoment(float mass, float radius, const Vec2& offset) {
    // Infinity is kept out of the arithmetic, so the result still compares equal to
    // PHYSICS_INFINITY.
    if (mass == PHYSICS_INFINITY) return PHYSICS_INFINITY;
    return static_cast<float>(chipmunk_library::cpMomentForCircle(mass, 0, radius, PhysicsHelper::point2cpv(offset)));
}

float PhysicsShapeCircle::calculateArea() { return calculateArea(getRadius()); }

float PhysicsShapeCircle::calculateDefaultMoment() { return calculateMoment(_mass, getRadius(), getOffset()); }

// Relies on the one library shape that a successful init adds; front() on an empty list is
// undefined.
float PhysicsShapeCircle::getRadius() const {
    return static_cast<float>(chipmunk_library::cpCircleShapeGetRadius(_info->getShapes().front()));
}

Vec2 PhysicsShapeCircle::getOffset() {
    return PhysicsHelper::cpv2point(chipmunk_library::cpCircleShapeGetOffset(_info->getShapes().front()));
}

// A circle scales uniformly, by its first value.
void PhysicsShapeCircle::setScale(float scale) {
    if (scale == _scaleX) return;
    // Both axes get the same value, which lets update() work with a single factor.
    _newScaleX = _newScaleY = scale;
    _dirty = true;
}

// The y value is dropped: setScale(2, 3) asks for 2. The per-axis setters below also scale the
// whole circle.
void PhysicsShapeCircle::setScale(float scaleX, float /*scaleY*/) { setScale(scaleX); }
void PhysicsShapeCircle::setScaleX(float scaleX) { setScale(scaleX); }
void PhysicsShapeCircle::setScaleY(float scaleY) { setScale(scaleY); }

void PhysicsShapeCircle::update(float delta) {
    // With a current scale of 0 there is no ratio to take, so the geometry is left as it is and
    // just the stored scale changes.
    if (_dirty && _scaleX != 0) {
        // The factor is relative to the scale already applied: radius 10 at scale 1 becomes 20 at
        // scale 2, then 30 at scale 3, by a factor of 1.5. The absolute value keeps the radius
        // positive for a negative scale.
        const cpFloat factor = std::abs(_newScaleX / _scaleX);
        cpShape* shape = _info->getShapes().front();
        chipmunk_library::cpCircleShapeSetOffset(shape, cpvmult(chipmunk_library::cpCircleShapeGetOffset(shape), factor));
        chipmunk_library::cpCircleShapeSetRadius(shape, chipmunk_library::cpCircleShapeGetRadius(shape) * factor);
        reindex();
    }
    PhysicsShape::update(delta);
}

// ---- polygon ----

PhysicsShapePolygon* PhysicsShapePolygon::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                 const Vec2& offset) {
    return createPhysicsShape<PhysicsShapePolygon>([&](PhysicsShapePolygon* s) { return s->init(points, count, material, offset); });
}

bool PhysicsShapePolygon::init(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset) {
    if (!PhysicsShape::init(Type::POLYGON)) return false;
    // Fewer than three points enclose no area.
    if (!points || count < 3) return false;
    for (int i = 0; i < count; ++i) {
        // The offset becomes part of the stored points, so getPoint() and getCenter() include it.
        // Testing the sum rather than the input also catches an addition that overflows.
        const Vec2 p = points[i] + offset;
        if (!PhysicsHelper::isFinite(p)) return false;
        _points.push_back(p);
    }
    // The library gets a rewound copy; _points keeps the caller's order for getPoint() and
    // getPoints().
    std::vector<cpVect> verts = libraryPoints();
    cpShape* shape = chipmunk_library::cpPolyShapeNew(PhysicsShapeInfo::getSharedBody(), count, verts.data(), cpTransformIdentity, 0);
    if (!shape) return false;
    _info->add(shape);
    _area = calculateArea();
    _mass = material.density == PHYSICS_INFINITY ? PHYSICS_INFINITY : _area * material.density;
    _moment = calculateDefaultMoment();
    setMaterial(material);
    return true;
}

std::vector<cpVect> PhysicsShapePolygon::libraryPoints() const {
    return counterClockwise(_points.data(), getPointsCount());
}

// The library's area carries a sign, so the points are first wound counter-clockwise. A 4 by 3
// rectangle gives 12 in either order, and null or fewer than three points give 0.
float PhysicsShapePolygon::calculateArea(const Vec2* points, int count) {
    if (!points || count < 3) return 0;
    const std::vector<cpVect> verts = counterClockwise(points, count);
    return static_cast<float>(chipmunk_library::cpAreaForPoly(count, verts.data(), 0));
}

// An infinite mass is returned unchanged before the points are even looked at; otherwise a missing
// or too short list gives 0.
float PhysicsShapePolygon::calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset) {
    if (mass == PHYSICS_INFINITY) return PHYSICS_INFINITY;
    if (!points || count < 3) return 0;
    const std::vector<cpVect> verts = counterClockwise(points, count);
    return static_cast<float>(chipmunk_library::cpMomentForPoly(mass, count, verts.data(), PhysicsHelper::point2cpv(offset), 0));
}

float PhysicsShapePolygon::calculateArea() { return calculateArea(_points.data(), getPointsCount()); }

float PhysicsShapePolygon::calculateDefaultMoment() {
    // No offset is passed because init already added it to the points; passing it would count it
    // twice.
    return calculateMoment(_mass, _points.data(), getPointsCount());
}

Vec2 PhysicsShapePolygon::getPoint(int index) const {
    // A bad index gives the origin, which a caller cannot tell from a real point there.
    if (index < 0 || index >= getPointsCount()) return Vec2::ZERO;
    return _points[static_cast<size_t>(index)];
}

void PhysicsShapePolygon::getPoints(Vec2* outPoints) const {
    // The array must have room for getPointsCount() points.
    if (outPoints) std::copy(_points.begin(), _points.end(), outPoints);
}

Vec2 PhysicsShapePolygon::getCenter() { return getPolyonCenter(_points.data(), getPointsCount()); }

void PhysicsShapePolygon::update(float delta) {
    // Both current scales are divisors below, so neither may be 0.
    if (_dirty && _scaleX != 0 && _scaleY != 0) {
        const float fx = _newScaleX / _scaleX;
        const float fy = _newScaleY / _scaleY;
        // Scales about the body's origin, so an offset polygon also moves: from scale (1,1) to
        // (2,1) the point (3,4) becomes (6,4).
        for (Vec2& p : _points) p = Vec2(p.x * fx, p.y * fy);
        // A mirror in one axis keeps the winding by reversing the order.
        if (fx * fy < 0) std::reverse(_points.begin(), _points.end());
        std::vector<cpVect> verts = libraryPoints();
        // The library's own setter rebuilds the edge planes the way its collisions expect.
        chipmunk_library::cpPolyShapeSetVerts(_info->getShapes().front(), getPointsCount(), verts.data(), cpTransformIdentity);
        reindex();
    }
    PhysicsShape::update(delta);
}

// ---- box ----

PhysicsShapeBox* PhysicsShapeBox::create(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
    return createPhysicsShape<PhysicsShapeBox>([&](PhysicsShapeBox* s) { return s->init(size, material, offset); });
}

bool PhysicsShapeBox::init(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
    const double w = size.width, h = size.height;
    // Clockwise from the bottom left corner. getSize() depends on this order.
    const Vec2 points[4] = {Vec2(float(-w / 2), float(-h / 2)), Vec2(float(-w / 2), float(h / 2)),
                            Vec2(float(w / 2), float(h / 2)), Vec2(float(w / 2), float(-h / 2))};
    if (!PhysicsShapePolygon::init(points, 4, material, offset)) return false;
    // Set last, because the polygon's init has just stored POLYGON.
    _type = Type::BOX;
    return true;
}

Size PhysicsShapeBox::getSize() const {
    // Points 1 and 2 span the top side, points 0 and 1 a vertical side. This still holds after
    // update() reverses the list for a mirror, since the list then starts at the other end of the
    // bottom side.
    return Size(_points[1].distance(_points[2]), _points[0].distance(_points[1]));
}

// ---- edge segment ----

namespace {

// The end points of every segment scaled per axis.
void scaleSegments(const std::vector<cpShape*>& shapes, float fx, float fy) {
    // Just the end points move; the thickness of the segments stays as created.
    for (cpShape* shape : shapes) {
        const cpVect a = chipmunk_library::cpSegmentShapeGetA(shape);
        const cpVect b = chipmunk_library::cpSegmentShapeGetB(shape);
        chipmunk_library::cpSegmentShapeSetEndpoints(shape, cpv(a.x * fx, a.y * fy), cpv(b.x * fx, b.y * fy));
    }
}

bool finitePoints(const Vec2* points, int count) {
    for (int i = 0; i < count; ++i)
        if (!PhysicsHelper::isFinite(points[i])) return false;
    return true;
}

// The centroid of the points an edge kind reports.
template <class Edge>
Vec2 centreOfPoints(const Edge& edge) {
    // An open chain is treated as if its last point joined the first: (0,0), (4,0), (4,3) gives
    // about (2.67, 1). A straight chain gives the mean of its points.
    std::vector<Vec2> points(static_cast<size_t>(edge.getPointsCount()));
    edge.getPoints(points.data());
    return PhysicsShape::getPolyonCenter(points.data(), edge.getPointsCount());
}

}  // namespace

bool PhysicsShape::initSegments(Type type, const Vec2* points, int count, bool closed,
                                const PhysicsMaterial& material, float border) {
    if (!PhysicsShape::init(type)) return false;
    // The null and count tests come first, as finitePoints() reads the array. A closed ring
    // accepts a single point, whose one segment starts and ends there.
    if (!points || count < (closed ? 1 : 2) || !finitePoints(points, count) || !std::isfinite(border)) return false;
    // Four points make four sides when closed, the last running from point 3 back to point 0, and
    // three when open, where the modulo below never wraps.
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i) {
        cpShape* shape = chipmunk_library::cpSegmentShapeNew(PhysicsShapeInfo::getSharedBody(), PhysicsHelper::point2cpv(points[i]),
                                           PhysicsHelper::point2cpv(points[(i + 1) % count]), std::max(border, 0.0f));
        if (!shape) return false;
        _info->add(shape);
    }
    // _area is left at 0, so the setMaterial() call below cannot replace this mass with one worked
    // out from a finite density.
    _mass = PHYSICS_INFINITY;
    _moment = PHYSICS_INFINITY;
    setMaterial(material);
    return true;
}

void PhysicsShape::updateSegments(float delta) {
    if (_dirty && _scaleX != 0 && _scaleY != 0) {
        // Uses the ratio of new to old scale, so it must come before PhysicsShape::update()
        // overwrites the old one.
        scaleSegments(_info->getShapes(), _newScaleX / _scaleX, _newScaleY / _scaleY);
        reindex();
    }
    PhysicsShape::update(delta);
}

PhysicsShapeEdgeSegment* PhysicsShapeEdgeSegment::create(const Vec2& pointA, const Vec2& pointB,
                                                         const PhysicsMaterial& material, float border) {
    return createPhysicsShape<PhysicsShapeEdgeSegment>(
        [&](PhysicsShapeEdgeSegment* s) { return s->init(pointA, pointB, material, border); });
}

// Follows the same rules as initSegments() with two points: finite input, a negative border raised
// to 0, infinite mass and moment.
bool PhysicsShapeEdgeSegment::init(const Vec2& a, const Vec2& b, const PhysicsMaterial& material, float border) {
    if (!PhysicsShape::init(Type::EDGESEGMENT)) return false;
    if (!PhysicsHelper::isFinite(a) || !PhysicsHelper::isFinite(b) || !std::isfinite(border)) return false;
    cpShape* shape = chipmunk_library::cpSegmentShapeNew(PhysicsShapeInfo::getSharedBody(), PhysicsHelper::point2cpv(a),
                                       PhysicsHelper::point2cpv(b), std::max(border, 0.0f));
    if (!shape) return false;
    _info->add(shape);
    _mass = PHYSICS_INFINITY;
    _moment = PHYSICS_INFINITY;
    setMaterial(material);
    return true;
}

Vec2 PhysicsShapeEdgeSegment::getPointA() const {
    cpShape* shape = _info->getShapes().front();
    // The library stores the end point in body coordinates, so the result changes as the body
    // moves or turns.
    return PhysicsHelper::cpv2point(chipmunk_library::cpBodyLocalToWorld(chipmunk_library::cpShapeGetBody(shape), chipmunk_library::cpSegmentShapeGetA(shape)));
}

Vec2 PhysicsShapeEdgeSegment::getPointB() const {
    cpShape* shape = _info->getShapes().front();
    return PhysicsHelper::cpv2point(chipmunk_library::cpBodyLocalToWorld(chipmunk_library::cpShapeGetBody(shape), chipmunk_library::cpSegmentShapeGetB(shape)));
}

Vec2 PhysicsShapeEdgeSegment::getCenter() {
    cpShape* shape = _info->getShapes().front();
    // The midpoint stays in body coordinates, unlike getPointA() and getPointB(): ends stored as
    // (0,0) and (4,2) give (2,1).
    return PhysicsHelper::cpv2point(cpvlerp(chipmunk_library::cpSegmentShapeGetA(shape), chipmunk_library::cpSegmentShapeGetB(shape), 0.5));
}

void PhysicsShapeEdgeSegment::update(float delta) { updateSegments(delta); }

// ---- edge polygon ----

PhysicsShapeEdgePolygon* PhysicsShapeEdgePolygon::create(const Vec2* points, int count,
                                                         const PhysicsMaterial& material, float border) {
    return createPhysicsShape<PhysicsShapeEdgePolygon>([&](PhysicsShapeEdgePolygon* s) { return s->init(points, count, material, border); });
}

bool PhysicsShapeEdgePolygon::init(const Vec2* points, int count, const PhysicsMaterial& material, float border) {
    return initSegments(Type::EDGEPOLYGON, points, count, true, material, border);
}

void PhysicsShapeEdgePolygon::getPoints(Vec2* outPoints) const {
    if (!outPoints) return;
    // The start of each segment yields every corner once, as the last segment ends at the first
    // corner. The array must hold getPointsCount() points.
    for (cpShape* shape : _info->getShapes()) *outPoints++ = PhysicsHelper::cpv2point(chipmunk_library::cpSegmentShapeGetA(shape));
}

int PhysicsShapeEdgePolygon::getPointsCount() const { return static_cast<int>(_info->getShapes().size()); }

Vec2 PhysicsShapeEdgePolygon::getCenter() { return centreOfPoints(*this); }

void PhysicsShapeEdgePolygon::update(float delta) { updateSegments(delta); }

// ---- edge box ----

PhysicsShapeEdgeBox* PhysicsShapeEdgeBox::create(const Size& size, const PhysicsMaterial& material, float border,
                                                 const Vec2& offset) {
    return createPhysicsShape<PhysicsShapeEdgeBox>([&](PhysicsShapeEdgeBox* s) { return s->init(size, material, border, offset); });
}

bool PhysicsShapeEdgeBox::init(const Size& size, const PhysicsMaterial& material, float border, const Vec2& offset) {
    const float w = size.width, h = size.height;
    // Counter-clockwise from the bottom left corner, the opposite way round to PhysicsShapeBox.
    const Vec2 points[4] = {Vec2(-w / 2, -h / 2) + offset, Vec2(w / 2, -h / 2) + offset,
                            Vec2(w / 2, h / 2) + offset, Vec2(-w / 2, h / 2) + offset};
    if (!PhysicsShapeEdgePolygon::init(points, 4, material, border)) return false;
    // Replaces the EDGEPOLYGON that the ring's init stored.
    _type = Type::EDGEBOX;
    return true;
}

// ---- edge chain ----

PhysicsShapeEdgeChain* PhysicsShapeEdgeChain::create(const Vec2* points, int count,
                                                     const PhysicsMaterial& material, float border) {
    return createPhysicsShape<PhysicsShapeEdgeChain>([&](PhysicsShapeEdgeChain* s) { return s->init(points, count, material, border); });
}

bool PhysicsShapeEdgeChain::init(const Vec2* points, int count, const PhysicsMaterial& material, float border) {
    return initSegments(Type::EDGECHAIN, points, count, false, material, border);
}

void PhysicsShapeEdgeChain::getPoints(Vec2* outPoints) const {
    if (!outPoints) return;
    // Writes the segment starts, after which the end of the last segment is added: two segments
    // give three points, matching getPointsCount(). The back() call needs at least one segment,
    // which init ensures by refusing fewer than two points.
    for (cpShape* shape : _info->getShapes()) *outPoints++ = PhysicsHelper::cpv2point(chipmunk_library::cpSegmentShapeGetA(shape));
    *outPoints = PhysicsHelper::cpv2point(chipmunk_library::cpSegmentShapeGetB(_info->getShapes().back()));
}

// An open line has one point more than it has segments.
int PhysicsShapeEdgeChain::getPointsCount() const { return static_cast<int>(_info->getShapes().size()) + 1; }

Vec2 PhysicsShapeEdgeChain::getCenter() { return centreOfPoints(*this); }

void PhysicsShapeEdgeChain::update(float delta) { updateSegments(delta); }

}  // namespace stage

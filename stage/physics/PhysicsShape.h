#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/physics/PhysicsHelper.h"
#include "stage/physics/PhysicsMaterial.h"

#include <memory>
#include <vector>

namespace stage {

class PhysicsBody;
class PhysicsShapeInfo;

// The extent, mass and surface of a body, and the filter values the contact rules read.
// Each engine shape owns one or more library shapes. Scale requests wait for update(),
// which the body runs after each world step.
class PhysicsShape : public Ref {
public:
    enum class Type { NONE = 0, CIRCLE, BOX, POLYGON, EDGESEGMENT, EDGEBOX, EDGEPOLYGON, EDGECHAIN };

    ~PhysicsShape() override;

    PhysicsBody* getBody() const { return _body; }
    Type getType() const { return _type; }
    float getArea() const { return _area; }
    float getMoment() const { return _moment; }
    void setMoment(float moment);
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }

    float getMass() const { return _mass; }
    void setMass(float mass);
    float getDensity() const { return _material.density; }
    void setDensity(float density);
    float getRestitution() const { return _material.restitution; }
    void setRestitution(float restitution);
    float getFriction() const { return _material.friction; }
    void setFriction(float friction);
    const PhysicsMaterial& getMaterial() const { return _material; }
    void setMaterial(const PhysicsMaterial& material);

    virtual float calculateDefaultMoment() { return 0; }
    virtual Vec2 getOffset() { return Vec2::ZERO; }
    virtual Vec2 getCenter() { return getOffset(); }
    bool containsPoint(const Vec2& point) const;

    static void recenterPoints(Vec2* points, int count, const Vec2& center = Vec2::ZERO);
    static Vec2 getPolyonCenter(const Vec2* points, int count);

    void setCategoryBitmask(int bitmask) { _categoryBitmask = bitmask; }
    int getCategoryBitmask() const { return _categoryBitmask; }
    void setContactTestBitmask(int bitmask) { _contactTestBitmask = bitmask; }
    int getContactTestBitmask() const { return _contactTestBitmask; }
    void setCollisionBitmask(int bitmask) { _collisionBitmask = bitmask; }
    int getCollisionBitmask() const { return _collisionBitmask; }
    // Only negative groups reach the library (they keep shapes apart there).
    void setGroup(int group);
    int getGroup() const { return _group; }

    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    // Applies a pending scale.
    virtual void update(float delta);

    PhysicsShapeInfo* getInfo() const { return _info.get(); }

protected:
    PhysicsShape();
    bool init(Type type);
    virtual float calculateArea() { return 0; }
    // Makes a static body's moved geometry visible to the space's index.
    void reindex();
    // The edge kinds: infinitely heavy segments between consecutive points (a closed
    // ring when `closed`), and their scaling.
    bool initSegments(Type type, const Vec2* points, int count, bool closed, const PhysicsMaterial& material,
                      float border);
    void updateSegments(float delta);

    // Moves the shape to `body` (null: to none); the owner before releases it.
    void setBody(PhysicsBody* body);

    PhysicsBody* _body = nullptr;
    std::unique_ptr<PhysicsShapeInfo> _info;
    Type _type = Type::NONE;
    float _area = 0;
    float _mass = 0;
    float _moment = 0;
    float _scaleX = 1, _scaleY = 1;
    float _newScaleX = 1, _newScaleY = 1;
    bool _dirty = false;
    PhysicsMaterial _material;
    int _tag = 0;
    int _categoryBitmask = -1;
    int _collisionBitmask = -1;
    int _contactTestBitmask = 0;
    int _group = 0;

    friend class PhysicsBody;
    friend class PhysicsWorld;
};

class PhysicsShapeCircle : public PhysicsShape {
public:
    static PhysicsShapeCircle* create(float radius, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    static float calculateArea(float radius);
    static float calculateMoment(float mass, float radius, const Vec2& offset = Vec2::ZERO);

    float calculateDefaultMoment() override;
    float getRadius() const;
    Vec2 getOffset() override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void update(float delta) override;

protected:
    bool init(float radius, const PhysicsMaterial& material, const Vec2& offset);
    float calculateArea() override;
};

// A convex polygon. The points keep the order they were given in (clockwise by
// convention); the library gets a counter-clockwise copy and orders it its own way.
class PhysicsShapePolygon : public PhysicsShape {
public:
    static PhysicsShapePolygon* create(const Vec2* points, int count,
                                       const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       const Vec2& offset = Vec2::ZERO);
    static float calculateArea(const Vec2* points, int count);
    static float calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset = Vec2::ZERO);

    float calculateDefaultMoment() override;
    Vec2 getPoint(int index) const;
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const { return static_cast<int>(_points.size()); }
    Vec2 getCenter() override;
    void update(float delta) override;

protected:
    bool init(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset);
    float calculateArea() override;
    // The points in counter-clockwise order, as the library wants them.
    std::vector<cpVect> libraryPoints() const;

    std::vector<Vec2> _points;
};

class PhysicsShapeBox : public PhysicsShapePolygon {
public:
    static PhysicsShapeBox* create(const Size& size, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                   const Vec2& offset = Vec2::ZERO);
    Size getSize() const;
    Vec2 getOffset() override { return getCenter(); }

protected:
    bool init(const Size& size, const PhysicsMaterial& material, const Vec2& offset);
};

// Edge kinds: library segments of infinite mass, for static walls and floors.
class PhysicsShapeEdgeSegment : public PhysicsShape {
public:
    static PhysicsShapeEdgeSegment* create(const Vec2& pointA, const Vec2& pointB,
                                           const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1);
    // In world coordinates.
    Vec2 getPointA() const;
    Vec2 getPointB() const;
    Vec2 getCenter() override;
    void update(float delta) override;

protected:
    bool init(const Vec2& a, const Vec2& b, const PhysicsMaterial& material, float border);
};

// A closed ring of segments, one per side.
class PhysicsShapeEdgePolygon : public PhysicsShape {
public:
    // Null for no point.
    static PhysicsShapeEdgePolygon* create(const Vec2* points, int count,
                                           const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1);
    Vec2 getCenter() override;
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const;
    void update(float delta) override;

protected:
    bool init(const Vec2* points, int count, const PhysicsMaterial& material, float border);
};

class PhysicsShapeEdgeBox : public PhysicsShapeEdgePolygon {
public:
    static PhysicsShapeEdgeBox* create(const Size& size, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       float border = 1, const Vec2& offset = Vec2::ZERO);
    Vec2 getOffset() override { return getCenter(); }

protected:
    bool init(const Size& size, const PhysicsMaterial& material, float border, const Vec2& offset);
};

// An open line of segments between consecutive points.
class PhysicsShapeEdgeChain : public PhysicsShape {
public:
    // Null for fewer than two points.
    static PhysicsShapeEdgeChain* create(const Vec2* points, int count,
                                         const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                         float border = 1);
    Vec2 getCenter() override;
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const;
    void update(float delta) override;

protected:
    bool init(const Vec2* points, int count, const PhysicsMaterial& material, float border);
};

}  // namespace stage

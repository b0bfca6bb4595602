#pragma once

namespace stage {

class DrawNode;
class PhysicsJoint;
class PhysicsShape;
class PhysicsWorld;

// Draws a world's shapes and joints into one draw node in its scene: shapes translucent
// red with opaque outlines, joints as blue lines with green anchor dots.
class PhysicsDebugDraw {
public:
    explicit PhysicsDebugDraw(PhysicsWorld& world);
    virtual ~PhysicsDebugDraw();
    PhysicsDebugDraw(const PhysicsDebugDraw&) = delete;
    PhysicsDebugDraw& operator=(const PhysicsDebugDraw&) = delete;

    // Clears the last drawing; true.
    virtual bool begin();
    virtual void end() {}
    virtual void drawShape(PhysicsShape& shape);
    virtual void drawJoint(PhysicsJoint& joint);
    virtual void drawContact() {}

    DrawNode* getDrawNode() const { return _drawNode; }

protected:
    DrawNode* _drawNode;
    PhysicsWorld& _world;
};

}  // namespace stage

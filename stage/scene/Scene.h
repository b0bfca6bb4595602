#pragma once

#include "stage/scene/Node.h"

#include <string>

namespace stage {

class PhysicsWorld;

// The root of a displayed tree; the director runs one scene at a time. A scene is the size
// of the window, is centred on its anchor point (its position places its lower-left
// corner) and answers getScene() with itself.
class Scene : public Node {
public:
    // A window-sized scene, autoreleased; null when init() fails.
    static Scene* create();
    // A scene of the given size, autoreleased; init() is not called.
    static Scene* createWithSize(const Size& size);
    // A window-sized scene with a physics world; null without a director or a world.
    static Scene* createWithPhysics();

    Scene();
    ~Scene() override;

    // Takes the director's window size.
    bool init() override;
    bool initWithPhysics();

    // "<Scene | tag = %d>"
    std::string getDescription() const override;

    // Node's insertion, then the physics bodies of the new subtree join the world.
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;

    Scene* getScene() const override { return const_cast<Scene*>(this); }

    // Node's update, then one step of the physics world when there is one.
    void update(float delta) override;

    // Owned; null for a scene without physics.
    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld; }
    // Registers the physics bodies of `child` and its descendants with the world, parents
    // first; nothing without a world.
    void addChildToPhysicsWorld(Node* child);

protected:
    void addSubtreeToPhysicsWorld(Node* node);

    PhysicsWorld* _physicsWorld = nullptr;
};

}  // namespace stage

#pragma once

// Physics scenes for the tests: a scene with a world (the director gives it no window
// size here), stepped by hand in frames of 1/60 s.

#include "stage/foundation/AutoreleasePool.h"
#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsWorld.h"
#include "stage/scene/Scene.h"

#include <gtest/gtest.h>

namespace stage::test {

constexpr float kPhysicsFrame = 1.0f / 60.0f;

class PhysicsSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::createWithPhysics();
        ASSERT_NE(scene, nullptr);
        scene->retain();
        world = scene->getPhysicsWorld();
        ASSERT_NE(world, nullptr);
    }

    void TearDown() override {
        if (scene) scene->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void step(int frames = 1, float delta = kPhysicsFrame) {
        for (int i = 0; i < frames; ++i) scene->update(delta);
    }

    // A node carrying `body`, added to `parent` (the scene when null) at `position`.
    Node* place(PhysicsBody* body, const Vec2& position, Node* parent = nullptr) {
        Node* node = Node::create();
        node->setPosition(position);
        node->setPhysicsBody(body);
        (parent ? parent : scene)->addChild(node);
        return node;
    }

    // A static floor along y = 0 from x = -500 to 500.
    Node* floor() {
        return place(PhysicsBody::createEdgeSegment(Vec2(-500, 0), Vec2(500, 0), PhysicsMaterial(0, 0.5f, 0.5f), 1),
                     Vec2::ZERO);
    }

    Scene* scene = nullptr;
    PhysicsWorld* world = nullptr;
};

}  // namespace stage::test

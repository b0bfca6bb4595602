/*
 * A node that can own a physics world and keeps it in step with its children. Both addChild
 * overloads attach the child as usual, then walk its subtree to register bodies that are not in
 * this world yet. Once initWithPhysics has scheduled updates, each one advances the node first and
 * the world after it.
 */
#include "stage/scene/Scene.h"

#include "stage/foundation/StringUtils.h"
#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsWorld.h"
#include "stage/scene/Director.h"

#include <new>

namespace stage {

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scene::~Scene() {
    // Happens before the Node base destructor runs, so the world goes first.
    delete _physicsWorld;
    _physicsWorld = nullptr;
}

Scene* Scene::create() {
    Scene* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

Scene* Scene::createWithSize(const Size& size) {
    Scene* scene = new (std::nothrow) Scene();
    if (!scene) return nullptr;
    // Skips init, which would set the window's size instead.
    scene->setContentSize(size);
    scene->autorelease();
    return scene;
}

Scene* Scene::createWithPhysics() {
    Scene* scene = new (std::nothrow) Scene();
    if (scene && scene->initWithPhysics()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

bool Scene::initWithPhysics() {
    Director* director = Director::getInstance();
    if (!director) return false;
    setContentSize(director->getWinSize());
    delete _physicsWorld;
    _physicsWorld = PhysicsWorld::construct(*this);
    if (!_physicsWorld) return false;
    scheduleUpdate();
    return true;
}

std::string Scene::getDescription() const { return StringUtils::format("<Scene | tag = %d>", _tag); }

void Scene::addChild(Node* child, int localZOrder, int tag) {
    // The child joins the tree first, so the body sync that follows works on its place in this
    // scene.
    Node::addChild(child, localZOrder, tag);
    addChildToPhysicsWorld(child);
}

void Scene::addChild(Node* child, int localZOrder, const std::string& name) {
    Node::addChild(child, localZOrder, name);
    addChildToPhysicsWorld(child);
}

void Scene::update(float delta) {
    Node::update(delta);
    if (_physicsWorld) _physicsWorld->update(delta);
}

void Scene::addChildToPhysicsWorld(Node* child) {
    if (!_physicsWorld || !child) return;
    addSubtreeToPhysicsWorld(child);
}

void Scene::addSubtreeToPhysicsWorld(Node* node) {
    if (PhysicsBody* body = node->getPhysicsBody()) {
        // A body already in this world is neither added nor synced again, but the walk still goes
        // on to the node's children.
        if (body->getWorld() != _physicsWorld) {
            _physicsWorld->addBody(body);
            // Attached outside this scene, the body still has the place it had there.
            node->syncPhysicsBodyPosition(this);
            node->syncPhysicsBodyRotation(this);
        }
    }
    for (Node* child : node->getChildren()) addSubtreeToPhysicsWorld(child);
}

}  // namespace stage

#include "stage/scene/Scene.h"

#include "stage/foundation/StringUtils.h"
#include "stage/scene/Director.h"

#include <new>

namespace stage {

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

// There is no physics simulation in this engine: a scene never gets a world, so there is
// nothing to delete here.
Scene::~Scene() = default;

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
    // No physics world can be made: the engine has no simulation.
    return false;
}

std::string Scene::getDescription() const { return StringUtils::format("<Scene | tag = %d>", _tag); }

void Scene::addChild(Node* child, int localZOrder, int tag) {
    Node::addChild(child, localZOrder, tag);
    addChildToPhysicsWorld(child);
}

void Scene::addChild(Node* child, int localZOrder, const std::string& name) {
    Node::addChild(child, localZOrder, name);
    addChildToPhysicsWorld(child);
}

void Scene::update(float delta) {
    Node::update(delta);
    // A physics world would take its step here.
}

void Scene::addChildToPhysicsWorld(Node* child) {
    // Without a world there is nothing to register.
    (void)child;
}

}  // namespace stage

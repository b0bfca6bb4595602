// 1,000 circles of radius 4 dropped into a 400 x 400 box and stepped at 1/60 s, sleeping
// off: once as bodies on nodes of a physics scene (the world's update: the step, then
// write-back to the nodes, damping and shape updates), once in a bare library space.
// The pile first settles for 240 steps; each benchmark then times 600 further steps.
// Reports s_per_body: CPU time per body per step. A third case times a world update with no
// step due (update rate above 1).
#include "stage/foundation/AutoreleasePool.h"
#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsWorld.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"

#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <vector>

namespace {

constexpr int kBodies = 1000;
constexpr int kSettleSteps = 240;
constexpr int kTimedSteps = 600;
constexpr float kStep = 1.0f / 60;
constexpr float kRadius = 4;
constexpr float kBox = 400;

// Where body i starts: a loose grid above the floor, every other row shifted.
stage::Vec2 startOf(int i) {
    const int row = i / 40, column = i % 40;
    return stage::Vec2(-kBox / 2 + 10 + column * 9.5f + (row % 2) * 4, 20 + row * 10.0f);
}

void perBody(benchmark::State& state) {
    state.counters["s_per_body"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBodies,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareSpace(benchmark::State& state) {
    cpSpace* space = cpSpaceNew();
    cpSpaceSetGravity(space, cpv(0, -98));
    cpBody* ground = cpSpaceGetStaticBody(space);
    const cpVect corners[4] = {cpv(-kBox / 2, 0), cpv(kBox / 2, 0), cpv(kBox / 2, kBox), cpv(-kBox / 2, kBox)};
    std::vector<cpShape*> shapes;
    for (int i = 0; i < 4; ++i) {
        cpShape* wall = cpSegmentShapeNew(ground, corners[i], corners[(i + 1) % 4], 1);
        cpShapeSetElasticity(wall, 0.5);
        cpShapeSetFriction(wall, 0.5);
        shapes.push_back(cpSpaceAddShape(space, wall));
    }
    std::vector<cpBody*> bodies;
    for (int i = 0; i < kBodies; ++i) {
        const double mass = 0.1 * cpAreaForCircle(0, kRadius);
        cpBody* body = cpSpaceAddBody(space, cpBodyNew(mass, cpMomentForCircle(mass, 0, kRadius, cpvzero)));
        const stage::Vec2 p = startOf(i);
        cpBodySetPosition(body, cpv(p.x, p.y));
        cpShape* shape = cpCircleShapeNew(body, kRadius, cpvzero);
        cpShapeSetElasticity(shape, 0.5);
        cpShapeSetFriction(shape, 0.5);
        shapes.push_back(cpSpaceAddShape(space, shape));
        bodies.push_back(body);
    }
    for (int i = 0; i < kSettleSteps; ++i) cpSpaceStep(space, kStep);
    for (auto _ : state) cpSpaceStep(space, kStep);
    perBody(state);
    for (cpShape* shape : shapes) {
        cpSpaceRemoveShape(space, shape);
        cpShapeFree(shape);
    }
    for (cpBody* body : bodies) {
        cpSpaceRemoveBody(space, body);
        cpBodyFree(body);
    }
    cpSpaceFree(space);
}
BENCHMARK(BM_BareSpace)->Iterations(kTimedSteps)->Unit(benchmark::kMicrosecond);

stage::Scene* pileScene() {
    stage::Director::getInstance();
    stage::Scene* scene = stage::Scene::createWithPhysics();
    scene->retain();
    stage::Node* walls = stage::Node::create();
    walls->setPhysicsBody(
        stage::PhysicsBody::createEdgeBox(stage::Size(kBox, kBox), stage::PHYSICSBODY_MATERIAL_DEFAULT, 1));
    walls->setPosition(0, kBox / 2);
    scene->addChild(walls);
    for (int i = 0; i < kBodies; ++i) {
        stage::Node* node = stage::Node::create();
        node->setPosition(startOf(i));
        node->setPhysicsBody(stage::PhysicsBody::createCircle(kRadius));
        scene->addChild(node);
    }
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
    return scene;
}

void BM_WorldScene(benchmark::State& state) {
    stage::Scene* scene = pileScene();
    stage::PhysicsWorld* world = scene->getPhysicsWorld();
    for (int i = 0; i < kSettleSteps; ++i) world->update(kStep);
    for (auto _ : state) world->update(kStep);
    perBody(state);
    scene->release();
}
BENCHMARK(BM_WorldScene)->Iterations(kTimedSteps)->Unit(benchmark::kMicrosecond);

void BM_WorldFrameWithoutStep(benchmark::State& state) {
    stage::Scene* scene = pileScene();
    stage::PhysicsWorld* world = scene->getPhysicsWorld();
    world->setUpdateRate(1 << 30);
    for (auto _ : state) world->update(kStep);
    scene->release();
}
BENCHMARK(BM_WorldFrameWithoutStep)->Unit(benchmark::kNanosecond);

}  // namespace

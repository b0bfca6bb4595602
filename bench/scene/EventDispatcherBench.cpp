/*
 * Measures how long one touch-began event takes to pass through n listeners. TouchSetup builds a
 * dispatcher, a scene and the listeners, and each benchmark then dispatches the same event
 * repeatedly. Listeners are registered either by fixed priority or on child nodes, and a third
 * case marks the scene dirty before each dispatch. The callbacks count themselves, and that count
 * becomes the items figure.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/DirectorHooks.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/Touch.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Node.h"

#include <benchmark/benchmark.h>

namespace {

using namespace stage;

class RunningNode : public Node {
public:
    RunningNode() { _running = true; }
};

// Static because the getter lambda in TouchSetup captures nothing, so only one setup can be alive
// at a time.
Node* s_scene = nullptr;

// One touch phase through n one-by-one listeners, none of which claims it, so every
// listener is called. Scene-graph listeners sit on n sibling nodes under a running scene.
struct TouchSetup {
    TouchSetup(int n, bool sceneGraph) {
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
        s_scene = new RunningNode();
        DirectorHooks::setRunningSceneGetter([] { return s_scene; });
        for (int i = 0; i < n; ++i) {
            auto* listener = EventListenerTouchOneByOne::create();
            // Captures this, so the setup must stay at its address while the dispatcher holds the
            // listeners.
            listener->onTouchBegan = [this](Touch*, Event*) {
                ++calls;
                return false;
            };
            if (sceneGraph) {
                auto* child = new RunningNode();
                // Local z cycles through -3 to 3: i = 0 gives -3, i = 6 gives 3, i = 7 gives -3
                // again.
                s_scene->addChild(child, i % 7 - 3);
                child->release();
                dispatcher->addEventListenerWithSceneGraphPriority(listener, child);
            } else {
                // Alternates sign and never yields 0 or a duplicate: i = 0, 1, 2, 3 give -1, 2,
                // -3, 4.
                dispatcher->addEventListenerWithFixedPriority(listener, i % 2 ? i + 1 : -i - 1);
            }
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        touch.setTouchInfo(0, 10, 10);
        event.setEventCode(EventTouch::EventCode::BEGAN);
        event.setTouches({&touch});
    }
    ~TouchSetup() {
        dispatcher->release();
        DirectorHooks::setRunningSceneGetter(nullptr);
        s_scene->release();
        s_scene = nullptr;
    }

    EventDispatcher* dispatcher;
    Touch touch;
    EventTouch event;
    long calls = 0;
};

void BM_TouchThroughFixedListeners(benchmark::State& state) {
    TouchSetup setup(static_cast<int>(state.range(0)), false);
    for (auto _ : state) setup.dispatcher->dispatchEvent(&setup.event);
    // Counts listener calls, not dispatches, so the rate reads per listener.
    state.SetItemsProcessed(setup.calls);
}
BENCHMARK(BM_TouchThroughFixedListeners)->Arg(1000);

void BM_TouchThroughSceneGraphListeners(benchmark::State& state) {
    TouchSetup setup(static_cast<int>(state.range(0)), true);
    for (auto _ : state) setup.dispatcher->dispatchEvent(&setup.event);
    state.SetItemsProcessed(setup.calls);
}
BENCHMARK(BM_TouchThroughSceneGraphListeners)->Arg(1000);

// The same, with the scene-graph order recomputed before every dispatch (as after a
// z-order change): one tree walk and one sort of the listeners.
void BM_TouchThroughSceneGraphListenersResorted(benchmark::State& state) {
    TouchSetup setup(static_cast<int>(state.range(0)), true);
    for (auto _ : state) {
        setup.dispatcher->setDirtyForNode(s_scene);
        setup.dispatcher->dispatchEvent(&setup.event);
    }
    state.SetItemsProcessed(setup.calls);
}
BENCHMARK(BM_TouchThroughSceneGraphListenersResorted)->Arg(1000);

}  // namespace

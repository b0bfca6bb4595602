#include "stage/actions/ActionManager.h"
#include "stage/actions/EaseSine.h"
#include "stage/actions/Fade.h"
#include "stage/actions/Move.h"
#include "stage/actions/RepeatForever.h"
#include "stage/actions/Scale.h"
#include "stage/actions/Sequence.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/scene/Node.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace stage;

// `count` nodes, each running forever an eased sequence: a move, a scale, a fade, and
// the way back. Frames of 1/60 s, so the members hand over every few frames.
struct Crowd {
    explicit Crowd(int count) {
        manager = new ActionManager();
        for (int i = 0; i < count; ++i) {
            Node* node = new Node();
            node->setPosition(static_cast<float>(i % 100), static_cast<float>(i / 100));
            FiniteTimeAction* move = MoveBy::create(0.5f, Vec2(40, 10));
            FiniteTimeAction* scale = ScaleTo::create(0.25f, 1.5f);
            FiniteTimeAction* fade = FadeTo::create(0.25f, 64);
            FiniteTimeAction* back = Sequence::create(move->reverse(), ScaleTo::create(0.25f, 1), FadeIn::create(0.25f),
                                                      nullptr);
            auto* eased = EaseSineInOut::create(Sequence::create(move, scale, fade, back, nullptr));
            manager->addAction(RepeatForever::create(eased), node, false);
            node->release();  // the manager holds it
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Every round past its first frame.
        for (int i = 0; i < 3; ++i) manager->update(1.0f / 60);
    }
    ~Crowd() {
        manager->removeAllActions();
        manager->release();
    }

    ActionManager* manager = nullptr;
};

// One frame of the action manager: every node's endless eased sequence stepped once.
void BM_ActionManagerStep(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    for (auto _ : state) crowd.manager->update(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ActionManagerStep)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

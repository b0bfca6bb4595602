#include "stage/foundation/AutoreleasePool.h"
#include "stage/scene/Node.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace stage;

// A tree of `total` nodes: a root with 100 groups, each group a chain of children that
// fans out, rotated and scaled so that every transform does real work.
struct Tree {
    explicit Tree(int total) {
        root = new Node();
        root->setContentSize(Size(960, 640));
        const int groups = 100;
        const int perGroup = (total - 1) / groups;
        for (int g = 0; g < groups; ++g) {
            Node* group = new Node();
            group->setPosition(static_cast<float>(g * 9), static_cast<float>(g * 6));
            group->setRotation(static_cast<float>(g));
            root->addChild(group, g % 5 - 2);
            group->release();
            nodes.push_back(group);
            for (int i = 1; i < perGroup; ++i) {
                Node* child = new Node();
                child->setContentSize(Size(32, 32));
                child->setAnchorPoint(Vec2(0.5f, 0.5f));
                child->setPosition(static_cast<float>(i % 13), static_cast<float>(i % 7));
                child->setScale(1.0f + static_cast<float>(i % 3) * 0.1f);
                child->setRotation(static_cast<float>(i % 90));
                // Every fourth node nests under its predecessor: some depth, mostly breadth.
                Node* parent = (i % 4 == 0) ? nodes.back() : group;
                parent->addChild(child, i % 3 - 1);
                child->release();
                nodes.push_back(child);
            }
        }
        // Settle: first visit computes every transform.
        root->visit(nullptr, Mat4::IDENTITY, 0);
    }
    ~Tree() { root->release(); }

    Node* root = nullptr;
    std::vector<Node*> nodes;  // not retained: the tree holds them
};

// Nothing changed since the last frame: flags stay 0 and no transform is recomputed.
void BM_VisitClean(benchmark::State& state) {
    Tree tree(static_cast<int>(state.range(0)));
    for (auto _ : state) tree.root->visit(nullptr, Mat4::IDENTITY, 0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VisitClean)->Arg(10000);

// Every node moved since the last frame: every local and model-view transform is rebuilt.
void BM_VisitAllDirty(benchmark::State& state) {
    Tree tree(static_cast<int>(state.range(0)));
    float shift = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shift = shift == 0 ? 1.0f : 0.0f;
        for (Node* node : tree.nodes) node->setPositionX(node->getPositionX() + (shift ? 1.0f : -1.0f));
        state.ResumeTiming();
        tree.root->visit(nullptr, Mat4::IDENTITY, 0);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VisitAllDirty)->Arg(10000);

// Only the root moved: every model-view transform is recomputed, no local one.
void BM_VisitRootDirty(benchmark::State& state) {
    Tree tree(static_cast<int>(state.range(0)));
    float x = 0;
    for (auto _ : state) {
        tree.root->setPositionX(x += 1.0f);
        tree.root->visit(nullptr, Mat4::IDENTITY, 0);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VisitRootDirty)->Arg(10000);

// The same setter work without the visit, to read the dirty case net of its set-up.
void BM_SetPositionsOnly(benchmark::State& state) {
    Tree tree(static_cast<int>(state.range(0)));
    float shift = 0;
    for (auto _ : state) {
        shift = shift == 0 ? 1.0f : 0.0f;
        for (Node* node : tree.nodes) node->setPositionX(node->getPositionX() + (shift ? 1.0f : -1.0f));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetPositionsOnly)->Arg(10000);

// One child added to a parent of `n` and the next visit: the parent's children are sorted
// again, though the newcomer already comes last.
void BM_VisitAfterAddingOne(benchmark::State& state) {
    Node* root = new Node();
    // Not timed here: a cascading parent recolours every child on each add.
    root->setCascadeColorEnabled(false);
    root->setCascadeOpacityEnabled(false);
    for (int64_t i = 0; i < state.range(0); ++i) {
        Node* child = new Node();
        root->addChild(child, static_cast<int>(i % 3));
        child->release();
    }
    root->visit(nullptr, Mat4::IDENTITY, 0);
    for (auto _ : state) {
        Node* child = new Node();
        root->addChild(child, 2);
        root->visit(nullptr, Mat4::IDENTITY, 0);
        state.PauseTiming();
        root->removeChild(child, true);
        child->release();
        state.ResumeTiming();
    }
    root->release();
}
BENCHMARK(BM_VisitAfterAddingOne)->Arg(10000);

}  // namespace

/*
 * Checks that a multiplex shows one layer of its list at a time as its child, and what switching
 * does to the child, the list, the life-cycle calls and the reference counts. The fixture makes
 * two logging layers, A and B, which report to the shared lifeLog, and makeAB puts them into a new
 * multiplex at indexes 0 and 1.
 */
#include "stage/scene/Director.h"
#include "stage/scene/LayerMultiplex.h"
#include "support/DirectorHarness.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using LoggingLayer = Logging<Layer>;

class LayerMultiplexTest : public WindowedDirectorTest {
protected:
    void SetUp() override {
        WindowedDirectorTest::SetUp();
        a = makeLogging<LoggingLayer>("A");
        b = makeLogging<LoggingLayer>("B");
        lifeLog().clear();
    }

    LayerMultiplex* makeAB() {
        Vector<Layer*> layers;
        layers.pushBack(a);
        layers.pushBack(b);
        return LayerMultiplex::createWithArray(layers);
    }

    static Vector<Node*> children(Node* node) { return node->getChildren(); }

    LoggingLayer* a = nullptr;
    LoggingLayer* b = nullptr;
};

TEST_F(LayerMultiplexTest, ShowsTheFirstLayerAndSwitches) {
    LayerMultiplex* multiplex = makeAB();
    ASSERT_NE(multiplex, nullptr);
    EXPECT_TRUE(multiplex->getContentSize().equals(Size(480, 320)));
    EXPECT_EQ(multiplex->getLayerCount(), 2);
    ASSERT_EQ(multiplex->getChildrenCount(), 1);
    EXPECT_EQ(multiplex->getChildren().at(0), a);

    multiplex->switchTo(1);
    ASSERT_EQ(multiplex->getChildrenCount(), 1);
    EXPECT_EQ(multiplex->getChildren().at(0), b);
    EXPECT_EQ(multiplex->getEnabledLayer(), 1);
    EXPECT_EQ(lifeLog(), (Log{"A:cleanup"}));  // not running: no exit
    EXPECT_EQ(multiplex->getLayerAt(0), a);    // still in the list
    EXPECT_EQ(a->getParent(), nullptr);

    // A was cleaned up when it left the tree, yet it can be shown again because the list kept it.
    multiplex->switchTo(0);
    ASSERT_EQ(multiplex->getChildrenCount(), 1);
    EXPECT_EQ(multiplex->getChildren().at(0), a);
}

TEST_F(LayerMultiplexTest, SwitchingWhileRunningExitsTheOldLayerAndEntersTheNew) {
    Scene* scene = Scene::create();
    LayerMultiplex* multiplex = makeAB();
    scene->addChild(multiplex);
    DirectorHarness::runAndEnter(scene);
    EXPECT_TRUE(a->isRunning());

    multiplex->switchTo(1);
    // The old layer goes all the way through cleanup before the new one enters, so the two do not
    // run at the same time.
    EXPECT_EQ(lifeLog(), (Log{"A:exitStart", "A:exit", "A:cleanup", "B:enter", "B:enterDone"}));
    EXPECT_FALSE(a->isRunning());
    EXPECT_TRUE(b->isRunning());
}

TEST_F(LayerMultiplexTest, SwitchAndReleaseEmptiesTheShownLayersSlot) {
    LayerMultiplex* multiplex = makeAB();
    // This reference keeps A valid for reading its count after the multiplex has let go of it; the
    // release at the end balances it.
    a->retain();
    const unsigned before = a->getReferenceCount();

    multiplex->switchToAndReleaseMe(1);
    EXPECT_EQ(multiplex->getLayerAt(0), nullptr);
    EXPECT_EQ(a->getReferenceCount(), before - 2);  // neither a child nor in the list
    // The slot is emptied, not erased, so the count stays 2 and B keeps index 1.
    EXPECT_EQ(multiplex->getLayerCount(), 2);
    ASSERT_EQ(multiplex->getChildrenCount(), 1);
    EXPECT_EQ(multiplex->getChildren().at(0), b);

    // The emptied slot names no layer: B goes, nothing comes.
    multiplex->switchTo(0);
    EXPECT_EQ(multiplex->getChildrenCount(), 0);
    EXPECT_EQ(b->getParent(), nullptr);
    // Nothing is shown, so nothing is removed either.
    multiplex->switchToAndReleaseMe(1);
    EXPECT_EQ(multiplex->getChildrenCount(), 1);
    a->release();
}

TEST_F(LayerMultiplexTest, IndexesOutsideTheListShowNothing) {
    // The first index past the two layers, one far beyond, and a negative one. Each also removes
    // the layer that was being shown.
    for (int index : {2, 100, -1}) {
        SCOPED_TRACE(index);
        LayerMultiplex* multiplex = makeAB();
        multiplex->switchTo(index);
        EXPECT_EQ(multiplex->getChildrenCount(), 0);
        EXPECT_EQ(multiplex->getLayerAt(index), nullptr);
        // And back to a real layer.
        multiplex->switchTo(1);
        ASSERT_EQ(multiplex->getChildrenCount(), 1);
        EXPECT_EQ(multiplex->getChildren().at(0), b);
        // A and B are shared by the three rounds. B is still a child here and has to lose this
        // parent before the next round's multiplex can show it.
        multiplex->removeAllChildren();
    }
}

TEST_F(LayerMultiplexTest, AddedLayersWaitInTheList) {
    // An empty list shows nothing, and addLayer does not change that: a layer enters the tree when
    // switchTo names it.
    LayerMultiplex* multiplex = LayerMultiplex::createWithArray(Vector<Layer*>());
    ASSERT_NE(multiplex, nullptr);
    EXPECT_EQ(multiplex->getChildrenCount(), 0);
    multiplex->addLayer(a);
    multiplex->addLayer(b);
    EXPECT_EQ(multiplex->getChildrenCount(), 0);
    EXPECT_EQ(multiplex->getLayerCount(), 2);
    multiplex->switchTo(1);
    EXPECT_EQ(multiplex->getChildren().at(0), b);

    LayerMultiplex* empty = LayerMultiplex::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getLayerCount(), 0);
    EXPECT_TRUE(empty->getContentSize().equals(Size(480, 320)));
}

TEST_F(LayerMultiplexTest, DescriptionCountsChildren) {
    LayerMultiplex* multiplex = makeAB();
    multiplex->setTag(4);
    // The number printed is that of the children, 1, although two layers are listed.
    EXPECT_EQ(multiplex->getDescription(), "<LayerMultiplex | Tag = 4, Layers = 1");
}

TEST_F(LayerMultiplexTest, DestroyingCleansUpAndReleasesTheListedLayers) {
    LayerMultiplex* multiplex = makeAB();
    multiplex->retain();
    a->retain();
    b->retain();
    // Drops the references left in the pool, so that the test's own is the last one on the
    // multiplex and release() destroys it on the spot. The three retains have to come before this
    // line.
    PoolManager::getInstance()->getCurrentPool()->clear();
    lifeLog().clear();
    multiplex->release();
    // A was the child and B was merely listed, and still both are cleaned up.
    EXPECT_EQ(lifeLog(), (Log{"A:cleanup", "B:cleanup"}));
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    a->release();
    b->release();
}

}  // namespace
}  // namespace stage::test

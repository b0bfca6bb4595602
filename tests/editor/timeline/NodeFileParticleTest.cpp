// "Particle" nodes of node files: a quad particle system from its list (named as stored),
// with the common properties, animated by the file's timelines; a list that cannot be
// read leaves a plain node in its place.
#include <string>
#include <typeinfo>

#include "NodeFileSupport.h"
#include "particles/ParticleTestSupport.h"
#include "stage/platform/FileUtils.h"
#include "support/LogCapture.h"

namespace stage::test {
namespace {

using namespace editor::timeline;

// Loads node files holding a particle node through the node reader and checks the objects it
// gives. The fixture puts a particle list and its image in the test folder, which is on the search
// path, so the names in the node files resolve there. One test follows a node from text to object,
// then to the file's animation and to the drawn pixels; the other runs a table of counts and lists
// and tells a real system from the plain node that replaces it. The reader and the file utilities
// are shared instances, so the search paths are emptied after each test.
const Pixel kParticleNodeGreen{0, 255, 0, 255};

class NodeFileParticleTest : public TimelineTest {
protected:
    void SetUp() override {
        TimelineTest::SetUp();
        // Both "fx/spark.plist" in the node files and the files written below depend on this path;
        // without it the list would not be found by its stored name.
        FileUtils::getInstance()->addSearchPath(dir.path(), true);
        // A still green 2 x 2 dot of 30 particles living 0.05 s.
        writeImage("fx/spark.png", 2, 2, Color4B(0, 255, 0, 255));
        ValueMap list = stillDotList(30);
        list["particleLifespan"] = Value(0.05);
        list["startParticleSize"] = Value(2.0);
        // A bare name: the image lies beside the list in fx/, not at the root of the search path.
        list["textureFileName"] = Value("spark.png");
        ASSERT_TRUE(writeList(dir.file("fx/spark.plist"), list));
    }
    void TearDown() override {
        // Must not outlive the test, since the file utilities are one shared object and the folder
        // belongs to this fixture.
        FileUtils::getInstance()->setSearchPaths({});
        TimelineTest::TearDown();
    }
    static NodeReader* reader() { return NodeReader::getInstance(); }
};

TEST_F(NodeFileParticleTest, AParticleNodeIsASystemPlacedAndAnimatedLikeAnyNode) {
    // Beside scenes/ the list would be scenes/fx/spark.plist, which does not exist: the
    // name is used as stored.
    const std::string particle =
        nodeObject("Particle",
                   "\"plistFile\":\"fx/spark.plist\",\"particleNum\":20,\"x\":4,\"y\":8,\"tag\":3,\"actionTag\":5,"
                   "\"visible\":true,\"scaleX\":2",
                   nodeObject("Node", "\"tag\":9,\"visible\":true"));
    // The timeline finds its node by actionTag 5, the same number as in the node's options. It
    // moves x from 4 at frame 0 to 12 at frame 10 and leaves y at 8.
    const std::string action =
        "{\"duration\":10,\"timelines\":[{\"frameType\":\"PositionFrame\",\"actionTag\":5,\"frames\":["
        "{\"frameIndex\":0,\"tween\":true,\"x\":4,\"y\":8},{\"frameIndex\":10,\"tween\":true,\"x\":12,\"y\":8}]}]}";
    writeText("scenes/a.json", nodeFile(nodeObject("Node", "\"visible\":true", particle), action));

    Node* root = reader()->createNode("scenes/a.json");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1);
    auto* system = dynamic_cast<ParticleSystemQuad*>(root->getChildren().at(0));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getPlistFile(), dir.file("fx/spark.plist"));
    // The file's particleNum of 20 wins over the 30 written in the list.
    EXPECT_EQ(system->getTotalParticles(), 20);
    EXPECT_EQ(system->getPosition(), Vec2(4, 8)) << "the node's place, not the list's";
    EXPECT_FLOAT_EQ(system->getScaleX(), 2);
    EXPECT_EQ(system->getTag(), 3);
    auto* data = dynamic_cast<ActionTimelineData*>(system->getUserObject());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getActionTag(), 5);
    EXPECT_TRUE(system->isVisible());
    ASSERT_EQ(system->getChildrenCount(), 1);
    EXPECT_EQ(system->getChildren().at(0)->getTag(), 9);

    // The file's animation moves the emitter; its particles are drawn where it is.
    ActionTimeline* timeline = ActionTimelineCache::getInstance()->createAction("scenes/a.json");
    ASSERT_NE(timeline, nullptr);
    // The timeline has to run on the root before the jump below, as that is how it gets the tree
    // in which it looks for tag 5.
    root->runAction(timeline);
    timeline->gotoFrameAndPause(10);
    EXPECT_EQ(system->getPosition(), Vec2(12, 8));
    // The stored scale of 2 would stretch the dot to 4 x 2 pixels; at 1 it keeps the size that is
    // counted below.
    system->setScaleX(1);
    // Three steps of 1/60 s let the system emit; the timeline itself stays paused at frame 10.
    for (int i = 0; i < 3; ++i) system->update(1.0f / 60);
    EXPECT_GT(system->getParticleCount(), 0);
    drawOn(root);
    EXPECT_TRUE(PixelNear(readPixel(12, 8), kParticleNodeGreen));
    EXPECT_TRUE(PixelNear(readPixel(11, 7), kParticleNodeGreen));
    // A 2 x 2 dot centred on (12, 8) covers x 11 to 12 and y 7 to 8, so four pixels. All particles
    // lie on top of each other, hence more of them add no green pixels.
    EXPECT_EQ(countNear(kParticleNodeGreen), 4);
    root->stopAllActions();
}

TEST_F(NodeFileParticleTest, ParticleCountsAndListsThatCannotBeRead) {
    // The text stops inside a key, so the file exists but cannot be parsed, unlike
    // fx/missing.plist, which is not there at all.
    ASSERT_TRUE(writeFile(dir.file("fx/broken.plist"), "<plist><dict><key>maxParticles"));
    struct Case {
        const char* options;
        bool system;
        int total;  // of a system
    } cases[] = {
        {"\"plistFile\":\"fx/spark.plist\",\"particleNum\":7", true, 7},
        // Without a count the system holds none.
        {"\"plistFile\":\"fx/spark.plist\"", true, 0},
        // A count out of range keeps the list's.
        {"\"plistFile\":\"fx/spark.plist\",\"particleNum\":-4", true, 30},
        {"\"plistFile\":\"fx/spark.plist\",\"particleNum\":2000000000", true, 30},
        {"\"plistFile\":\"fx/missing.plist\",\"particleNum\":7", false, 0},
        {"\"plistFile\":\"fx/broken.plist\"", false, 0},
        {"\"plistFile\":7", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        LogCapture log;
        // The comma goes in only when the case has options of its own; with the empty case a
        // leading comma would make the whole text invalid JSON and test something else.
        Node* root = reader()->loadNodeWithContent(nodeFile(nodeObject(
            "Node", "\"visible\":true",
            nodeObject("Particle", std::string(c.options) + (c.options[0] != '\0' ? "," : "") +
                                       "\"x\":5,\"tag\":2,\"actionTag\":4,\"visible\":true",
                       nodeObject("Node", "\"tag\":6")))));
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->getChildrenCount(), 1) << "the node keeps its place";
        Node* node = root->getChildren().at(0);
        auto* system = dynamic_cast<ParticleSystemQuad*>(node);
        EXPECT_EQ(system != nullptr, c.system);
        if (system != nullptr) {
            EXPECT_EQ(system->getTotalParticles(), c.total);
        } else {
            // An exact type check: a dynamic_cast to Node would also accept a subclass.
            EXPECT_EQ(typeid(*node), typeid(Node));
            EXPECT_NE(LogCapture::all().find("an empty node stands in"), std::string::npos) << LogCapture::all();
        }
        EXPECT_EQ(node->getPositionX(), 5);
        EXPECT_EQ(node->getTag(), 2);
        auto* data = dynamic_cast<ActionTimelineData*>(node->getUserObject());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->getActionTag(), 4);
        ASSERT_EQ(node->getChildrenCount(), 1);
        EXPECT_EQ(node->getChildren().at(0)->getTag(), 6);
        // The pool holds the only reference to the root, so clearing it without this retain would
        // destroy the tree before the count is read. The release below then frees root and
        // children.
        root->retain();
        PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(node->getReferenceCount(), 1u) << "only its parent holds it";
        root->release();
    }
}

}  // namespace
}  // namespace stage::test

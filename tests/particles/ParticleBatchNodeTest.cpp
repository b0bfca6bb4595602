// Batch nodes: the children's runs of atlas slots across every structural change, dying
// particles' quads, and one draw for all systems.
#include "ParticleTestSupport.h"

#include "stage/renderer/TextureAtlas.h"
#include "stage/scene/Sprite.h"

#include <cstring>
#include <tuple>
#include <vector>

namespace stage::test {
namespace {

// Puts a batch node through adds, removals, reorders and capacity changes, and checks that its
// children's runs still tile the shared atlas without gaps. The fixture builds the batch on one
// red texture, and system() gives its children the same one, so they are not refused for their
// texture. Several tests let a child write quads, save one with atlasQuad(), change the structure
// and then look for the saved quad at the child's new start. expectRunningSums() ties both sides
// together by comparing the children's starts and capacities with the atlas total. The drawing
// tests go on to count pixels on the surface.
class ParticleBatchNodeTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        red = solid(2, 2, Color4B(255, 0, 0, 255));
        batch = ParticleBatchNode::createWithTexture(red);
    }

    // Children emit about four particles a second and live long enough that updates of up to 20
    // seconds kill none, so a run once filled stays full. The tag tells children apart after their
    // order has changed.
    ParticleSystemQuad* system(int total, int tag = 0) {
        ParticleSystemQuad* s = steadySystem(total, 4, 100);
        s->setTexture(red);
        s->setTag(tag);
        return s;
    }

    // Child k starts where the children before it end, and the atlas holds them all.
    void expectRunningSums() {
        int sum = 0;
        for (Node* child : batch->getChildren()) {
            // The cast is unchecked, so call this only while the batch holds nothing but particle
            // systems.
            auto* s = static_cast<ParticleSystem*>(child);
            EXPECT_EQ(s->getAtlasIndex(), sum) << "tag " << s->getTag();
            sum += s->getTotalParticles();
        }
        // Catches slots left behind by a removed or shrunken last child, which the starts alone
        // would not show. Runs of 10, 20 and 30 start at 0, 10 and 30 and must total 60.
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), sum);
    }

    std::vector<int> childTags() const {
        std::vector<int> tags;
        for (Node* child : batch->getChildren()) tags.push_back(child->getTag());
        return tags;
    }

    // Children of 10, 20 and 30 particles (tags 1 to 3); the last has written live quads
    // away from the origin.
    std::tuple<ParticleSystemQuad*, ParticleSystemQuad*, ParticleSystemQuad*> threeChildren() {
        ParticleSystemQuad* a = system(10, 1);
        ParticleSystemQuad* b = system(20, 2);
        ParticleSystemQuad* c = system(30, 3);
        for (ParticleSystemQuad* s : {a, b, c}) batch->addChild(s);
        // Only c is moved and updated, so its first quad, at slot 10 + 20 = 30, has contents that
        // a blank slot would not share. Tests copy it to see where the run goes.
        c->setSourcePosition(Vec2(5, 6));
        c->update(1.0f);
        EXPECT_GT(c->getParticleCount(), 0);
        return {a, b, c};
    }

    // Returns a copy, so a saved quad stays as it was when the atlas later moves or overwrites the
    // slot. The index counts from the start of the atlas, not of a child's run.
    V3F_C4B_T2F_Quad atlasQuad(ssize_t index) const { return batch->getTextureAtlas()->getQuads()[index]; }

    // Compares the bits, colours and texture coordinates included, so even a rounding difference
    // counts as a change.
    static bool sameQuad(const V3F_C4B_T2F_Quad& a, const V3F_C4B_T2F_Quad& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }

    Texture2D* red = nullptr;
    ParticleBatchNode* batch = nullptr;
};

TEST_F(ParticleBatchNodeTest, ChildrenTakeRunsInZOrder) {
    batch->addChild(system(100, 1), 0);
    batch->addChild(system(50, 2), 0);
    // Added last but with the lowest z, it must go to the front and push the earlier runs up by
    // 200: tag 1 from 0 to 200, tag 2 from 100 to 300.
    batch->addChild(system(200, 3), -1);
    EXPECT_EQ(childTags(), (std::vector<int>{3, 1, 2}));
    expectRunningSums();
    EXPECT_EQ(static_cast<ParticleSystem*>(batch->getChildByTag(1))->getAtlasIndex(), 200);
    EXPECT_EQ(static_cast<ParticleSystem*>(batch->getChildByTag(2))->getAtlasIndex(), 300);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 350);
    EXPECT_EQ(batch->getChildByTag(1)->getParent(), batch);
    EXPECT_EQ(static_cast<ParticleSystemQuad*>(batch->getChildByTag(1))->getQuads(), nullptr)
        << "a batched system keeps no quads of its own";
}

TEST_F(ParticleBatchNodeTest, RemovingTheMiddleChildMovesTheLaterRunDown) {
    auto [a, b, c] = threeChildren();
    (void)a;
    const V3F_C4B_T2F_Quad first = atlasQuad(30);
    c->retain();

    // Once b's 20 slots are gone, c's start drops from 30 to 10, and the quad saved from slot 30
    // must be there unchanged.
    batch->removeChild(b, true);
    EXPECT_EQ(c->getAtlasIndex(), 10);
    EXPECT_TRUE(sameQuad(atlasQuad(10), first));
    expectRunningSums();
    c->release();

    batch->removeChildAtIndex(0, true);
    EXPECT_EQ(c->getAtlasIndex(), 0);
    expectRunningSums();
}

TEST_F(ParticleBatchNodeTest, ReorderMovesTheRunAndKeepsTheSums) {
    ParticleSystemQuad* a = system(10, 1);
    ParticleSystemQuad* b = system(20, 2);
    batch->addChild(a, 0);
    batch->addChild(b, 1);
    a->setSourcePosition(Vec2(3, 3));
    a->update(1.0f);
    const V3F_C4B_T2F_Quad written = atlasQuad(0);

    batch->reorderChild(a, 0);  // its own z: nothing
    EXPECT_EQ(childTags(), (std::vector<int>{1, 2}));
    batch->reorderChild(a, -5);  // still first: only the z order changes
    EXPECT_EQ(childTags(), (std::vector<int>{1, 2}));
    EXPECT_EQ(a->getLocalZOrder(), -5);

    // Now a passes b, whose z is 1, so b's 20 slots come first and a starts at 20.
    batch->reorderChild(a, 4);
    EXPECT_EQ(childTags(), (std::vector<int>{2, 1}));
    EXPECT_EQ(a->getLocalZOrder(), 4);
    expectRunningSums();
    EXPECT_EQ(a->getAtlasIndex(), 20);
    // The run moved with the child and was rewritten by the update without time.
    EXPECT_FLOAT_EQ(quadCentre(atlasQuad(20)).x, quadCentre(written).x);
    EXPECT_FLOAT_EQ(quadCentre(atlasQuad(20)).y, quadCentre(written).y);
}

TEST_F(ParticleBatchNodeTest, TotalChangeWhileBatchedReslotsTheSystem) {
    auto [a, b, c] = threeChildren();
    (void)a;
    const V3F_C4B_T2F_Quad neighbour = atlasQuad(30);

    b->setTotalParticles(45);
    expectRunningSums();
    EXPECT_EQ(c->getAtlasIndex(), 55);
    EXPECT_TRUE(sameQuad(atlasQuad(55), neighbour)) << "the later run moved, untouched";
    // Twenty seconds would be enough for about 80 births, so capacity is what stops b at 45. Its
    // run ends at slot 54, and slot 55 shows whether it wrote too far.
    b->update(20.0f);  // fills all 45 slots of its run
    EXPECT_EQ(b->getParticleCount(), 45);
    EXPECT_TRUE(sameQuad(atlasQuad(55), neighbour));

    b->setTotalParticles(5);
    expectRunningSums();
    EXPECT_EQ(c->getAtlasIndex(), 15);
    EXPECT_TRUE(sameQuad(atlasQuad(15), neighbour));
    b->update(20.0f);
    EXPECT_EQ(b->getParticleCount(), 5);
    EXPECT_TRUE(sameQuad(atlasQuad(15), neighbour));
}

TEST_F(ParticleBatchNodeTest, ChildrenTheAtlasCannotHoldAreRefusedWhole) {
    ParticleSystemQuad* big = system(10000, 1);
    // Either child fits alone, but 20000 slots for both do not. The refused one must be left
    // without parent or batch, not half attached.
    ParticleSystemQuad* tooMany = system(10000, 2);
    batch->addChild(big);
    batch->addChild(tooMany);
    EXPECT_EQ(batch->getChildrenCount(), 1);
    EXPECT_EQ(tooMany->getParent(), nullptr);
    EXPECT_EQ(tooMany->getBatchNode(), nullptr);
    expectRunningSums();
    // Growing a batched system past the atlas is refused as well.
    big->setTotalParticles(TextureAtlas::MAX_CAPACITY + 1);
    EXPECT_EQ(big->getTotalParticles(), 10000);
    expectRunningSums();
}

TEST_F(ParticleBatchNodeTest, ForeignChildrenAreRefused) {
    ParticleSystemQuad* green = system(5, 1);
    green->setTexture(solid(2, 2, Color4B(0, 255, 0, 255)));
    batch->addChild(green);
    batch->addChild(Sprite::createWithTexture(red));
    EXPECT_EQ(batch->getChildrenCount(), 0);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);

    ParticleSystemQuad* untextured = steadySystem(5, 4, 10);
    batch->addChild(untextured);
    EXPECT_EQ(batch->getChildrenCount(), 1) << "a system without a texture takes the batch's";
}

TEST_F(ParticleBatchNodeTest, DyingParticleCollapsesItsQuadAndFreesTheSlot) {
    ParticleSystemQuad* s = system(3, 1);
    // With no emission, births come only from addParticle(), which makes the counts and slots
    // below predictable.
    s->setEmissionRate(0);
    s->setPosition(Vec2(4, 4));
    batch->addChild(s);
    s->addParticle();
    s->addParticle();
    s->update(0.1f);
    EXPECT_FLOAT_EQ(quadCentre(atlasQuad(0)).x, 4.0f) << "batched quads carry the node's position";
    // Leaves the first particle less life than the next step of 0.1 s, so it dies while the second
    // lives on.
    const_cast<sParticle*>(s->getParticles())[0].timeToLive = 0.05f;
    s->update(0.1f);
    ASSERT_EQ(s->getParticleCount(), 1);
    // With its four corners at one point the dead quad has no area, so it leaves no trace when the
    // atlas is drawn.
    const V3F_C4B_T2F_Quad dead = atlasQuad(0);
    for (const V3F_C4B_T2F* corner : {&dead.tl, &dead.bl, &dead.tr, &dead.br}) {
        EXPECT_EQ(corner->vertices.x, 0.0f);
        EXPECT_EQ(corner->vertices.y, 0.0f);
    }
    // The survivor now sits in record 0 but still writes to slot 1: after a death, record and slot
    // numbers no longer agree.
    EXPECT_EQ(s->getParticles()[0].atlasIndex, 1u) << "the moved particle keeps its slot";
    s->addParticle();
    s->update(0.1f);
    EXPECT_FLOAT_EQ(quadCentre(atlasQuad(0)).x, 4.0f) << "the next particle born takes the freed slot";
}

TEST_F(ParticleBatchNodeTest, DrawsAllSystemsInOneCall) {
    for (int i = 0; i < 2; ++i) {
        ParticleSystemQuad* s = system(2, i);
        s->setStartSize(4);
        // The 4 x 4 squares cover 2 to 6 and 10 to 14 on both axes, so (8, 8) stays clear and the
        // red count is 2 * 16 = 32.
        s->setPosition(i == 0 ? Vec2(4, 4) : Vec2(12, 12));
        batch->addChild(s);
        s->update(0.5f);
        ASSERT_EQ(s->getParticleCount(), 1);
    }
    drawOn(batch);
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);
    EXPECT_EQ(countNear(Pixel{255, 0, 0, 255}), 32);
    EXPECT_TRUE(PixelNear(readPixel(4, 4), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(12, 12), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(8, 8), Pixel{0, 0, 0, 0}));
}

TEST_F(ParticleBatchNodeTest, LeavingTheBatchDrawsByItselfAgain) {
    ParticleSystemQuad* s = system(2, 1);
    s->setStartSize(4);
    s->setSourcePosition(Vec2(8, 8));
    batch->addChild(s);
    // Keeps s alive when the batch gives up its reference; the release at the end balances it.
    s->retain();
    batch->removeChild(s, false);
    EXPECT_EQ(s->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    ASSERT_NE(s->getQuads(), nullptr);
    EXPECT_EQ(s->getTexture(), red);
    s->update(0.5f);
    drawOn(s);
    EXPECT_EQ(countNear(Pixel{255, 0, 0, 255}), 16);
    s->release();
}

TEST_F(ParticleBatchNodeTest, FirstChildsBlendBecomesTheBatchs) {
    ParticleSystemQuad* additive = system(2, 1);
    additive->setBlendAdditive(true);
    ParticleSystemQuad* plain = system(2, 2);
    batch->addChild(additive);
    batch->addChild(plain);
    EXPECT_EQ(batch->getBlendFunc(), BlendFunc::ADDITIVE);
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_EQ(ParticleBatchNode::create("no-such-image.png")->getChildrenCount(), 0)
        << "a batch is made even without its image";
    EXPECT_EQ(ParticleBatchNode::createWithTexture(red)->getTextureAtlas()->getCapacity(),
              ParticleBatchNode::DEFAULT_CAPACITY);
}

TEST_F(ParticleBatchNodeTest, BatchedListKeepsTheBatchsTextureAndFlipAndResizesItsRun) {
    ParticleSystemQuad* s = system(2, 1);
    ParticleSystemQuad* next = system(3, 2);
    batch->addChild(s);
    batch->addChild(next);
    next->setSourcePosition(Vec2(5, 6));
    next->update(1.0f);
    const V3F_C4B_T2F_Quad neighbour = atlasQuad(2);

    // Loading raises s from 2 to 12 particles, so the first quad of next must move from slot 2 to
    // 12. The flip and the unreadable image must change nothing, and the load must still succeed.
    ValueMap list = stillDotList(12);
    list["yCoordFlipped"] = Value(-1);
    list["textureImageData"] = Value("not even Base64 !!!");
    ASSERT_TRUE(s->initWithDictionary(list));
    EXPECT_EQ(s->getYCoordFlipped(), 1);
    EXPECT_EQ(s->getTexture(), red);
    EXPECT_EQ(s->getQuads(), nullptr);
    expectRunningSums();
    EXPECT_TRUE(sameQuad(atlasQuad(12), neighbour));

    // A capacity the atlas cannot hold leaves the system empty, still in step with its run.
    list["maxParticles"] = Value(static_cast<int>(TextureAtlas::MAX_CAPACITY));
    EXPECT_FALSE(s->initWithDictionary(list));
    EXPECT_EQ(s->getTotalParticles(), 0);
    expectRunningSums();
    EXPECT_TRUE(sameQuad(atlasQuad(0), neighbour));
}

}  // namespace
}  // namespace stage::test

/*
 * Tests a batch node that draws many sprites through one texture atlas. Children and their nested
 * sprites become a flat list of descendants, and the tests keep checking that this list, each
 * sprite's atlas index and the atlas quads agree after adding, reordering and removing. Adding a
 * sprite gives it a quad straight away, a visit sorts by z, and draw refreshes the quads. The
 * remaining tests cover atlas growth and its limit, refused children, blending, hidden sprites,
 * and sprites that leave or outlive their batch.
 */
#include "SpriteTestSupport.h"

#include <string>
#include <vector>

namespace stage {
namespace {

// Exposes the reorder flag that the batch raises and its next visit consumes.
class ProbeBatch : public SpriteBatchNode {
public:
    static ProbeBatch* create(Texture2D* texture, ssize_t capacity) {
        auto* batch = new ProbeBatch();
        batch->initWithTexture(texture, capacity);
        batch->autorelease();
        return batch;
    }
    bool reorderPending() const { return _reorderChildDirty; }
};

class SpriteBatchNodeTest : public test::SpriteGLTest {
protected:
    void SetUp() override {
        SpriteGLTest::SetUp();
        // Shared by the batches and the sprites of most tests, because a batch refuses a sprite
        // that uses another texture.
        tex = solid(4, 4, Color4B::WHITE);
    }

    // The name identifies the sprite in the lists that atlasOrder returns. Only x varies, so
    // sprites given different x values have different quads and a misplaced quad is noticed.
    Sprite* sprite(const std::string& name, float x = 1) {
        Sprite* s = Sprite::createWithTexture(tex);
        s->setName(name);
        s->setPosition(x, 1);
        return s;
    }

    // Names of the descendants in atlas order; fails when an index or a quad is out of step.
    std::vector<std::string> atlasOrder(SpriteBatchNode* batch) {
        // Refreshes quads but does not sort: after a reorder, the returned order is the old one
        // until the batch has been visited.
        batch->draw(nullptr, Mat4::IDENTITY, 0);  // brings every quad up to date
        std::vector<std::string> names;
        const auto& descendants = batch->getDescendants();
        TextureAtlas* atlas = batch->getTextureAtlas();
        EXPECT_EQ(atlas->getTotalQuads(), static_cast<ssize_t>(descendants.size()));
        for (size_t i = 0; i < descendants.size(); ++i) {
            Sprite* s = descendants[i];
            names.push_back(s->getName());
            EXPECT_EQ(s->getAtlasIndex(), static_cast<ssize_t>(i)) << s->getName();
            EXPECT_TRUE(test::sameQuad(atlas->getQuads()[i], s->getQuad())) << s->getName();
        }
        return names;
    }

    // Lets the batch sort its children, then discards the commands queued by the visit, so nothing
    // is rendered and no command is left for a later frame.
    void visit(Node* node) { node->visit(renderer, Mat4::IDENTITY, 0); renderer->clean(); }

    Texture2D* tex = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(SpriteBatchNodeTest, AtlasGrowsByAThird) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tex, 0);
    // A requested capacity of 0 yields room for 29 quads. Each later growth gives (capacity + 1) *
    // 4 / 3, rounded down: 30 * 4 / 3 = 40, then 41 * 4 / 3 = 54.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    for (int i = 0; i < 29; ++i) batch->addChild(sprite("s"));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    batch->addChild(sprite("s"));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    // Eleven more make 41 sprites, one above the capacity of 40, which forces the second growth.
    for (int i = 0; i < 11; ++i) batch->addChild(sprite("s"));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 54);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 41);
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = -1>");
}

TEST_F(SpriteBatchNodeTest, NestedSpritesKeepIndicesAndQuadsInStep) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tex, 0);
    Sprite* a = sprite("a", 1);
    Sprite* a1 = sprite("a1", 2);
    Sprite* a2 = sprite("a2", 3);
    a->addChild(a1, 0);
    // A negative z places a child before its parent in the atlas; z 0 or more places it after.
    // Sorted, this gives a2, a, a1.
    a->addChild(a2, -1);
    batch->addChild(a);
    // Appended in children order, sorted at the next visit.
    EXPECT_EQ(atlasOrder(batch), (Names{"a", "a1", "a2"}));
    visit(batch);
    EXPECT_EQ(atlasOrder(batch), (Names{"a2", "a", "a1"}));

    // A child added to a batched sprite enters the batch too.
    Sprite* a3 = sprite("a3", 4);
    a->addChild(a3, 5);
    Sprite* b = sprite("b", 5);
    batch->addChild(b, -1);
    visit(batch);
    EXPECT_EQ(atlasOrder(batch), (Names{"b", "a2", "a", "a1", "a3"}));

    // Both reorders wait for the next visit. There a1 at -2 passes a2 at -1, and b at 3 moves
    // behind the whole subtree of a, which has z 0.
    a->reorderChild(a1, -2);
    batch->reorderChild(b, 3);
    visit(batch);
    EXPECT_EQ(atlasOrder(batch), (Names{"a1", "a2", "a", "a3", "b"}));

    // Removal needs no visit: the quads behind the gap move down and their sprites' indices follow
    // at once.
    a->removeChild(a2, true);
    EXPECT_EQ(a2->getBatchNode(), nullptr);
    EXPECT_EQ(a2->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
    EXPECT_EQ(atlasOrder(batch), (Names{"a1", "a", "a3", "b"}));

    // Takes the nested a1 and a3 out of the batch along with a, which leaves b alone at index 0.
    batch->removeChild(a, true);
    EXPECT_EQ(a->getBatchNode(), nullptr);
    EXPECT_EQ(a3->getBatchNode(), nullptr);
    EXPECT_EQ(atlasOrder(batch), (Names{"b"}));

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(b->getBatchNode(), nullptr);
    EXPECT_EQ(atlasOrder(batch), Names{});
}

TEST_F(SpriteBatchNodeTest, RemovingTheFirstOfThree) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tex, 0);
    Sprite* first = sprite("1");
    batch->addChild(first);
    batch->addChild(sprite("2"));
    batch->addChild(sprite("3"));
    batch->removeChild(first, true);
    EXPECT_EQ(atlasOrder(batch), (Names{"2", "3"}));
    // A sprite that is not a child changes nothing.
    batch->removeChild(sprite("stranger"), true);
    batch->removeChild(nullptr, true);
    // Only two children remain, so index 7 is out of range and must be ignored, just like the null
    // child above.
    batch->removeChildAtIndex(7, true);
    EXPECT_EQ(atlasOrder(batch), (Names{"2", "3"}));
}

TEST_F(SpriteBatchNodeTest, ReorderToTheSameZChangesNothing) {
    ProbeBatch* batch = ProbeBatch::create(tex, 0);
    Sprite* s = sprite("s");
    batch->addChild(s, 2);
    // Adding the child raised the flag; this visit consumes it, so that the checks below see only
    // what reorderChild does.
    visit(batch);
    EXPECT_FALSE(batch->reorderPending());
    batch->reorderChild(s, 2);
    EXPECT_FALSE(batch->reorderPending());
    batch->reorderChild(s, 3);
    EXPECT_TRUE(batch->reorderPending());

    // An invisible batch neither sorts nor submits.
    batch->setVisible(false);
    // Visited without the helper, whose clean() would empty the queue and make the count of drawn
    // batches meaningless.
    batch->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_TRUE(batch->reorderPending());
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
}

TEST_F(SpriteBatchNodeTest, BlendFollowsPremultipliedAlpha) {
    Texture2D* premultiplied = solid(2, 2, Color4B::WHITE, true);
    SpriteBatchNode* straight = SpriteBatchNode::createWithTexture(tex, 0);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(premultiplied, 0);
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(batch->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    // Changing the texture adjusts the blend in one direction only: a premultiplied texture leaves
    // the current blend as it is, while a straight-alpha one switches the batch to the
    // non-premultiplied blend.
    straight->setTexture(premultiplied);
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    batch->setTexture(tex);
    EXPECT_EQ(batch->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

TEST_F(SpriteBatchNodeTest, OneDrawCallForTheWholeBatchNoneWhenEmpty) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tex, 0);
    drawFrame(batch);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    // Fifty sprites exceed the initial 29 quads, so the single draw call is also checked after the
    // atlas has grown. Each quad is two triangles, hence 50 * 6 = 300 vertices.
    for (int i = 0; i < 50; ++i) batch->addChild(sprite("s", static_cast<float>(i % 16)));
    drawFrame(batch);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 50 * 6);
}

TEST_F(SpriteBatchNodeTest, HiddenSpriteHidesItsSubtreeInTheAtlas) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tex, 0);
    Sprite* parent = sprite("p", 3);
    Sprite* child = sprite("c", 2);
    parent->addChild(child);
    batch->addChild(parent);
    batch->draw(nullptr, Mat4::IDENTITY, 0);
    // Quad 1 is the child's, since with z 0 it follows its parent. It must be non-zero here, or
    // the zero checks below would prove nothing.
    EXPECT_NE(batch->getTextureAtlas()->getQuads()[1].tr.vertices, Vec3(0, 0, 0));

    parent->setVisible(false);
    batch->draw(nullptr, Mat4::IDENTITY, 0);
    // Both quads collapse to zero though only the parent was hidden. They keep their places in the
    // atlas, so no index has to change when the parent is shown again.
    for (ssize_t i = 0; i < 2; ++i) {
        const V3F_C4B_T2F_Quad& q = batch->getTextureAtlas()->getQuads()[i];
        EXPECT_EQ(q.bl.vertices, Vec3(0, 0, 0));
        EXPECT_EQ(q.tr.vertices, Vec3(0, 0, 0));
    }
    parent->setVisible(true);
    batch->draw(nullptr, Mat4::IDENTITY, 0);
    // The child's corners in batch space: the parent's transform, then the child's own.
    const Vec3 expected = child->getQuad().tr.vertices;
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[1].tr.vertices, expected);
    // The top right corner of a 4 x 4 sprite in its own space. With centred anchors, the child at
    // (2, 1) takes (4, 4) to (4, 3), and the parent at (3, 1) takes that to (5, 2).
    Vec3 world(4, 4, 0);
    (parent->getNodeToParentTransform() * child->getNodeToParentTransform()).transformPoint(&world);
    EXPECT_NEAR(expected.x, world.x, 1e-4);
    EXPECT_NEAR(expected.y, world.y, 1e-4);
}

TEST_F(SpriteBatchNodeTest, RefusesWhatCannotEnterTheAtlas) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tex, 0);
    // Neither a plain node nor a sprite with a different texture can share the batch's single
    // draw, so both are turned away. The same holds one level down, for children of a batched
    // sprite.
    batch->addChild(Node::create());
    batch->addChild(Sprite::createWithTexture(solid(2, 2, Color4B::RED)));
    EXPECT_EQ(batch->getChildrenCount(), 0);

    Sprite* inBatch = sprite("in");
    batch->addChild(inBatch);
    inBatch->addChild(Node::create());
    EXPECT_EQ(inBatch->getChildrenCount(), 0);

    // A full atlas that cannot grow: the child is refused and nothing is overwritten.
    TextureAtlas* atlas = batch->getTextureAtlas();
    ASSERT_TRUE(atlas->resizeCapacity(TextureAtlas::MAX_CAPACITY));
    // Raises only the count of quads in use, without creating sprites: the atlas is full while the
    // batch still has a single descendant.
    atlas->increaseTotalQuadsWith(TextureAtlas::MAX_CAPACITY - atlas->getTotalQuads());
    Sprite* late = sprite("late");
    batch->addChild(late);
    EXPECT_EQ(late->getParent(), nullptr);
    EXPECT_EQ(late->getBatchNode(), nullptr);
    inBatch->addChild(sprite("late child"));
    EXPECT_EQ(inBatch->getChildrenCount(), 0);
    EXPECT_EQ(atlas->getTotalQuads(), TextureAtlas::MAX_CAPACITY);
    EXPECT_EQ(batch->getDescendants().size(), 1u);

    // Index 3 lies within the quads in use, so it is the lack of room alone that gets the sprite
    // refused.
    batch->insertQuadFromSprite(late, 3);
    EXPECT_EQ(late->getBatchNode(), nullptr);
    EXPECT_EQ(atlas->getTotalQuads(), TextureAtlas::MAX_CAPACITY);
}

TEST_F(SpriteBatchNodeTest, GrowthStopsAtTheAtlasLimitNotBeforeIt) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tex, 15000);
    TextureAtlas* atlas = batch->getTextureAtlas();
    // Marks all 15000 quads as used, so the next child forces a growth. A third more would be
    // 15001 * 4 / 3 = 20001; the capacity is cut to the limit instead of the child being refused.
    atlas->increaseTotalQuadsWith(15000);
    Sprite* s = sprite("s");
    batch->addChild(s);
    EXPECT_EQ(atlas->getCapacity(), TextureAtlas::MAX_CAPACITY);
    EXPECT_EQ(s->getAtlasIndex(), 0);  // the only descendant
}

TEST_F(SpriteBatchNodeTest, QuadsInsertedWithoutChildren) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tex, 2);
    std::vector<Sprite*> letters;
    for (int i = 0; i < 5; ++i) {
        Sprite* s = sprite("l" + std::to_string(i), static_cast<float>(i));
        // Each index equals the number of quads already in use, so every call appends. The
        // capacity of 2 is exceeded at the third letter and the atlas has to grow.
        batch->insertQuadFromSprite(s, i);
        letters.push_back(s);
    }
    TextureAtlas* atlas = batch->getTextureAtlas();
    EXPECT_EQ(atlas->getTotalQuads(), 5);
    EXPECT_GE(atlas->getCapacity(), 5);
    EXPECT_EQ(batch->getChildrenCount(), 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(letters[i]->getBatchNode(), batch);
        EXPECT_TRUE(test::sameQuad(atlas->getQuads()[i], letters[i]->getQuad()));
    }
    // A gap after the quads in use is refused.
    Sprite* far = sprite("far");
    batch->insertQuadFromSprite(far, 9);
    EXPECT_EQ(far->getBatchNode(), nullptr);
    EXPECT_EQ(atlas->getTotalQuads(), 5);

    Sprite* child = sprite("c");
    // The second argument becomes the atlas index and the third the tag. The sprite is first among
    // the descendants despite its index of 1, because the inserted letters are not listed ahead of
    // it.
    batch->addSpriteWithoutQuad(child, 1, 7);
    EXPECT_EQ(child->getAtlasIndex(), 1);
    EXPECT_EQ(child->getTag(), 7);
    EXPECT_EQ(batch->getDescendants().front(), child);
}

TEST_F(SpriteBatchNodeTest, SpritesThatOutliveTheirBatchDrawAlone) {
    // Built with new rather than create, so the test holds the only reference and the release
    // below destroys the batch at once, not when a pool is drained.
    auto* batch = new SpriteBatchNode();
    ASSERT_TRUE(batch->initWithTexture(tex, 0));
    Sprite* kept = sprite("kept", 8);
    kept->retain();
    batch->addChild(kept);
    batch->release();
    EXPECT_EQ(kept->getBatchNode(), nullptr);
    EXPECT_EQ(kept->getTextureAtlas(), nullptr);
    EXPECT_EQ(kept->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
    kept->setPosition(8, 8);
    // Free of the batch, the sprite must submit its own quad again, which shows as one drawn
    // batch.
    drawFrame(kept);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    kept->release();
}

TEST_F(SpriteBatchNodeTest, IndexHelpers) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tex, 0);
    Sprite* a = sprite("a");
    Sprite* a1 = sprite("a1");
    Sprite* a2 = sprite("a2");
    a->addChild(a1, -1);
    a->addChild(a2, 1);
    Sprite* b = sprite("b");
    batch->addChild(a, 0);
    batch->addChild(b, 1);
    visit(batch);
    ASSERT_EQ(atlasOrder(batch), (Names{"a1", "a", "a2", "b"}));
    // The subtree of a fills indices 0 to 2: a1 in front, a itself, then a2. The next sibling, b,
    // therefore starts at 2 + 1 = 3.
    EXPECT_EQ(batch->highestAtlasIndexInChild(a), 2);
    EXPECT_EQ(batch->lowestAtlasIndexInChild(a), 0);
    EXPECT_EQ(batch->atlasIndexForChild(a, 0), 0);
    EXPECT_EQ(batch->atlasIndexForChild(b, 1), 3);
    EXPECT_EQ(batch->atlasIndexForChild(a1, -1), 1);  // first child, negative z: the parent's index
    EXPECT_EQ(batch->atlasIndexForChild(a2, 1), 2);   // after a negative sibling: the parent's index + 1
    // Numbers the subtree in drawing order from 10 and returns the next free index, 13. It comes
    // last because these indices lie beyond the four quads in use, so the batch is no longer in
    // step.
    EXPECT_EQ(batch->rebuildIndexInOrder(a, 10), 13);
    EXPECT_EQ(a1->getAtlasIndex(), 10);
    EXPECT_EQ(a->getAtlasIndex(), 11);
    EXPECT_EQ(a2->getAtlasIndex(), 12);
}

}  // namespace
}  // namespace stage

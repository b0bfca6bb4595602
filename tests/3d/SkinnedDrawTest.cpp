// Skinned bundle models moved by Animate3D are drawn where their bone puts them: whole,
// over a range, reversed, at weight 0, blended, and two sprites of one model apart.
#include "stage/3d/Animate3D.h"
#include "stage/3d/Animation3D.h"
#include "stage/3d/MeshSkin.h"
#include "stage/3d/Sprite3D.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLProgramState.h"
#include "ModelDrawing.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace stage::test {
namespace {

constexpr int kArmSize = 4;

class SkinnedDrawTest : public ModelDrawingTest {
protected:
    void SetUp() override {
        ModelDrawingTest::SetUp();
        writeTexture("red.png", kRed4B, kRed4B);
        // The arm's keys move it from its rest place (x = 2) to 8 points right in 1 s.
        ModelSpec spec = squareModel(kArmSize, true, true);
        addArmSkeleton(spec, 2, {moveKey(0, 2, 0, 0), moveKey(1, 10, 0, 0)}, 1);
        spec.texture = "red.png";
        path = write("arm.c3b", packedBundle(spec));
    }
    Sprite3D* arm(float y) {
        Sprite3D* sprite = Sprite3D::create(path);
        EXPECT_NE(sprite, nullptr);
        sprite->setPosition(Vec2(1, y));
        return sprite;
    }
    // Starts the action on the sprite and plays it to `seconds`.
    static void playTo(Animate3D* action, Sprite3D* sprite, float seconds) {
        action->startWithTarget(sprite);
        action->step(0);
        if (seconds > 0) action->step(seconds);
    }
    // The x of the square's left column on row y, or -1.
    static int leftEdge(int y) {
        for (int x = 0; x < kWidth; ++x)
            if (PixelNear(readPixel(x, y), kModelRed, 8)) return x;
        return -1;
    }
    std::string path;
};

TEST_F(SkinnedDrawTest, TheBonePutsTheSquareWhereTheAnimationSays) {
    Sprite3D* sprite = arm(6);
    ASSERT_NE(sprite->getSkin(), nullptr);
    EXPECT_EQ(sprite->getGLProgramState()->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_SKINPOSITION_TEXTURE));
    Animation3D* animation = Animation3D::create(path);
    ASSERT_NE(animation, nullptr);
    drawOn(sprite);
    EXPECT_EQ(leftEdge(7), 1);  // at rest

    struct Case {
        const char* what;
        std::function<Animate3D*()> make;
        float seconds;
        int left;
    };
    const Case cases[] = {
        {"whole, start", [&] { return Animate3D::create(animation); }, 0, 1},
        {"whole, half", [&] { return Animate3D::create(animation); }, 0.5f, 5},
        {"whole, end", [&] { return Animate3D::create(animation); }, 1, 9},
        {"range from 0.25 s", [&] { return Animate3D::create(animation, 0.25f, 0.5f); }, 0, 3},
        {"range, end", [&] { return Animate3D::create(animation, 0.25f, 0.5f); }, 0.5f, 7},
        {"reversed", [&] { return Animate3D::create(animation)->reverse(); }, 0.25f, 7},
        {"speed -1", [&] { Animate3D* a = Animate3D::create(animation); a->setSpeed(-1); return a; }, 0, 9},
    };
    for (const Case& c : cases) {
        Animate3D* action = c.make();
        playTo(action, sprite, c.seconds);
        drawOn(sprite);
        EXPECT_EQ(leftEdge(7), c.left) << c.what;
        EXPECT_EQ(leftEdge(7) >= 0 ? countNear(kModelRed) : 0, kArmSize * kArmSize) << c.what;
    }

    // Weight 0 posts nothing: the arm keeps its last pose.
    Animate3D* still = Animate3D::create(animation);
    still->setWeight(0);
    playTo(still, sprite, 0.5f);
    drawOn(sprite);
    EXPECT_EQ(leftEdge(7), 9);

    // Two actions of equal weight blend halfway.
    Animate3D* start = Animate3D::create(animation);
    Animate3D* end = Animate3D::create(animation);
    playTo(start, sprite, 0);
    playTo(end, sprite, 1);
    drawOn(sprite);
    EXPECT_EQ(leftEdge(7), 5);
}

TEST_F(SkinnedDrawTest, TwoSpritesOfOneModelAnimateIndependently) {
    Sprite3D* low = arm(1);
    Sprite3D* high = arm(9);
    ASSERT_NE(low->getSkin(), high->getSkin());
    EXPECT_EQ(low->getMesh(), high->getMesh());
    Animation3D* animation = Animation3D::create(path);
    playTo(Animate3D::create(animation), low, 1);
    playTo(Animate3D::create(animation), high, 0.25f);
    Node* root = Node::create();
    root->addChild(low);
    root->addChild(high);
    drawOn(root);
    EXPECT_EQ(leftEdge(2), 9);
    EXPECT_EQ(leftEdge(10), 3);
}

TEST_F(SkinnedDrawTest, ASkinTooLargeForTheProgramDrawsUnskinned) {
    ModelSpec spec = squareModel(kArmSize, true, true);
    addArmSkeleton(spec, 2, {moveKey(0, 10, 0, 0)}, 1);
    for (int i = 0; i < 60; ++i) spec.skinBones.push_back({"extra" + std::to_string(i), Mat4::IDENTITY});
    spec.texture = "red.png";
    Sprite3D* sprite = Sprite3D::create(write("many.c3b", packedBundle(spec)));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getSkin(), nullptr);
    EXPECT_EQ(sprite->getGLProgramState()->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION_TEXTURE));
    Animate3D* action = Animate3D::create(Animation3D::create(dir.file("many.c3b")));
    playTo(action, sprite, 1);
    sprite->setPosition(Vec2(1, 6));
    drawOn(sprite);
    EXPECT_EQ(leftEdge(7), 1);
}

// A skin of three bones: a vertex the program would bind to a bone outside 0 to 2 refuses
// the model, in either encoding, with a line naming it; indices the program does not read
// (of a weight not above 0) may hold anything.
TEST_F(SkinnedDrawTest, ABlendIndexOutsideTheSkinsBonesRefusesTheModel) {
    constexpr size_t kStride = 13;       // position, texture coordinate, weights, indices
    constexpr size_t kWeights = 5, kIndices = 9;
    struct Case {
        const char* what;
        float weights[4];
        float indices[4];
        const char* bone;  // the bone the line names; null: the model loads
    };
    const Case cases[] = {
        {"index 1000", {1, 0, 0, 0}, {1000, 0, 0, 0}, "1000"},
        {"index -3", {1, 0, 0, 0}, {-3, 0, 0, 0}, "-3"},
        {"index 3, one past the last", {1, 0, 0, 0}, {3, 0, 0, 0}, "3"},
        {"a second index read for its weight", {0.5f, 0.5f, 0, 0}, {0, 7, 0, 0}, "7"},
        {"the last bone", {1, 0, 0, 0}, {2, 0, 0, 0}, nullptr},
        {"fractions dropped: 2.5 and -0.5", {0.5f, 0.5f, 0, 0}, {2.5f, -0.5f, 0, 0}, nullptr},
        {"indices of weights not above 0", {1, 0, -1, 0}, {0, -1, 1000, 99}, nullptr},
    };
    for (const Case& c : cases) {
        for (const char* extension : {".c3t", ".c3b"}) {
            SCOPED_TRACE(std::string(c.what) + " in " + extension);
            ModelSpec spec = squareModel(kArmSize, true, true);
            addArmSkeleton(spec, 2, {moveKey(0, 2, 0, 0)}, 1);
            spec.skinBones.push_back({"spare", Mat4::IDENTITY});
            spec.skinBones.push_back({"other", Mat4::IDENTITY});
            spec.texture = "red.png";
            // The vertex at the square's upper right corner.
            for (int k = 0; k < 4; ++k) {
                spec.vertices[2 * kStride + kWeights + k] = c.weights[k];
                spec.vertices[2 * kStride + kIndices + k] = c.indices[k];
            }
            const std::string name = std::string("bones") + std::to_string(&c - cases) + extension;
            const std::string file = write(name, extension[3] == 't' ? jsonBundle(spec) : packedBundle(spec));
            LogCapture log;
            Sprite3D* sprite = Sprite3D::create(file);
            if (c.bone != nullptr) {
                EXPECT_EQ(sprite, nullptr);
                EXPECT_EQ(log.lines(), std::vector<std::string>{"Sprite3D: \"" + file + "\": vertex 2 is bound to bone " +
                                                                c.bone + "; the skin has bones 0 to 2\n"});
                // Refused every time, not taken from a cache the first load filled.
                EXPECT_EQ(Sprite3D::create(file), nullptr);
                continue;
            }
            ASSERT_NE(sprite, nullptr);
            EXPECT_TRUE(log.lines().empty()) << log.all();
            sprite->setPosition(Vec2(1, 6));
            drawOn(sprite);
            EXPECT_EQ(countNear(kModelRed), kArmSize * kArmSize);
        }
    }
}

}  // namespace
}  // namespace stage::test

// Bones that show particle systems: read from each encoding, the emitter follows its bone
// through a movement (read back from the surface), switching restarts it, and a list
// that cannot be read leaves the bone empty while the armature plays on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ArmatureDrawSupport.h"
#include "ArmatureReadSupport.h"
#include "particles/ParticleTestSupport.h"
#include "stage/editor/armature/Armature.h"
#include "stage/editor/armature/ArmatureAnimation.h"
#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/editor/armature/DisplayManager.h"
#include "stage/editor/armature/ParticleDisplayData.h"
#include "stage/editor/armature/SpriteDisplayData.h"
#include "support/LogCapture.h"

namespace stage::test {
namespace {

using namespace editor;

const Pixel kSparkGreen{0, 255, 0, 255};
const Pixel kMarkerRed{255, 0, 0, 255};

// A keyframe of the "hand" track at (x, 8) showing display `display`.
FrameData* handFrame(int index, int duration, float x, int display = 0) {
    auto* frame = new FrameData();
    frame->frameIndex = index;
    frame->duration = duration;
    frame->x = x;
    frame->y = 8;
    frame->displayIndex = display;
    return frame;
}

// Armature "torch": a bone "hand" whose first display is the particle list `plist` and
// a bone "marker" showing red.png; movement "swing" carries both from x 2 to x 13 over
// 30 frames at y 8 (the marker 4 above). Every bone stands at the origin, so the
// keyframes mean the same whether a file's data version makes them relative or not.
struct TorchDescription {
    ArmatureData* armature = new ArmatureData();
    AnimationData* animation = new AnimationData();

    explicit TorchDescription(const std::string& plist) {
        armature->name = "torch";
        animation->name = "torch";
        auto* swing = new MovementData();
        swing->name = "swing";
        swing->duration = 31;
        swing->tweenFrames = 31;
        swing->loop = false;
        for (const char* name : {"hand", "marker"}) {
            auto* bone = new BoneData();
            bone->name = name;
            DisplayData* display = nullptr;
            if (std::string(name) == "hand") {
                display = new ParticleDisplayData();
                display->name = plist;
            } else {
                display = new SpriteDisplayData();
                display->name = "red.png";
            }
            bone->addDisplayData(display);
            display->release();
            armature->addBoneData(bone);
            bone->release();

            auto* track = new MovementBoneData();
            track->boneName = name;
            track->duration = 31;
            const float dy = track->boneName == "marker" ? 4.0f : 0.0f;
            FrameData* first = handFrame(0, 30, 2);
            FrameData* last = handFrame(30, 1, 13);
            first->y += dy;
            last->y += dy;
            // Readers of durations close a track with a copy of its last keyframe.
            auto* closing = new FrameData();
            closing->copy(last);
            closing->frameIndex = 31;
            for (FrameData* f : {first, last, closing}) {
                track->addFrameData(f);
                f->release();
            }
            swing->addMovementBoneData(track);
            track->release();
        }
        animation->addMovement(swing);
        swing->release();
    }
    ~TorchDescription() {
        armature->release();
        animation->release();
    }
};

// A still, green 2 x 2 particle list: `total` particles of size 2 living `life` seconds,
// emitted at total / life a second.
ValueMap sparkList(int total, double life) {
    ValueMap list = stillDotList(total);
    list["particleLifespan"] = Value(life);
    list["startParticleSize"] = Value(2.0);
    list["textureFileName"] = Value("spark.png");
    return list;
}

class ArmatureParticleDisplayTest : public ArmatureDrawTest {
protected:
    void SetUp() override {
        ArmatureDrawTest::SetUp();
        ASSERT_TRUE(writeFile(dir.file("spark.png"), pngBytes(2, 2, [](int, int) { return Color4B(0, 255, 0, 255); })));
        ASSERT_TRUE(writeList(dir.file("spark.plist"), sparkList(50, 0.05)));
    }
    void TearDown() override {
        for (const std::string& file : loaded) ArmatureDataManager::getInstance()->removeArmatureFileInfo(file);
        ArmatureDataManager::destroyInstance();
        ArmatureDrawTest::TearDown();
    }

    // Writes the torch in `encoding` beside the list and loads it; the armature, or null.
    Armature* loadTorch(ArmatureEncoding encoding, const std::string& plist = "spark.plist") {
        TorchDescription torch(plist);
        ArmatureFileContent content;
        content.armatures = {torch.armature};
        content.animations = {torch.animation};
        const std::string path = dir.file(std::string("torch.") + armatureEncodingName(encoding));
        EXPECT_TRUE(writeFile(path, writeArmatureFile(encoding, content)));
        ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
        loaded.push_back(path);
        return Armature::create("torch");
    }

    // The lit pixels' span on x, or an empty span (min > max).
    static std::pair<int, int> greenSpan() {
        int lo = kWidth, hi = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (PixelNear(readPixel(x, y), kSparkGreen)) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        return {lo, hi};
    }

    TempDir dir;
    std::vector<std::string> loaded;
};

class ArmatureParticleEncodingTest : public ArmatureParticleDisplayTest,
                                     public ::testing::WithParamInterface<ArmatureEncoding> {};

TEST_P(ArmatureParticleEncodingTest, TheEmitterFollowsItsBoneThroughTheMovement) {
    Armature* torch = loadTorch(GetParam());
    ASSERT_NE(torch, nullptr);
    Bone* hand = torch->getBone("hand");
    ASSERT_NE(hand, nullptr);
    ASSERT_EQ(hand->getDisplayRenderNodeType(), DISPLAY_PARTICLE);
    auto* system = dynamic_cast<ParticleSystemQuad*>(hand->getDisplayRenderNode());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getPlistFile(), dir.file("spark.plist"));
    // Its parent pointer is the armature, but the armature does not hold it as a child.
    EXPECT_EQ(system->getParent(), torch);
    EXPECT_EQ(torch->getChildren().getIndex(system), -1);

    torch->getAnimation()->play("swing");
    std::pair<int, int> early, late;
    float earlyX = 0, lateX = 0;
    for (int frame = 1; frame <= 27; ++frame) {
        torch->update(1.0f / 60);
        if (frame != 4 && frame != 27) continue;
        drawOn(torch);
        const float boneX = hand->getNodeToArmatureTransform().m[12];
        EXPECT_FLOAT_EQ(system->getPositionX(), boneX);
        EXPECT_FLOAT_EQ(system->getPositionY(), 8.0f);
        // The particles of the last three frames lie about the bone, none far from it.
        const std::pair<int, int> span = greenSpan();
        SCOPED_TRACE(frame);
        EXPECT_LE(span.first, span.second) << "nothing drawn";
        EXPECT_GE(span.first, int(boneX) - 3);
        EXPECT_LE(span.second, int(boneX) + 3);
        EXPECT_TRUE(PixelNear(readPixel(int(boneX), 8), kSparkGreen));
        (frame == 4 ? early : late) = span;
        (frame == 4 ? earlyX : lateX) = boneX;
    }
    EXPECT_GT(lateX - earlyX, 6.0f) << "the bone moved";
    EXPECT_GT(late.first, early.second) << "the early particles are gone";
    // The sprite bone beside it is drawn as before.
    EXPECT_GT(countNear(kMarkerRed), 0);
}

INSTANTIATE_TEST_SUITE_P(Encodings, ArmatureParticleEncodingTest,
                         ::testing::Values(ArmatureEncoding::Xml, ArmatureEncoding::Json, ArmatureEncoding::Csb),
                         [](const ::testing::TestParamInfo<ArmatureEncoding>& info) {
                             return std::string(armatureEncodingName(info.param));
                         });

TEST_F(ArmatureParticleDisplayTest, ShowingTheSystemAgainRestartsIt) {
    Armature* torch = loadTorch(ArmatureEncoding::Json);
    ASSERT_NE(torch, nullptr);
    Bone* hand = torch->getBone("hand");
    auto* system = dynamic_cast<ParticleSystemQuad*>(hand->getDisplayRenderNode());
    ASSERT_NE(system, nullptr);
    SpriteDisplayData* red = SpriteDisplayData::create();
    red->name = "red.png";
    hand->addDisplay(red, 1);

    for (int i = 0; i < 2; ++i) torch->update(1.0f / 60);
    const int alive = system->getParticleCount();
    EXPECT_GT(alive, 0);
    hand->changeDisplayWithIndex(1, false);
    EXPECT_EQ(hand->getDisplayRenderNodeType(), DISPLAY_SPRITE);
    // Not shown: not stepped.
    for (int i = 0; i < 2; ++i) torch->update(1.0f / 60);
    EXPECT_EQ(system->getParticleCount(), alive);
    EXPECT_FLOAT_EQ(system->getElapsed(), 2.0f / 60);
    drawOn(torch);
    EXPECT_EQ(countNear(kSparkGreen), 0);

    hand->changeDisplayWithIndex(0, false);
    EXPECT_EQ(hand->getDisplayRenderNode(), system);
    EXPECT_TRUE(system->isActive());
    EXPECT_FLOAT_EQ(system->getElapsed(), 0.0f);
    torch->update(0);
    EXPECT_EQ(system->getParticleCount(), 0) << "the old particles die on the first step";
    torch->update(1.0f / 60);
    EXPECT_GT(system->getParticleCount(), 0);
}

TEST_F(ArmatureParticleDisplayTest, AListThatCannotBeReadLeavesTheBoneEmptyAndTheArmaturePlays) {
    ASSERT_TRUE(writeFile(dir.file("garbage.plist"), std::string("\x89PNG not a list", 15)));
    ASSERT_TRUE(writeFile(dir.file("array.plist"),
                          "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array></plist>"));
    ValueMap refused = sparkList(5, 1);
    refused["emitterType"] = Value(7);
    ASSERT_TRUE(writeList(dir.file("refused.plist"), refused));
    for (const char* plist : {"missing.plist", "garbage.plist", "array.plist", "refused.plist", ""}) {
        SCOPED_TRACE(plist);
        LogCapture log;
        Armature* torch = loadTorch(ArmatureEncoding::Json, plist);
        ASSERT_NE(torch, nullptr);
        Bone* hand = torch->getBone("hand");
        EXPECT_EQ(hand->getDisplayRenderNode(), nullptr);
        EXPECT_EQ(hand->getDisplayManager()->getCurrentDisplayIndex(), 0);
        ASSERT_EQ(hand->getDisplayManager()->getDecorativeDisplayList().size(), 1);
        EXPECT_EQ(hand->getDisplayManager()->getDecorativeDisplayList().at(0)->getDisplay(), nullptr);
        EXPECT_NE(LogCapture::all().find("shows nothing for its particle display"), std::string::npos)
            << LogCapture::all();

        // The marker still moves with the movement.
        torch->getAnimation()->play("swing");
        const float startX = torch->getBone("marker")->getNodeToArmatureTransform().m[12];
        for (int frame = 0; frame < 20; ++frame) torch->update(1.0f / 60);
        const float markerX = torch->getBone("marker")->getNodeToArmatureTransform().m[12];
        EXPECT_GT(markerX - startX, 5.0f);
        drawOn(torch);
        EXPECT_TRUE(PixelNear(readPixel(int(markerX), 12), kMarkerRed));
        EXPECT_EQ(countNear(kSparkGreen), 0);
        for (const std::string& file : loaded) ArmatureDataManager::getInstance()->removeArmatureFileInfo(file);
        loaded.clear();
    }
}

TEST_F(ArmatureParticleDisplayTest, ANodeOrDescriptionAddedLaterIsPlacedByTheArmature) {
    Armature* torch = loadTorch(ArmatureEncoding::Json, "missing.plist");
    ASSERT_NE(torch, nullptr);
    Bone* marker = torch->getBone("marker");

    // A description: the system is made from its list.
    ParticleDisplayData* data = ParticleDisplayData::create();
    data->name = dir.file("spark.plist");
    marker->addDisplay(data, 1);
    marker->changeDisplayWithIndex(1, true);
    auto* fromData = dynamic_cast<ParticleSystemQuad*>(marker->getDisplayRenderNode());
    ASSERT_NE(fromData, nullptr);
    EXPECT_EQ(marker->getDisplayRenderNodeType(), DISPLAY_PARTICLE);
    EXPECT_EQ(fromData->getParent(), torch);

    // A node that had a parent leaves it.
    Node* holder = Node::create();
    ParticleSystemQuad* node = ParticleSystemQuad::create(dir.file("spark.plist"));
    ASSERT_NE(node, nullptr);
    holder->addChild(node);
    marker->addDisplay(node, 2);
    EXPECT_EQ(holder->getChildrenCount(), 0);
    EXPECT_EQ(node->getParent(), torch);
    auto* nodeData = marker->getDisplayManager()->getDecorativeDisplayByIndex(2)->getDisplayData();
    EXPECT_NE(dynamic_cast<ParticleDisplayData*>(nodeData), nullptr);
    marker->changeDisplayWithIndex(2, true);
    EXPECT_EQ(marker->getDisplayRenderNode(), node);
    EXPECT_EQ(marker->getDisplayRenderNodeType(), DISPLAY_PARTICLE);

    // Shown at the marker's place (4, 12 before any movement).
    marker->getTweenData()->x = 6;
    marker->setTransformDirty(true);
    for (int i = 0; i < 2; ++i) torch->update(1.0f / 60);
    drawOn(torch);
    EXPECT_TRUE(PixelNear(readPixel(6, 12), kSparkGreen));
    EXPECT_EQ(greenSpan().first, 5);
}

TEST_F(ArmatureParticleDisplayTest, SystemsForgetAnArmatureThatGoes) {
    Armature* torch = loadTorch(ArmatureEncoding::Json);
    ASSERT_NE(torch, nullptr);
    Bone* hand = torch->getBone("hand");
    Node* shown = hand->getDisplayRenderNode();
    ASSERT_NE(shown, nullptr);
    shown->retain();
    hand->retain();
    // A bone taken out of its armature takes its systems along.
    torch->retain();
    torch->removeBone(hand, false);
    EXPECT_EQ(shown->getParent(), nullptr);
    Armature* other = Armature::create();
    other->addBone(hand, "");
    EXPECT_EQ(shown->getParent(), other);
    other->removeBone(hand, false);
    torch->addBone(hand, "");
    EXPECT_EQ(shown->getParent(), torch);

    // The armature goes while the system and the bone live on.
    torch->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(shown->getParent(), nullptr);
    EXPECT_EQ(shown->convertToWorldSpace(Vec2(1, 2)), Vec2(1, 2) + shown->getPosition());
    shown->removeFromParent();
    hand->release();
    shown->release();
}

}  // namespace
}  // namespace stage::test

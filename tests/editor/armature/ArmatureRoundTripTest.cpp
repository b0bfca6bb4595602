// Each encoding written from a description reads back into that description, with the
// documented differences between the encodings.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "ArmatureReadSupport.h"
#include "KnightDescription.h"
#include "stage/editor/armature/ArmatureDisplayData.h"
#include "stage/editor/armature/ParticleDisplayData.h"

namespace stage::test {
namespace {

using namespace editor;

// Positions and skews are held to an absolute tolerance, which still works when the wanted value
// is 0; scales must agree to within a few float steps. The checks are non-fatal, so one bad field
// does not hide the others.
void expectSameBase(const BaseData& want, const BaseData& got, bool position = true) {
    if (position) {
        EXPECT_NEAR(got.x, want.x, 1e-4);
        EXPECT_NEAR(got.y, want.y, 1e-4);
    }
    EXPECT_EQ(got.zOrder, want.zOrder);
    EXPECT_NEAR(got.skewX, want.skewX, 1e-5);
    EXPECT_NEAR(got.skewY, want.skewY, 1e-5);
    EXPECT_FLOAT_EQ(got.scaleX, want.scaleX);
    EXPECT_FLOAT_EQ(got.scaleY, want.scaleY);
}

// `carried` says whether the encoding under test keeps a colour at this spot and data version.
// With a described colour and `carried` false, the read data must report no colour at all, not a
// default one.
void expectSameColor(const BaseData& want, const BaseData& got, bool carried) {
    EXPECT_EQ(got.hasColor, want.hasColor && carried);
    if (!got.hasColor || !want.hasColor) return;
    EXPECT_EQ(got.a, want.a);
    EXPECT_EQ(got.r, want.r);
    EXPECT_EQ(got.g, want.g);
    EXPECT_EQ(got.b, want.b);
}

// A parameter pair is an encoding and a data version. The base fixture destroys the manager after
// each case, so nothing read by one pair can satisfy the lookups of the next.
class ArmatureRoundTripTest : public ArmatureReaderTest,
                              public ::testing::WithParamInterface<std::tuple<ArmatureEncoding, float>> {};

TEST_P(ArmatureRoundTripTest, ReadsBackTheDescription) {
    const ArmatureEncoding encoding = std::get<0>(GetParam());
    const float version = std::get<1>(GetParam());
    const bool xml = encoding == ArmatureEncoding::Xml;
    KnightDescription knight;
    ArmatureFileContent content;
    content.armatures = {knight.armature};
    content.animations = {knight.animation};
    content.textures = {knight.texture};
    content.dataVersion = version;
    content.xmlVersion = version >= 1.0f ? 2.0f : 1.5f;
    // The checks below compare with the description's own unscaled numbers, so a content scale of
    // 2 must leave no trace in positions after reading.
    content.contentScale = 2;
    std::string file = writeArmatureFile(encoding, content);
    ASSERT_FALSE(file.empty());
    readArmatureText(encoding, file, "knight");

    ArmatureData* armature = manager->getArmatureData("knight");
    ASSERT_NE(armature, nullptr);
    if (!xml) {
        EXPECT_FLOAT_EQ(armature->version, version);
    }
    ASSERT_EQ(armature->bones.size(), 3);
    BoneData* body = armature->getBoneData("body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(armature->getBoneData("arm")->parent, "body");
    if (xml) {
        // XML bones carry their order only.
        EXPECT_EQ(body->zOrder, 3);
        EXPECT_FLOAT_EQ(body->x, 0.0f);
    } else {
        expectSameBase(*knight.armature->getBoneData("body"), *body);
        // JSON keeps a colour from 1.1 on only; the packed form below it as the first part.
        expectSameColor(*knight.armature->getBoneData("body"), *body,
                        encoding == ArmatureEncoding::Csb || version >= 1.1f);
    }
    ASSERT_EQ(body->displays.size(), 3);
    EXPECT_EQ(body->getDisplayData(0)->name, "body.png");
    EXPECT_EQ(body->getDisplayData(1)->displayType, DISPLAY_ARMATURE);
    EXPECT_EQ(body->getDisplayData(1)->name, "shield");
    EXPECT_EQ(body->getDisplayData(2)->displayType, DISPLAY_PARTICLE);
    // The type tag alone would not show that the reader built the matching class, so the object
    // itself is tested too.
    EXPECT_NE(dynamic_cast<ParticleDisplayData*>(body->getDisplayData(2)), nullptr);
    EXPECT_EQ(body->getDisplayData(2)->name, "sparks.plist");
    auto* skin = static_cast<SpriteDisplayData*>(body->getDisplayData(0));
    if (!xml) expectSameBase(static_cast<SpriteDisplayData*>(knight.armature->getBoneData("body")->getDisplayData(0))->skin,
                             skin->skin);

    AnimationData* animation = manager->getAnimationData("knight");
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->movementOrder, knight.animation->movementOrder);
    MovementData* walk = animation->getMovement("walk");
    ASSERT_NE(walk, nullptr);
    MovementData* wantWalk = knight.animation->getMovement("walk");
    EXPECT_EQ(walk->duration, wantWalk->duration);
    EXPECT_FLOAT_EQ(walk->scale, xml ? 1.0f : wantWalk->scale);
    EXPECT_EQ(walk->transitionFrames, wantWalk->transitionFrames);
    EXPECT_EQ(walk->tweenFrames, wantWalk->tweenFrames);
    EXPECT_EQ(walk->loop, wantWalk->loop);
    EXPECT_EQ(walk->easing, wantWalk->easing);
    MovementBoneData* track = walk->getMovementBoneData("body");
    MovementBoneData* wantTrack = wantWalk->getMovementBoneData("body");
    ASSERT_NE(track, nullptr);
    EXPECT_FLOAT_EQ(track->delay, wantTrack->delay);
    ASSERT_EQ(track->frames.size(), wantTrack->frames.size());
    // Of the versions run, only 0.2 is below 0.3, so JSON and CSB track lengths are compared in
    // that case alone; XML is compared at every version.
    if (xml || version < 0.3f) {
        EXPECT_FLOAT_EQ(track->duration, wantTrack->duration);
    }
    for (ssize_t i = 0; i < track->frames.size(); ++i) {
        SCOPED_TRACE(i);
        FrameData* got = track->getFrameData(i);
        FrameData* want = wantTrack->getFrameData(i);
        expectSameBase(*want, *got);
        // Unlike bones, keyframes keep their colour in XML. JSON at 1.0 must read back without
        // one, and at 1.1 with it.
        expectSameColor(*want, *got, encoding != ArmatureEncoding::Json || version >= 1.1f);
        EXPECT_EQ(got->frameIndex, want->frameIndex);
        if (xml || version < 0.3f) {
            EXPECT_EQ(got->duration, want->duration);
        }
        // XML reads easing 2 as 3.
        EXPECT_EQ(got->easing, xml && want->easing == 2 ? 3 : want->easing);
        EXPECT_EQ(got->tweened, want->tweened);
        EXPECT_EQ(got->displayIndex, want->displayIndex);
        EXPECT_EQ(got->blendFunc, want->blendFunc);
        if (i < 3) {
            EXPECT_EQ(got->eventName, want->eventName);
        }
        // XML has no easing parameters; the others keep the count with the values.
        ASSERT_EQ(got->easingParamCount, xml ? 0 : want->easingParamCount);
        // The count was matched just above, so the index stays inside the values wanted as well as
        // those read; for XML it is 0 and the loop does not run.
        for (int k = 0; k < got->easingParamCount; ++k) EXPECT_FLOAT_EQ(got->easingValues[k], want->easingValues[k]);
    }
    ASSERT_NE(animation->getMovement("idle"), nullptr);

    TextureData* texture = manager->getTextureData("body.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_NEAR(texture->anchorX, 0.25f, 1e-6);
    EXPECT_NEAR(texture->anchorY, 0.75f, 1e-6);
    // XML gives the pivot, not the size.
    EXPECT_FLOAT_EQ(texture->width, xml ? 0.0f : 40.0f);
    ASSERT_EQ(texture->contours.size(), 1);
    EXPECT_EQ(texture->getContourData(0)->vertices, knight.texture->getContourData(0)->vertices);
}

// Three encodings by four versions give twelve cases. The versions fall on both sides of the
// limits used above: 0.3 for durations, 1.0 for the XML version and 1.1 for JSON colours.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ArmatureRoundTripTest,
    ::testing::Combine(::testing::Values(ArmatureEncoding::Xml, ArmatureEncoding::Json, ArmatureEncoding::Csb),
                       ::testing::Values(0.2f, 0.5f, 1.0f, 1.1f)),
    [](const ::testing::TestParamInfo<std::tuple<ArmatureEncoding, float>>& info) {
        // Test names may hold only letters, digits and underscores, so the version loses its
        // point: 1.1 becomes 11 and the case is json_v11. Adding 0.5 before the cast rounds, so a
        // product just under a whole number is not cut to the one below.
        return std::string(armatureEncodingName(std::get<0>(info.param))) + "_v" +
               std::to_string(int(std::get<1>(info.param) * 10 + 0.5f));
    });

}  // namespace
}  // namespace stage::test

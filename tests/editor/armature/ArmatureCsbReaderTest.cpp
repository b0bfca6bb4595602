/*
 * Builds packed armature files from short JSON texts, loads them through the Csb encoding and
 * checks what the armature data manager then holds. A test describes displays and keyframes,
 * packedArmature wraps them into a whole document, readPacked packs and loads it, and packedTrack
 * walks back to the one track that the keyframes went into. The manager comes from the shared
 * fixture, and since the wrapped documents reuse the names "a", "b" and "m", a second read in one
 * test is checked through the same lookups as the first.
 */
#include <gtest/gtest.h>

#include <string>

#include "../data/CsbTestSupport.h"
#include "ArmatureReadSupport.h"

namespace stage::test {
namespace {

using namespace editor;

using ArmatureCsbReaderTest = ArmatureReaderTest;

// Packs a JSON text and reads it.
void readPacked(const std::string& json, const std::string& filename = "fixture.csb") {
    // A gtest ASSERT needs a function returning void, and when it fails it leaves this helper, not
    // the test that called it.
    std::string file, error;
    ASSERT_TRUE(packJson(json, false, file, &error)) << error;
    readArmatureText(ArmatureEncoding::Csb, file, filename);
}

// An armature "a" of version `version` whose bone "b" has `displays`, and an animation
// "a" whose track "b" has keyframes `frames`. Packed armatures are read by position.
std::string packedArmature(const std::string& version, const std::string& displays, const std::string& frames,
                           const std::string& before = "", const std::string& after = "") {
    // No commas are added around the extra members, so `before` has to end with one and `after`
    // has to begin with one. The order of members here is part of the input and must be kept when
    // the text is edited.
    return "{" + before + "\"armature_data\":[{\"strVersion\":\"x\",\"version\":" + version +
           ",\"name\":\"a\",\"bone_data\":[{\"x\":10,\"name\":\"b\",\"display_data\":[" + displays +
           "]}]}],\"animation_data\":[{\"name\":\"a\",\"mov_data\":[{\"name\":\"m\",\"mov_bone_data\":[{\"name\":\"b\","
           "\"frame_data\":[" +
           frames + "]}]}]}]" + after + "}";
}

// Null when the animation or its movement "m" is absent, so a test can assert on the track before
// using it.
MovementBoneData* packedTrack(ArmatureDataManager* manager) {
    AnimationData* a = manager->getAnimationData("a");
    if (a == nullptr || a->getMovement("m") == nullptr) return nullptr;
    return a->getMovement("m")->getMovementBoneData("b");
}

// Only the text "1" is true.
TEST_F(ArmatureCsbReaderTest, BooleansAreTrueOnlyForOne) {
    // The text "true" and the text "0" both read as false, while a JSON true reads as true. The
    // fourth keyframe has no such member and stays tweened, so a missing value and an unknown text
    // give opposite results.
    readPacked(packedArmature("1.1", "",
                              "{\"tweenFrame\":\"true\"},{\"tweenFrame\":\"0\",\"fi\":1},{\"tweenFrame\":true,\"fi\":2},"
                              "{\"fi\":3}"));
    MovementBoneData* track = packedTrack(manager);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->frames.size(), 4);
    EXPECT_FALSE(track->getFrameData(0)->tweened);
    EXPECT_FALSE(track->getFrameData(1)->tweened);
    EXPECT_TRUE(track->getFrameData(2)->tweened);
    EXPECT_TRUE(track->getFrameData(3)->tweened);
}

TEST_F(ArmatureCsbReaderTest, DisplaysBySkinAndPosition) {
    readPacked(packedArmature(
                   "1.1",
                   "{\"name\":\"s\",\"displayType\":0,\"skin_data\":[{\"x\":5}]},"
                   "{\"name\":\"n\",\"kind\":0},"
                   "{\"name\":\"nested\",\"displayType\":1},"
                   "{\"name\":\"p\",\"displayType\":2,\"plist\":\"fire.plist\"},"
                   "{\"name\":\"bare\",\"displayType\":0}",
                   ""),
               "dir/a.csb");
    BoneData* bone = manager->getArmatureData("a")->getBoneData("b");
    ASSERT_NE(bone, nullptr);
    // The one without "displayType" second and the sprite without a skin are left out.
    ASSERT_EQ(bone->displays.size(), 3);
    // The cast is unchecked and relies on entry 0 being the sprite "s", the one display with both
    // type 0 and a skin.
    auto* sprite = static_cast<SpriteDisplayData*>(bone->getDisplayData(0));
    EXPECT_EQ(sprite->name, "s");
    EXPECT_FLOAT_EQ(sprite->skin.x, 5.0f);
    // Packed skins keep the description's defaults.
    EXPECT_FLOAT_EQ(sprite->skin.skewX, 0.0f);
    // Left out displays leave no gap: "nested" is third in the input but stands at 1, and the
    // particle, fourth in the input, at 2.
    EXPECT_EQ(bone->getDisplayData(1)->displayType, DISPLAY_ARMATURE);
    EXPECT_EQ(bone->getDisplayData(1)->name, "nested");
    EXPECT_EQ(bone->getDisplayData(2)->displayType, DISPLAY_PARTICLE);
    // A particle takes its name from "plist", not from its "name", which is "p" here.
    EXPECT_EQ(bone->getDisplayData(2)->name, "fire.plist");
}

// The content scale applies from where it stands in the file.
TEST_F(ArmatureCsbReaderTest, ContentScaleAppliesToWhatFollows) {
    readPacked(packedArmature("1.1", "", "{\"x\":4}", "", ",\"content_scale\":3"));
    EXPECT_FLOAT_EQ(manager->getArmatureData("a")->getBoneData("b")->x, 10.0f);
    // With the scale ahead of the armature, both bones and keyframes are multiplied: 10 * 3 = 30
    // and 4 * 3 = 12.
    readPacked(packedArmature("1.1", "", "{\"x\":4}", "\"content_scale\":3,"));
    EXPECT_FLOAT_EQ(manager->getArmatureData("a")->getBoneData("b")->x, 30.0f);
    EXPECT_FLOAT_EQ(packedTrack(manager)->getFrameData(0)->x, 12.0f);
}

TEST_F(ArmatureCsbReaderTest, OldVersionsCountFramesAndCloseTracks) {
    // The "fi" values 7 and 9 are ignored in favour of a running sum of "dr": the keyframes start
    // at 0 and 0 + 2 = 2, and an added closing keyframe stands at 2 + 3 = 5. Two keyframes in the
    // text thus give three in the track.
    readPacked(packedArmature("0.2", "", "{\"dr\":2,\"fi\":7},{\"dr\":3,\"fi\":9}"));
    std::vector<int> indexes;
    for (FrameData* f : packedTrack(manager)->frames) indexes.push_back(f->frameIndex);
    EXPECT_EQ(indexes, (std::vector<int>{0, 2, 5}));
}

TEST_F(ArmatureCsbReaderTest, TexturesKeepTheCentredPivotAndReverseContours) {
    // There is no "pX", so the horizontal pivot stays at 0.5 while "pY" replaces the vertical one.
    // The vertices (0,0), (1,0) and (1,1) come back last first.
    readPacked("{\"texture_data\":[{\"name\":\"t\",\"pY\":0.25,\"contour_data\":[{\"other\":1,\"vertex\":"
               "[{\"x\":0,\"y\":0},{\"x\":1,\"y\":0},{\"x\":9},{\"x\":1,\"y\":1}]}]}]}");
    TextureData* t = manager->getTextureData("t");
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->anchorX, 0.5f);
    EXPECT_FLOAT_EQ(t->anchorY, 0.25f);
    ASSERT_EQ(t->contours.size(), 1);
    // The vertex with one part is left out.
    EXPECT_EQ(t->getContourData(0)->vertices, (std::vector<Vec2>{Vec2(1, 1), Vec2(1, 0), Vec2(0, 0)}));
}

TEST_F(ArmatureCsbReaderTest, EasingParametersKeepTheirCount) {
    readPacked(packedArmature("1.1", "", "{\"twEP\":[0.5,2]}"));
    FrameData* f = packedTrack(manager)->getFrameData(0);
    ASSERT_EQ(f->easingParamCount, 2);
    // Copied into a fresh keyframe to check that the count travels together with the values.
    FrameData copy;
    copy.copy(f);
    ASSERT_EQ(copy.easingParamCount, 2);
    EXPECT_FLOAT_EQ(copy.easingValues[1], 2.0f);
}

TEST_F(ArmatureCsbReaderTest, ColourByVersion) {
    // From 1.1 a "color" part of four; below it the first part of the keyframe.
    readPacked(packedArmature("1.1", "", "{\"x\":1,\"color\":{\"a\":1,\"r\":2,\"g\":3,\"b\":4}}"));
    EXPECT_EQ(packedTrack(manager)->getFrameData(0)->getColor(), (Color4B{2, 3, 4, 1}));
    // The member is named "c", yet it is read as the colour because it comes first. Its parts are
    // stored alpha first, so 5, 6, 7, 8 becomes red 6, green 7, blue 8 and alpha 5.
    readPacked(packedArmature("1.0", "", "{\"c\":{\"a\":5,\"r\":6,\"g\":7,\"b\":8},\"fi\":1}"));
    EXPECT_EQ(packedTrack(manager)->getFrameData(0)->getColor(), (Color4B{6, 7, 8, 5}));
    // Here the first part is a plain number, which gives no colour.
    readPacked(packedArmature("1.0", "", "{\"x\":1}"));
    EXPECT_FALSE(packedTrack(manager)->getFrameData(0)->hasColor);
}

TEST_F(ArmatureCsbReaderTest, DamagedAndShortFilesRegisterNothingBroken) {
    CsbLogCapture log;
    std::string file, error;
    ASSERT_TRUE(packJson(packedArmature("1.1", "", "{}"), false, file, &error)) << error;
    // Every truncation is refused by the loader.
    for (size_t length : {size_t(0), size_t(10), size_t(88), size_t(100), file.size() / 2}) {
        readArmatureText(ArmatureEncoding::Csb, file.substr(0, length), "cut.csb");
    }
    EXPECT_TRUE(manager->getRelativeData("cut.csb").armatures.empty());
    EXPECT_NE(log.all().find("refused"), std::string::npos);

    // A root that is not an object, an armature of three parts, and huge counts in texts.
    readPacked("[1,2]", "array.csb");
    // The wrapped documents give an armature four members; this one lacks "strVersion" and is not
    // registered.
    readPacked("{\"armature_data\":[{\"version\":1,\"name\":\"short\",\"bone_data\":[]}]}", "short.csb");
    EXPECT_EQ(manager->getArmatureData("short"), nullptr);
    readPacked(packedArmature("1.1", "", "{\"fi\":\"99999999999999\",\"dI\":\"-99999999999\",\"x\":\"1e999\"}"));
    FrameData* f = packedTrack(manager)->getFrameData(0);
    // Numbers beyond the range of int stop at its limits instead of wrapping round.
    EXPECT_EQ(f->frameIndex, INT32_MAX);
    EXPECT_EQ(f->displayIndex, INT32_MIN);
}

}  // namespace
}  // namespace stage::test

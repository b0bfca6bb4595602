/*
 * Feeds small JSON documents to the armature reader and checks the records that the data manager
 * then holds. Most tests build their text with jsonArmature, read it through the fixture's
 * readArmatureText, and fetch the one track with jsonTrack. The names "a", "m" and "b" are fixed
 * in both helpers and have to stay the same in each. Much of the checking concerns the data
 * version, which decides how keyframe times, skews and colours are read. The rest covers absent
 * values, wrong types and text that is not a valid document.
 */
#include <gtest/gtest.h>

#include <string>

#include "../data/CsbTestSupport.h"
#include "ArmatureReadSupport.h"

namespace stage::test {
namespace {

using namespace editor;

using ArmatureJsonReaderTest = ArmatureReaderTest;

// An armature "a" of version `version` with one bone `bone`, and an animation "a" of one
// movement `movement` whose one track "b" has keyframes `frames`.
std::string jsonArmature(const std::string& version, const std::string& bone, const std::string& movement,
                         const std::string& frames, const std::string& extra = "") {
    // The pieces are pasted in as raw JSON. `extra` must end with a comma and `movement` must
    // begin with one, while an empty `bone` or `frames` leaves an empty list. `version` carries
    // its own quotes when it is to be a string.
    return "{" + extra + "\"armature_data\":[{\"name\":\"a\",\"version\":" + version + ",\"bone_data\":[" + bone +
           "]}],\"animation_data\":[{\"name\":\"a\",\"mov_data\":[{\"name\":\"m\"" + movement +
           ",\"mov_bone_data\":[{\"name\":\"b\",\"frame_data\":[" + frames + "]}]}]}]}";
}

// Null when the animation, the movement or the track is missing, so a test can assert on the
// result before using it.
MovementBoneData* jsonTrack(ArmatureDataManager* manager) {
    AnimationData* a = manager->getAnimationData("a");
    if (a == nullptr || a->getMovement("m") == nullptr) return nullptr;
    return a->getMovement("m")->getMovementBoneData("b");
}

TEST_F(ArmatureJsonReaderTest, ContentScaleAndSkinDefaults) {
    readArmatureText(ArmatureEncoding::Json,
                     jsonArmature("1.1",
                                  "{\"name\":\"b\",\"x\":10,\"display_data\":[{\"name\":\"s\",\"skin_data\":[{\"x\":5}]},"
                                  "{\"displayType\":2,\"plist\":\"fire.plist\"},{\"displayType\":7}]}",
                                  "", "", "\"content_scale\":2,"),
                     "dir/a.json");
    BoneData* bone = manager->getArmatureData("a")->getBoneData("b");
    ASSERT_NE(bone, nullptr);
    // The content scale of 2 multiplies positions, for the bone (10 to 20) as well as for the skin
    // (5 to 10).
    EXPECT_FLOAT_EQ(bone->x, 20.0f);
    ASSERT_EQ(bone->displays.size(), 3);
    // The first display names no type and is read as a sprite. The cast is unchecked and relies on
    // that.
    auto* sprite = static_cast<SpriteDisplayData*>(bone->getDisplayData(0));
    EXPECT_FLOAT_EQ(sprite->skin.x, 10.0f);
    // Absent skin skews read as 1, not 0.
    EXPECT_FLOAT_EQ(sprite->skin.skewX, 1.0f);
    EXPECT_FLOAT_EQ(sprite->skin.skewY, 1.0f);
    EXPECT_EQ(bone->getDisplayData(1)->displayType, DISPLAY_PARTICLE);
    // An unknown type is kept as the number it was, and the display still takes its place in the
    // list, so later indexes do not shift.
    EXPECT_EQ(bone->getDisplayData(2)->displayType, 7);
}

TEST_F(ArmatureJsonReaderTest, MovementAndKeyframeDefaults) {
    readArmatureText(ArmatureEncoding::Json,
                     jsonArmature("0.5", "", ",\"sc\":2,\"twE\":2", "{\"fi\":4,\"twE\":2,\"dr\":7}"));
    MovementData* m = manager->getAnimationData("a")->getMovement("m");
    // A scale without a duration is not read.
    EXPECT_FLOAT_EQ(m->scale, 1.0f);
    EXPECT_TRUE(m->loop);
    // The easing is read although the movement has no duration, unlike the scale above.
    EXPECT_EQ(m->easing, 2);
    MovementBoneData* track = jsonTrack(manager);
    ASSERT_EQ(track->frames.size(), 1);
    FrameData* f = track->getFrameData(0);
    EXPECT_TRUE(f->tweened);
    EXPECT_EQ(f->easing, 2);
    // At version 0.5 the position comes from "fi". The "dr" of 7 is not taken over, so the
    // duration stays at its default of 1.
    EXPECT_EQ(f->frameIndex, 4);
    EXPECT_EQ(f->duration, 1);
    EXPECT_EQ(f->blendFunc, (BlendFunc{1, 771}));
}

TEST_F(ArmatureJsonReaderTest, OldVersionsCountFramesAndCloseTracks) {
    struct Case {
        const char* version;
        // At 0.2 positions are running sums of the durations: 0, then 0 + 2 = 2, and a closing
        // keyframe at 2 + 3 = 5, which is also the track's duration. At 0.5 the "fi" values 7 and
        // 9 are used as they are, with no closing keyframe and a track duration of 0.
        std::vector<int> indexes;
        float duration;
    } cases[] = {{"0.2", {0, 2, 5}, 5.0f}, {"0.5", {7, 9}, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        readArmatureText(ArmatureEncoding::Json, jsonArmature(c.version, "", "", "{\"dr\":2,\"fi\":7},{\"dr\":3,\"fi\":9}"));
        MovementBoneData* track = jsonTrack(manager);
        ASSERT_NE(track, nullptr);
        std::vector<int> indexes;
        for (FrameData* f : track->frames) indexes.push_back(f->frameIndex);
        EXPECT_EQ(indexes, c.indexes);
        EXPECT_FLOAT_EQ(track->duration, c.duration);
    }
}

TEST_F(ArmatureJsonReaderTest, SkewsUnwrappedBelowVersionOne) {
    for (const char* version : {"0.5", "1.0"}) {
        SCOPED_TRACE(version);
        readArmatureText(ArmatureEncoding::Json, jsonArmature(version, "", "", "{\"kX\":3},{\"kX\":-3,\"fi\":1}"));
        // From 3 to -3 is a step of 6, more than half a turn. Below version 1 the earlier keyframe
        // is moved by a full turn to about -3.283, leaving a step of about 0.283; from 1.0 on the
        // 3 stays as written.
        float expected = std::string(version) == "0.5" ? float(3 - 2 * M_PI) : 3.0f;
        EXPECT_NEAR(jsonTrack(manager)->getFrameData(0)->skewX, expected, 1e-5);
    }
}

// The easing parameters keep their count, so the copies a tween makes keep the curve.
TEST_F(ArmatureJsonReaderTest, EasingParametersSurviveACopy) {
    // The null in the middle reads as 0 but keeps its slot, so the 2 after it stays the third
    // parameter.
    readArmatureText(ArmatureEncoding::Json, jsonArmature("1.1", "", "", "{\"twEP\":[0.5,null,2]}"));
    FrameData* f = jsonTrack(manager)->getFrameData(0);
    ASSERT_EQ(f->easingParamCount, 3);
    FrameData copy;
    copy.copy(f);
    ASSERT_EQ(copy.easingParamCount, 3);
    EXPECT_FLOAT_EQ(copy.easingValues[0], 0.5f);
    EXPECT_FLOAT_EQ(copy.easingValues[1], 0.0f);
    EXPECT_FLOAT_EQ(copy.easingValues[2], 2.0f);
}

TEST_F(ArmatureJsonReaderTest, TexturesAndContours) {
    // The text begins with a UTF-8 byte order mark, which must be skipped for the document to
    // parse.
    readArmatureText(ArmatureEncoding::Json,
                     "\xEF\xBB\xBF{\"texture_data\":[{\"name\":\"t\",\"pY\":0.25,\"contour_data\":[{\"vertex\":"
                     "[{\"x\":0,\"y\":0},{\"x\":1,\"y\":0},{\"x\":1,\"y\":1}]}]}]}");
    TextureData* t = manager->getTextureData("t");
    ASSERT_NE(t, nullptr);
    // The JSON pivot is the anchor itself, 0 when absent.
    EXPECT_FLOAT_EQ(t->anchorX, 0.0f);
    EXPECT_FLOAT_EQ(t->anchorY, 0.25f);
    ASSERT_EQ(t->contours.size(), 1);
    // The vertices come out in the reverse of the file's order.
    EXPECT_EQ(t->getContourData(0)->vertices, (std::vector<Vec2>{Vec2(1, 1), Vec2(1, 0), Vec2(0, 0)}));
}

TEST_F(ArmatureJsonReaderTest, ColourByVersion) {
    struct Case {
        const char* version;
        const char* frame;
        bool hasColor;
    } cases[] = {
        {"1.1", "{\"color\":{\"a\":10,\"r\":20}}", true},
        {"1.0", "{\"color\":{\"a\":10,\"r\":20}}", false},
        {"1.1", "{}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + c.frame);
        readArmatureText(ArmatureEncoding::Json, jsonArmature(c.version, "", "", c.frame));
        FrameData* f = jsonTrack(manager)->getFrameData(0);
        EXPECT_EQ(f->hasColor, c.hasColor);
        if (c.hasColor) {
            // Channels absent from the colour object read as 255, here green and blue. The braces
            // list red first and alpha last.
            EXPECT_EQ(f->getColor(), (Color4B{20, 255, 255, 10}));
        }
    }
}

// Files come from outside: wrong types, truncation, nesting and junk keep defaults.
TEST_F(ArmatureJsonReaderTest, HostileDocumentsKeepDefaults) {
    // Declared before the reads, so that their messages are caught.
    CsbLogCapture log;
    // Deep enough that a parser recursing without a limit would run out of stack.
    const std::string nested = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string& text :
         {std::string(""), std::string("[]"), std::string("{\"armature_data\":"), nested,
          std::string("{\"armature_data\":{\"name\":\"a\"}}"), std::string("{\"armature_data\":[\"a\",1,null]}")}) {
        readArmatureText(ArmatureEncoding::Json, text, "junk.json");
    }
    // All texts share one file name. The three entries match the elements "a", 1 and null of the
    // last text: an element that is no object still makes an armature.
    EXPECT_TRUE(manager->getRelativeData("junk.json").armatures.size() == 3);
    EXPECT_NE(log.all().find("does not parse"), std::string::npos);

    readArmatureText(ArmatureEncoding::Json,
                     jsonArmature("\"new\"", "{\"name\":\"b\",\"x\":\"ten\",\"display_data\":{}}", ",\"dr\":[1]",
                                  "{\"fi\":\"4\",\"twEP\":{\"a\":1},\"tweenFrame\":\"false\"},7"));
    ArmatureData* armature = manager->getArmatureData("a");
    ASSERT_NE(armature, nullptr);
    // A version that is no number leaves the default 0.1, which also selects the oldest way of
    // reading the keyframes below.
    EXPECT_FLOAT_EQ(armature->version, 0.1f);
    EXPECT_FLOAT_EQ(armature->getBoneData("b")->x, 0.0f);
    MovementBoneData* track = jsonTrack(manager);
    ASSERT_NE(track, nullptr);
    // Version 0.1: durations count the frames; the non-object keyframe reads as defaults.
    ASSERT_EQ(track->frames.size(), 3);
    EXPECT_EQ(track->getFrameData(0)->easingParamCount, 0);
    // The string "false" is taken as the boolean, although it is not a JSON boolean.
    EXPECT_FALSE(track->getFrameData(0)->tweened);
    // The first keyframe has the default duration of 1, so the second starts at 0 + 1; the "fi" of
    // "4" plays no part at this version.
    EXPECT_EQ(track->getFrameData(1)->frameIndex, 1);
}

}  // namespace
}  // namespace stage::test

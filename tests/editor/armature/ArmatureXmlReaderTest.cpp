/*
 * Feeds small XML documents to the armature reader and checks the armatures, animations and
 * textures that then stand in the fixture's manager. Most tests put a few tracks into the skeleton
 * from heroXml, pass it to readArmatureText and fetch the result through walkTrack. The expected
 * values show what changes on the way in: y is negated, skews turn from degrees to radians, and a
 * child's keyframes become relative to its parent bone. The last tests give incomplete or mistyped
 * input, which must end in defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../data/CsbTestSupport.h"
#include "ArmatureReadSupport.h"
#include "stage/editor/armature/ArmatureDisplayData.h"
#include "stage/editor/armature/ParticleDisplayData.h"

namespace stage::test {
namespace {

using namespace editor;

// One armature "hero" with a chain root <- arm, and an animation "hero" of one movement
// "walk" whose tracks are `tracks`; a texture atlas may follow.
std::string heroXml(const std::string& version, const std::string& tracks, const std::string& atlas = "",
                    const std::string& extraBones = "") {
    // The movement's own attributes are fixed here, so a test that expects duration 9 or 4
    // transition frames depends on this text. Because arm names root as its parent, its keyframes
    // are re-expressed whenever both tracks are given.
    return "<skeleton version=\"" + version +
           "\"><armatures><armature name=\"hero\">"
           "<b name=\"root\" z=\"1\"><d name=\"body.png\"/><d name=\"inner\" isArmature=\"1\"/></b>"
           "<b name=\"arm\" parent=\"root\"/>" +
           extraBones + "</armature></armatures>"
           "<animations><animation name=\"hero\"><mov name=\"walk\" dr=\"9\" to=\"4\" drTW=\"8\" lp=\"0\">" +
           tracks + "</mov></animation></animations><TextureAtlas>" + atlas + "</TextureAtlas></skeleton>";
}

// Gives null when the animation or the movement is absent, so a test can assert on one pointer
// before using the track.
MovementBoneData* walkTrack(ArmatureDataManager* manager, const std::string& bone) {
    AnimationData* animation = manager->getAnimationData("hero");
    if (animation == nullptr || animation->getMovement("walk") == nullptr) return nullptr;
    return animation->getMovement("walk")->getMovementBoneData(bone);
}

using ArmatureXmlReaderTest = ArmatureReaderTest;

TEST_F(ArmatureXmlReaderTest, ArmatureBonesAndDisplays) {
    // The file name matters here, because the record checked at the end is looked up under it.
    readArmatureText(ArmatureEncoding::Xml, heroXml("2.0", ""), "hero.xml");
    ArmatureData* armature = manager->getArmatureData("hero");
    ASSERT_NE(armature, nullptr);
    ASSERT_EQ(armature->bones.size(), 2);
    BoneData* root = armature->getBoneData("root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->zOrder, 1);
    ASSERT_EQ(root->displays.size(), 2);
    EXPECT_EQ(root->getDisplayData(0)->displayType, DISPLAY_SPRITE);
    EXPECT_EQ(root->getDisplayData(0)->name, "body.png");
    EXPECT_EQ(root->getDisplayData(1)->displayType, DISPLAY_ARMATURE);
    EXPECT_EQ(armature->getBoneData("arm")->parent, "root");
    MovementData* walk = manager->getAnimationData("hero")->getMovement("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->duration, 9);
    EXPECT_EQ(walk->transitionFrames, 4);
    EXPECT_EQ(walk->tweenFrames, 8);
    EXPECT_FALSE(walk->loop);
    RelativeData record = manager->getRelativeData("hero.xml");
    EXPECT_EQ(record.armatures, std::vector<std::string>{"hero"});
    EXPECT_EQ(record.animations, std::vector<std::string>{"hero"});
}

// A display of type 2 is a particle system whose list lies beside the file, as in JSON;
// other displays keep the sprite-or-armature rule.
TEST_F(ArmatureXmlReaderTest, ParticleDisplaysNameTheirListBesideTheFile) {
    // Type 2 wins over isArmature, and its name is the base path joined with plist: art/ and
    // fx/sparks.plist give art/fx/sparks.plist, whatever the name attribute says. Without a plist
    // the base path stands alone. For 1, 3 and the unreadable x, isArmature decides between
    // armature and sprite, and the name gets no base path.
    struct Case {
        const char* element;
        int type;
        const char* name;
    } cases[] = {{"<d displayType=\"2\" plist=\"fx/sparks.plist\" name=\"ignored\"/>", DISPLAY_PARTICLE,
                  "art/fx/sparks.plist"},
                 {"<d displayType=\"2\" isArmature=\"1\" plist=\"a.plist\"/>", DISPLAY_PARTICLE, "art/a.plist"},
                 {"<d displayType=\"2\"/>", DISPLAY_PARTICLE, "art/"},
                 {"<d displayType=\"1\" name=\"inner\" isArmature=\"1\"/>", DISPLAY_ARMATURE, "inner"},
                 {"<d displayType=\"x\" name=\"body.png\"/>", DISPLAY_SPRITE, "body.png"},
                 {"<d displayType=\"3\" name=\"body.png\"/>", DISPLAY_SPRITE, "body.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        DataReaderHelper::_DataInfo info;
        // The base path is what particle names are joined to, while the filename is the key for
        // the removal at the end of the round.
        info.filename = "art/hero.xml";
        info.basePath = "art/";
        DataReaderHelper::addDataFromCache(
            "<skeleton version=\"2.0\"><armatures><armature name=\"hero\"><b name=\"root\">" + std::string(c.element) +
                "</b></armature></armatures></skeleton>",
            &info);
        ArmatureData* armature = manager->getArmatureData("hero");
        ASSERT_NE(armature, nullptr);
        BoneData* root = armature->getBoneData("root");
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->displays.size(), 1);
        EXPECT_EQ(root->getDisplayData(0)->displayType, c.type);
        EXPECT_EQ(dynamic_cast<ParticleDisplayData*>(root->getDisplayData(0)) != nullptr, c.type == DISPLAY_PARTICLE);
        EXPECT_EQ(root->getDisplayData(0)->name, c.name);
        // The next round registers the name hero again, so this round's data is removed first and
        // cannot answer for it.
        manager->removeArmatureFileInfo("art/hero.xml");
    }
}

// Positions and pivots take the engine's key names from version 2.0 on, and only then.
TEST_F(ArmatureXmlReaderTest, PositionKeysFollowTheVersion) {
    // Frame and texture carry both key sets with different values, so the result tells which was
    // read. Version 2.0 takes stage_pX, giving an anchor of 30 / 40 = 0.75, and 1.9 takes pX,
    // giving 10 / 40 = 0.25. Version 2.5 shows that 2.0 is a lower bound and not an exact match.
    struct Case {
        const char* version;
        float x, y, anchorX;
    } cases[] = {{"2.0", 7.0f, -8.0f, 0.75f}, {"1.9", 1.0f, -2.0f, 0.25f}, {"2.5", 7.0f, -8.0f, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        readArmatureText(ArmatureEncoding::Xml,
                         heroXml(c.version, "<b name=\"root\"><f x=\"1\" y=\"2\" stage_x=\"7\" stage_y=\"8\" dr=\"1\"/></b>",
                                 "<SubTexture name=\"t\" width=\"40\" height=\"60\" pX=\"10\" stage_pX=\"30\"/>"));
        MovementBoneData* track = walkTrack(manager, "root");
        ASSERT_NE(track, nullptr);
        EXPECT_FLOAT_EQ(track->getFrameData(0)->x, c.x);
        EXPECT_FLOAT_EQ(track->getFrameData(0)->y, c.y);
        ASSERT_NE(manager->getTextureData("t"), nullptr);
        EXPECT_FLOAT_EQ(manager->getTextureData("t")->anchorX, c.anchorX);
    }
}

TEST_F(ArmatureXmlReaderTest, FrameUnitsAndFields) {
    readArmatureText(ArmatureEncoding::Xml,
                     heroXml("2.0",
                             "<b name=\"root\" sc=\"2\" dl=\"0.5\"><f stage_x=\"3\" stage_y=\"10\" kX=\"45\" kY=\"90\" "
                             "cX=\"2\" cY=\"3\" dr=\"4\" dI=\"1\" z=\"5\" twR=\"2\" mov=\"m\" evt=\"e\" sd=\"s\" sdE=\"se\" "
                             "tweenFrame=\"false\"/></b>"));
    MovementBoneData* track = walkTrack(manager, "root");
    ASSERT_NE(track, nullptr);
    EXPECT_FLOAT_EQ(track->scale, 2.0f);
    // A dl of 0.5 is stored as -0.5, while a dl of 0, as in the easing test, stays 0.
    EXPECT_FLOAT_EQ(track->delay, -0.5f);
    FrameData* f = track->getFrameData(0);
    EXPECT_FLOAT_EQ(f->x, 3.0f);
    // y and the second skew change sign: 10 becomes -10 and kY 90 becomes -1.5708, but kX 45 stays
    // positive.
    EXPECT_FLOAT_EQ(f->y, -10.0f);
    EXPECT_NEAR(f->skewX, 0.785398, 1e-5);
    EXPECT_NEAR(f->skewY, -1.5708, 1e-4);
    EXPECT_FLOAT_EQ(f->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(f->scaleY, 3.0f);
    EXPECT_EQ(f->duration, 4);
    EXPECT_EQ(f->displayIndex, 1);
    EXPECT_EQ(f->zOrder, 5);
    EXPECT_FLOAT_EQ(f->extraTurns, 2.0f);
    EXPECT_EQ(f->movementName, "m");
    EXPECT_EQ(f->eventName, "e");
    EXPECT_EQ(f->soundName, "s");
    EXPECT_EQ(f->soundEffectName, "se");
    EXPECT_FALSE(f->tweened);
    EXPECT_FALSE(f->hasColor);
}

TEST_F(ArmatureXmlReaderTest, EasingDelayAndBlendTables) {
    // A twE of 2 becomes easing 3 while 5 stays 5, and NaN or a word gives 0. The bd values 3, 5
    // and 8 have blend pairs of their own; 4 gets 1 and 771, the same pair as the rows without a
    // bd, so it counts as the default.
    struct Case {
        const char* attributes;
        int easing;
        float delay;
        uint32_t src, dst;
    } cases[] = {
        {"twE=\"2\"", 3, 0.0f, 1, 771},          {"twE=\"NaN\"", 0, 0.0f, 1, 771},
        {"twE=\"5\"", 5, 0.0f, 1, 771},          {"twE=\"soft\"", 0, 0.0f, 1, 771},
        {"bd=\"3\"", 0, 0.0f, 774, 771},         {"bd=\"5\"", 0, 0.0f, 1, 769},
        {"bd=\"8\"", 0, 0.0f, 770, 1},           {"bd=\"4\"", 0, 0.0f, 1, 771},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        readArmatureText(ArmatureEncoding::Xml,
                         heroXml("2.0", std::string("<b name=\"root\" dl=\"0\"><f dr=\"1\" ") + c.attributes + "/></b>"));
        MovementBoneData* track = walkTrack(manager, "root");
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->getFrameData(0)->easing, c.easing);
        EXPECT_FLOAT_EQ(track->delay, c.delay);
        EXPECT_EQ(track->getFrameData(0)->blendFunc.src, c.src);
        EXPECT_EQ(track->getFrameData(0)->blendFunc.dst, c.dst);
    }
    // A movement's own twE follows the same rule. The root element is named s and there is no
    // armatures section, yet the animation is registered.
    readArmatureText(ArmatureEncoding::Xml,
                     "<s><animations><animation name=\"a\"><mov name=\"m\" twE=\"2\"/><mov name=\"n\" twE=\"NaN\"/>"
                     "</animation></animations></s>");
    ASSERT_NE(manager->getAnimationData("a"), nullptr);
    EXPECT_EQ(manager->getAnimationData("a")->getMovement("m")->easing, 3);
    EXPECT_EQ(manager->getAnimationData("a")->getMovement("n")->easing, 0);
}

TEST_F(ArmatureXmlReaderTest, FrameIndexesFollowDurationsAndTheTrackIsClosed) {
    readArmatureText(ArmatureEncoding::Xml,
                     heroXml("2.0", "<b name=\"root\"><f dr=\"2\" stage_x=\"1\"/><f dr=\"3\"/><f dr=\"4\" stage_x=\"9\" "
                                    "evt=\"hit\"/></b>"));
    MovementBoneData* track = walkTrack(manager, "root");
    ASSERT_NE(track, nullptr);
    // A keyframe starts where the one before it ends, so durations 2, 3 and 4 give indexes 0, 2
    // and 5. A closing keyframe is added at 2 + 3 + 4 = 9, which makes four frames out of three
    // elements.
    ASSERT_EQ(track->frames.size(), 4);
    EXPECT_EQ(track->getFrameData(0)->frameIndex, 0);
    EXPECT_EQ(track->getFrameData(1)->frameIndex, 2);
    EXPECT_EQ(track->getFrameData(2)->frameIndex, 5);
    EXPECT_EQ(track->getFrameData(3)->frameIndex, 9);
    EXPECT_FLOAT_EQ(track->duration, 9.0f);
    // The closing keyframe copies the pose but not the names.
    EXPECT_FLOAT_EQ(track->getFrameData(3)->x, 9.0f);
    EXPECT_EQ(track->getFrameData(3)->eventName, "");
}

// Child keyframes at frames 0, 4, 6 and 12 against parent keyframes of 5 frames each take
// parents 1, 1, 2 and 2: the parent's x shows which (x of the child minus the parent's).
TEST_F(ArmatureXmlReaderTest, ParentKeyframesChosenBySpan) {
    // The parent's keyframes cover frames 0 to 4 and 5 to 9; child frame 12 lies past both and
    // keeps the last one. The child states no x, so its 0 becomes 0 - 100 or 0 - 200. The arm
    // track comes before the root track, so the result must not depend on the parent being listed
    // first.
    readArmatureText(ArmatureEncoding::Xml,
                     heroXml("2.0",
                             "<b name=\"arm\"><f dr=\"4\"/><f dr=\"2\"/><f dr=\"6\"/><f dr=\"1\"/></b>"
                             "<b name=\"root\"><f dr=\"5\" stage_x=\"100\"/><f dr=\"5\" stage_x=\"200\"/></b>"));
    MovementBoneData* track = walkTrack(manager, "arm");
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->frames.size(), 5);
    const float expected[] = {-100.0f, -100.0f, -200.0f, -200.0f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(track->getFrameData(i)->x, expected[i], 1e-3) << "keyframe " << i;
    // The parent itself is not re-expressed.
    EXPECT_FLOAT_EQ(walkTrack(manager, "root")->getFrameData(0)->x, 100.0f);
}

TEST_F(ArmatureXmlReaderTest, ParentRotationIsTakenOut) {
    // Parent and child share the same skews, so taking out the parent's leaves 0. For the position
    // the test compares the distance of 10, which a rotation about the parent's origin does not
    // change.
    readArmatureText(ArmatureEncoding::Xml,
                     heroXml("2.0", "<b name=\"arm\"><f dr=\"1\" stage_x=\"10\" kX=\"90\" kY=\"90\"/></b>"
                                    "<b name=\"root\"><f dr=\"1\" kX=\"90\" kY=\"90\"/></b>"));
    FrameData* f = walkTrack(manager, "arm")->getFrameData(0);
    // A point at x 10 in the rotated parent's frame, seen from outside it, and no rotation left.
    EXPECT_NEAR(std::hypot(f->x, f->y), 10.0f, 1e-3);
    EXPECT_NEAR(f->skewX, 0.0f, 1e-4);
    EXPECT_NEAR(f->skewY, 0.0f, 1e-4);
}

TEST_F(ArmatureXmlReaderTest, SkewsUnwrappedFromTheLastKeyframeBackwards) {
    // The skews are 340 degrees apart, more than half a turn. The last keyframe keeps its value
    // and the earlier one becomes 170 - 360 = -190, now 20 degrees from -170, so a tween between
    // them takes the short way.
    readArmatureText(ArmatureEncoding::Xml,
                     heroXml("2.0", "<b name=\"root\"><f dr=\"1\" kX=\"170\"/><f dr=\"1\" kX=\"-170\"/></b>"));
    MovementBoneData* track = walkTrack(manager, "root");
    // -170 degrees next to 170: the earlier keyframe moves down a turn.
    EXPECT_NEAR(track->getFrameData(0)->skewX, 170 * 0.017453292 - 2 * M_PI, 1e-4);
    EXPECT_NEAR(track->getFrameData(1)->skewX, -170 * 0.017453292, 1e-5);
}

TEST_F(ArmatureXmlReaderTest, ColorTransform) {
    // A channel is its M attribute times 2.55 plus its plain attribute, cut to an integer. Alpha
    // lacks the plain one, which defaults to 100: 127.5 + 100 = 227.5 gives 227. Red lacks the
    // multiplier, which counts as 0. Green is 25.5 - 5 = 20.5, cut to 20.
    readArmatureText(ArmatureEncoding::Xml,
                     heroXml("2.0", "<b name=\"root\"><f dr=\"1\"><colorTransform aM=\"50\" r=\"20\" gM=\"10\" g=\"-5\" "
                                    "bM=\"100\" b=\"-155\"/></f></b>"));
    FrameData* f = walkTrack(manager, "root")->getFrameData(0);
    EXPECT_TRUE(f->hasColor);
    EXPECT_EQ(f->a, 227);
    EXPECT_EQ(f->r, 20);
    EXPECT_EQ(f->g, 20);
    // 100 * 2.55 is just under 255 in binary: truncation gives 99, not 100.
    EXPECT_EQ(f->b, 99);
}

TEST_F(ArmatureXmlReaderTest, TexturePivotAndContour) {
    readArmatureText(ArmatureEncoding::Xml,
                     heroXml("1.0", "",
                             "<SubTexture name=\"t\" pX=\"10\" pY=\"30\" width=\"40\" height=\"60\"><con>"
                             "<con_vt x=\"0\" y=\"0\"/><con_vt x=\"1\" y=\"2\"/><con_vt x=\"3\" y=\"-4\"/></con></SubTexture>"
                             "<SubTexture name=\"flat\" pX=\"10\" pY=\"30\" width=\"0\" height=\"-2\"/>"));
    TextureData* t = manager->getTextureData("t");
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->anchorX, 0.25f);
    EXPECT_FLOAT_EQ(t->anchorY, 0.5f);
    // The width of 40 serves to scale the pivot, but the field itself stays 0.
    EXPECT_FLOAT_EQ(t->width, 0.0f);
    ASSERT_EQ(t->contours.size(), 1);
    const std::vector<Vec2>& v = t->getContourData(0)->vertices;
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1], Vec2(1, -2));
    EXPECT_EQ(v[2], Vec2(3, 4));
    TextureData* flat = manager->getTextureData("flat");
    ASSERT_NE(flat, nullptr);
    // A size of 0 or less cannot scale a pivot, so the anchor falls back to the middle instead of
    // dividing by it.
    EXPECT_FLOAT_EQ(flat->anchorX, 0.5f);
    EXPECT_FLOAT_EQ(flat->anchorY, 0.5f);
}

// The cases exported files never have get a defined result.
TEST_F(ArmatureXmlReaderTest, IncompleteDocumentsRegisterWhatTheyHave) {
    CsbLogCapture log;
    // A nameless bone is skipped; a repeated track is skipped; a track of a bone the
    // armature lacks is read as it stands; a track without keyframes has none.
    readArmatureText(ArmatureEncoding::Xml,
                     heroXml("2.0", "<b name=\"root\"><f dr=\"2\" stage_x=\"1\"/></b><b name=\"root\"><f dr=\"7\"/></b>"
                                    "<b name=\"ghost\"><f dr=\"3\" stage_x=\"5\"/></b><b name=\"arm\"/><b/>",
                             "", "<b z=\"3\"/>"));
    ASSERT_NE(manager->getArmatureData("hero"), nullptr);
    EXPECT_EQ(manager->getArmatureData("hero")->bones.size(), 2);
    EXPECT_EQ(walkTrack(manager, "root")->getFrameData(0)->duration, 2);
    EXPECT_FLOAT_EQ(walkTrack(manager, "ghost")->getFrameData(0)->x, 5.0f);
    // The empty track is still registered, but it gets no closing keyframe, as there is no pose to
    // copy.
    EXPECT_EQ(walkTrack(manager, "arm")->frames.size(), 0);
    EXPECT_NE(log.all().find("without a name"), std::string::npos);

    // An animation whose armature is not registered is read without re-expression.
    readArmatureText(ArmatureEncoding::Xml,
                     "<s><animations><animation name=\"lone\"><mov name=\"m\"><b name=\"x\"><f dr=\"1\" x=\"4\"/></b>"
                     "</mov></animation></animations></s>");
    // This document states no version, and its plain x key is read, as for versions below 2.0.
    ASSERT_NE(manager->getAnimationData("lone"), nullptr);
    EXPECT_FLOAT_EQ(manager->getAnimationData("lone")->getMovement("m")->getMovementBoneData("x")->getFrameData(0)->x,
                    4.0f);

    // Empty, unparsable and sectionless documents register nothing, and say so when broken.
    for (const char* text : {"", "<s", "not xml at all", "<s/>", "<s><armatures/></s>"}) {
        SCOPED_TRACE(text);
        readArmatureText(ArmatureEncoding::Xml, text, "broken.xml");
        EXPECT_TRUE(manager->getRelativeData("broken.xml").armatures.empty());
    }
    EXPECT_NE(log.all().find("does not parse"), std::string::npos);
}

TEST_F(ArmatureXmlReaderTest, WrongTypesKeepDefaults) {
    // Text that does not fit the field counts as absent, so scale and duration fall back to 1,
    // delay and x to 0, and the plain alpha value to 100. The height 1e40 is a number, but beyond
    // the range of a float. Without a usable size the anchor is 0.5 again.
    readArmatureText(ArmatureEncoding::Xml,
                     heroXml("x", "<b name=\"root\" sc=\"big\" dl=\"[1]\"><f x=\"ten\" dr=\"{}\" dI=\"1.5\" "
                                  "cX=\"huge\"><colorTransform a=\"light\"/></f></b>",
                             "<SubTexture name=\"t\" width=\"w\" height=\"1e40\" pX=\"a\"/>"));
    MovementBoneData* track = walkTrack(manager, "root");
    ASSERT_NE(track, nullptr);
    EXPECT_FLOAT_EQ(track->scale, 1.0f);
    EXPECT_FLOAT_EQ(track->delay, 0.0f);
    FrameData* f = track->getFrameData(0);
    EXPECT_FLOAT_EQ(f->x, 0.0f);
    EXPECT_EQ(f->duration, 1);
    EXPECT_FLOAT_EQ(f->scaleX, 1.0f);
    EXPECT_EQ(f->a, 100);
    ASSERT_NE(manager->getTextureData("t"), nullptr);
    EXPECT_FLOAT_EQ(manager->getTextureData("t")->anchorX, 0.5f);
}

}  // namespace
}  // namespace stage::test

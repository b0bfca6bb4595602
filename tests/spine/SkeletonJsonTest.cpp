// Reading skeleton JSON: setup pose, slots, skins, events and animations, the reader's
// scale, parts this runtime skips, and damaged files refused with a log line.
#include "SpineTestSupport.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

// Feeds JSON text straight to the skeleton reader, with no node or drawing, and compares the setup
// data it returns. SetUp loads the atlas that the reader resolves region names against, and read()
// runs one reader per text. Accepted text gives data that the test owns and disposes of before
// TearDown frees the atlas, because region attachments point into it. Refused text gives null and
// a log line.
class SkeletonJsonTest : public SpineTest {
protected:
    // The base SetUp writes the atlas file and page images, so it has to run before the atlas is
    // read.
    void SetUp() override {
        SpineTest::SetUp();
        atlas = spAtlas_readAtlasFile(atlasFile().c_str());
        ASSERT_NE(atlas, nullptr);
    }
    void TearDown() override {
        spAtlas_dispose(atlas);
        SpineTest::TearDown();
    }
    // Returns null when the text is refused; otherwise the caller owns the data and must dispose
    // of it. The scale is set before reading because it is applied as values are read, and the
    // reader can go at once since the data does not need it.
    spSkeletonData* read(const std::string& text, float scale = 1) {
        spSkeletonJson* json = spSkeletonJson_create(atlas);
        json->scale = scale;
        spSkeletonData* data = spSkeletonJson_readSkeletonData(json, text.c_str());
        spSkeletonJson_dispose(json);
        return data;
    }
    spAtlas* atlas = nullptr;
};

// Several tests share this text: one reads it at scale 1, one at 0.5, and the damaged cases cut it
// in half. A changed number here has to be followed in each of them.
const std::string kFullSkeleton = spineSkeleton(
    {spineBone("root", "", ",\"x\":8,\"y\":4,\"rotation\":90,\"length\":3"),
     spineBone("arm", "root", ",\"x\":10,\"scaleX\":2,\"inheritScale\":false,\"inheritRotation\":false")},
    {spineSlot("body", "root", "body", ",\"color\":\"ff000080\""), spineSlot("glow", "arm", "", ",\"blend\":\"additive\"")},
    "{\"default\":{\"body\":{\"body\":{\"name\":\"quad\",\"x\":1,\"y\":2,\"width\":8,\"height\":6,\"rotation\":0}},"
    "\"glow\":{\"spark\":{\"name\":\"red\",\"width\":4,\"height\":4}}},"
    "\"blue\":{\"body\":{\"body\":{\"name\":\"blue\",\"width\":4,\"height\":4}}}}",
    ",\"events\":{\"step\":{\"int\":3,\"float\":0.5,\"string\":\"left\"}},"
    "\"animations\":{\"walk\":{\"bones\":{\"root\":{\"rotate\":[{\"time\":0,\"angle\":0},{\"time\":2,\"angle\":90,"
    "\"curve\":\"stepped\"}]}},\"events\":[{\"time\":0.5,\"name\":\"step\",\"int\":9}]}}");

TEST_F(SkeletonJsonTest, ReadsTheSetupPoseSkinsEventsAndAnimations) {
    spSkeletonData* data = read(kFullSkeleton);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data->version, "2.1.27");
    ASSERT_EQ(data->bonesCount, 2);
    const spBoneData* root = data->bones[0];
    const spBoneData* arm = data->bones[1];
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_FLOAT_EQ(root->x, 8);
    EXPECT_FLOAT_EQ(root->rotation, 90);
    EXPECT_FLOAT_EQ(root->length, 3);
    EXPECT_FLOAT_EQ(root->scaleY, 1);
    EXPECT_TRUE(root->inheritScale);
    EXPECT_EQ(arm->parent, root);
    EXPECT_FLOAT_EQ(arm->scaleX, 2);
    EXPECT_FALSE(arm->inheritScale);
    EXPECT_FALSE(arm->inheritRotation);

    ASSERT_EQ(data->slotsCount, 2);
    EXPECT_EQ(data->slots[0]->boneData, root);
    EXPECT_STREQ(data->slots[0]->attachmentName, "body");
    EXPECT_FLOAT_EQ(data->slots[0]->r, 1);
    EXPECT_FLOAT_EQ(data->slots[0]->g, 0);
    // The colour is RRGGBBAA in hex, so the last pair, 80, is 128 of 255.
    EXPECT_NEAR(data->slots[0]->a, 128 / 255.0f, 1e-6);
    EXPECT_FALSE(data->slots[0]->additiveBlending);
    EXPECT_TRUE(data->slots[1]->additiveBlending);
    EXPECT_EQ(data->slots[1]->attachmentName, nullptr);

    ASSERT_EQ(data->skinsCount, 2);
    ASSERT_NE(data->defaultSkin, nullptr);
    // Skin entries are looked up by slot index, here 0 for "body", together with the attachment
    // name.
    auto* body = reinterpret_cast<spRegionAttachment*>(spSkin_getAttachment(data->defaultSkin, 0, "body"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->super.type, SP_ATTACHMENT_REGION);
    EXPECT_EQ(body->rendererObject, spAtlas_findRegion(atlas, "quad"));
    EXPECT_FLOAT_EQ(body->width, 8);
    EXPECT_FLOAT_EQ(body->scaleX, 1);
    // Corners around the bone: bottom-left, top-left, top-right, bottom-right.
    const float offsets[8] = {-3, -1, -3, 5, 5, 5, 5, -1};
    // The 8 x 6 picture is centred on (1, 2), so x runs from 1 - 4 = -3 to 5 and y from 2 - 3 = -1
    // to 5.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(body->offset[i], offsets[i], 1e-5) << i;
    EXPECT_NE(spSkeletonData_findSkin(data, "blue"), nullptr);
    EXPECT_EQ(spSkeletonData_findSkin(data, "red"), nullptr);

    spEventData* step = spSkeletonData_findEvent(data, "step");
    ASSERT_NE(step, nullptr);
    // The walk animation gives its own key the value 9; the event's default must stay 3.
    EXPECT_EQ(step->intValue, 3);
    EXPECT_STREQ(step->stringValue, "left");
    spAnimation* walk = spSkeletonData_findAnimation(data, "walk");
    ASSERT_NE(walk, nullptr);
    // The duration is the time of the last key, the rotation at 2, not the event at 0.5. The two
    // timelines are that rotation and the events.
    EXPECT_FLOAT_EQ(walk->duration, 2);
    EXPECT_EQ(walk->timelinesCount, 2);
    EXPECT_EQ(spSkeletonData_findAnimation(data, "run"), nullptr);
    spSkeletonData_dispose(data);
}

TEST_F(SkeletonJsonTest, ScaleMultipliesPositionsLengthsAndSizesOnly) {
    spSkeletonData* data = read(kFullSkeleton, 0.5f);
    ASSERT_NE(data, nullptr);
    EXPECT_FLOAT_EQ(data->bones[0]->x, 4);
    EXPECT_FLOAT_EQ(data->bones[0]->y, 2);
    EXPECT_FLOAT_EQ(data->bones[0]->length, 1.5f);
    // Angles and scale factors are ratios or degrees, not distances, so they stay as written while
    // x goes from 8 to 4.
    EXPECT_FLOAT_EQ(data->bones[0]->rotation, 90);
    EXPECT_FLOAT_EQ(data->bones[1]->scaleX, 2);
    auto* body = reinterpret_cast<spRegionAttachment*>(spSkin_getAttachment(data->defaultSkin, 0, "body"));
    EXPECT_FLOAT_EQ(body->width, 4);
    EXPECT_FLOAT_EQ(body->x, 0.5f);
    spSkeletonData_dispose(data);
}

// Meshes and constraints are read past with one log line for the skeleton; the rest draws.
TEST_F(SkeletonJsonTest, PartsThisRuntimeDoesNotDrawAreSkippedWithOneLine) {
    const std::string text = spineSkeleton(
        {spineBone("root", "")}, {spineSlot("body", "root", "body")},
        "{\"default\":{\"body\":{\"body\":{\"name\":\"red\"},\"m\":{\"type\":\"mesh\",\"vertices\":[1,2]},"
        "\"b\":{\"type\":\"boundingbox\"}}}}",
        ",\"ik\":[{\"name\":\"k\",\"bones\":[\"root\"]}],\"animations\":{\"a\":{\"ffd\":{},\"bones\":{\"root\":"
        "{\"shear\":[{\"time\":0}]}}}}");
    // The capture has to exist before the read to collect its lines. The skipped parts sit in the
    // skin, at the top level and in the animation, yet one line must name all five.
    SpineLogCapture log;
    spSkeletonData* data = read(text);
    ASSERT_NE(data, nullptr) << log.all();
    EXPECT_EQ(data->defaultSkin->entriesCount, 1);
    ASSERT_EQ(SpineLogCapture::lines().size(), 1u) << log.all();
    for (const char* part : {"mesh", "boundingbox", "ik", "ffd", "shear"}) EXPECT_TRUE(log.saw(part)) << part;
    spSkeletonData_dispose(data);
}

// A region packed without its blank border keeps its place within the original size.
TEST_F(SkeletonJsonTest, AStrippedRegionKeepsItsPlaceInTheOriginalSize) {
    // Written by hand because spineRegion makes the original size equal to the packed size, with
    // no offset.
    const std::string text = spinePageHeader("page.png") +
                             "trim\n  rotate: false\n  xy: 0, 0\n  size: 4, 2\n  orig: 8, 8\n  offset: 1, 3\n  index: -1\n";
    spAtlas* trimmed = spAtlas_create(text.c_str(), static_cast<int>(text.size()), dir.path().c_str());
    ASSERT_NE(trimmed, nullptr);
    spSkeletonJson* json = spSkeletonJson_create(trimmed);
    // The attachment has no name field, so its key "trim" also serves as the region name. The
    // temporary string lives until the call returns.
    spSkeletonData* data = spSkeletonJson_readSkeletonData(
        json, spineSkeleton({spineBone("root", "")}, {spineSlot("s", "root", "trim")},
                            "{\"default\":{\"s\":{\"trim\":{\"width\":16,\"height\":16}}}}")
                  .c_str());
    spSkeletonJson_dispose(json);
    ASSERT_NE(data, nullptr);
    auto* attachment = reinterpret_cast<spRegionAttachment*>(spSkin_getAttachment(data->defaultSkin, 0, "trim"));
    ASSERT_NE(attachment, nullptr);
    // Twice the original size: left -8 + 1 x 2, bottom -8 + 3 x 2, 4 x 2 pixels wide and high.
    const float offsets[8] = {-6, -2, -6, 2, 2, 2, 2, -2};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(attachment->offset[i], offsets[i], 1e-5) << i;
    // The data goes before the atlas, as its attachment points at a region there.
    spSkeletonData_dispose(data);
    spAtlas_dispose(trimmed);
}

TEST_F(SkeletonJsonTest, TheLaterSkinListFormReadsToo) {
    // Skins come as a list of named objects here, and the region is given by path. The atlas has
    // no region called "body", so the attachment is found only if path is used.
    const std::string text =
        spineSkeleton({spineBone("root", "")}, {spineSlot("body", "root", "body")},
                      "[{\"name\":\"default\",\"attachments\":{\"body\":{\"body\":{\"path\":\"red\"}}}}]");
    spSkeletonData* data = read(text);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(spSkin_getAttachment(data->defaultSkin, 0, "body"), nullptr);
    spSkeletonData_dispose(data);
}

TEST_F(SkeletonJsonTest, DamagedSkeletonsAreRefusedWithALogLine) {
    const std::string root = spineBone("root", "");
    const std::string slot = spineSlot("body", "root", "");
    // Wraps one animation in an otherwise valid skeleton with a bone, a slot and an event, so a
    // refusal comes from the animation alone.
    auto anim = [&](const std::string& body) {
        return spineSkeleton({root}, {slot}, "{}", ",\"events\":{\"e\":{}},\"animations\":{\"a\":" + body + "}");
    };
    // Each text has one kind of damage. 1e400 is beyond even a double, while 1e30 fits a float and
    // is refused only by a range limit. A parent must be listed before its child, which also rules
    // out a bone as its own parent. The last text is one closing bracket short, so it is refused
    // for that and not for its depth.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"truncated", kFullSkeleton.substr(0, kFullSkeleton.size() / 2)},
        {"not an object", "[1,2]"},
        {"string for a number", spineSkeleton({spineBone("root", "", ",\"x\":\"8\"")}, {})},
        {"NaN", spineSkeleton({spineBone("root", "", ",\"x\":NaN")}, {})},
        {"huge number", spineSkeleton({spineBone("root", "", ",\"x\":1e400")}, {})},
        {"far number", spineSkeleton({spineBone("root", "", ",\"y\":1e30")}, {})},
        {"negative length", spineSkeleton({spineBone("root", "", ",\"length\":-1")}, {})},
        {"bones not a list", "{\"bones\":{}}"},
        {"bone without name", "{\"bones\":[{}]}"},
        {"missing parent", spineSkeleton({root, spineBone("arm", "leg")}, {})},
        {"own parent", spineSkeleton({spineBone("root", "root")}, {})},
        {"parent after child", spineSkeleton({spineBone("arm", "root"), root}, {})},
        {"bone named twice", spineSkeleton({root, root}, {})},
        {"slot with missing bone", spineSkeleton({root}, {spineSlot("body", "leg", "")})},
        {"bad colour", spineSkeleton({root}, {spineSlot("body", "root", "", ",\"color\":\"zz0000ff\"")})},
        {"skin with missing slot", spineSkeleton({root}, {slot}, "{\"default\":{\"leg\":{\"a\":{\"name\":\"red\"}}}}")},
        {"skin with missing region", spineSkeleton({root}, {slot}, "{\"default\":{\"body\":{\"a\":{\"name\":\"x\"}}}}")},
        {"negative size", spineSkeleton({root}, {slot}, "{\"default\":{\"body\":{\"red\":{\"width\":-4}}}}")},
        {"keys out of time order",
         anim("{\"bones\":{\"root\":{\"rotate\":[{\"time\":1,\"angle\":0},{\"time\":0.5,\"angle\":9}]}}}")},
        {"negative time", anim("{\"bones\":{\"root\":{\"translate\":[{\"time\":-1}]}}}")},
        {"animated missing bone", anim("{\"bones\":{\"leg\":{\"rotate\":[]}}}")},
        {"animated missing slot", anim("{\"slots\":{\"leg\":{\"color\":[]}}}")},
        {"keys not a list", anim("{\"bones\":{\"root\":{\"rotate\":{}}}}")},
        {"missing event", anim("{\"events\":[{\"time\":0,\"name\":\"f\"}]}")},
        {"short curve", anim("{\"bones\":{\"root\":{\"rotate\":[{\"time\":0,\"curve\":[0,1]}]}}}")},
        {"draw order slot missing", anim("{\"drawOrder\":[{\"time\":0,\"offsets\":[{\"slot\":\"x\",\"offset\":1}]}]}")},
        {"draw order out of range", anim("{\"drawOrder\":[{\"time\":0,\"offsets\":[{\"slot\":\"body\",\"offset\":5}]}]}")},
        {"nested 10000 deep", std::string(10000, '[') + std::string(10000, ']')},
        {"nested 10000 deep inside", "{\"x\":" + std::string(10000, '[') + std::string(9999, ']') + "}"},
    };
    for (const auto& c : cases) {
        // A fresh capture clears the lines, so a message from an earlier case cannot satisfy this
        // one.
        SpineLogCapture log;
        spSkeletonData* data = read(c.text);
        EXPECT_EQ(data, nullptr) << c.what;
        EXPECT_TRUE(log.saw("Spine:")) << c.what;
        // Null in each case that passes; it frees the data only if a damaged text was accepted.
        spSkeletonData_dispose(data);
    }
}

TEST_F(SkeletonJsonTest, DeepNestingInAnUnknownFieldIsReadPast) {
    // The brackets balance here, so depth alone must not cause a refusal, and skipping must not
    // use up the stack at 10000 levels. The text also has no slots or skins, which a skeleton may
    // leave out.
    const std::string text = "{\"x\":" + std::string(10000, '[') + std::string(10000, ']') + ",\"bones\":[" +
                             spineBone("root", "") + "]}";
    spSkeletonData* data = read(text);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->bonesCount, 1);
    spSkeletonData_dispose(data);
}

}  // namespace
}  // namespace stage::test

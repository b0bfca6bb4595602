// The node file fuzz targets' seeds: made here with STAGE_WRITE_FUZZ_SEEDS set, and checked
// here: every seed reads and plays without harm, and "good-" seeds give timelines (and,
// for whole files, a tree).
#include <cstdlib>
#include <filesystem>
#include <string>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "NodeFileSupport.h"
#include "support/TestPaths.h"

namespace stage::test {
namespace {

using namespace editor::timeline;

// The result ends in a slash because callers append file names directly.
std::string timelineSeedFolder(const std::string& target) {
    return std::string(fixturesDir()) + "/../../fuzz/corpus/" + target + "/";
}

// The "action" member of a written node file, as its own JSON text.
std::string actionSection(const std::string& file) {
    rapidjson::Document document;
    document.Parse(file.c_str());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // The text must parse to an object with an "action" member: rapidjson asserts on a missing
    // member and does not return null.
    document["action"].Accept(writer);
    return buffer.GetString();
}

// Returns void because the ASSERT macros need it; a failed one leaves this function but not the
// test that called it. Seeds already in the folders are not deleted, so one that was renamed stays
// and is still checked.
void writeTimelineSeeds() {
    const std::string actions = timelineSeedFolder("timeline_json");
    const std::string nodes = timelineSeedFolder("node_json");
    std::filesystem::create_directories(actions);
    std::filesystem::create_directories(nodes);
    const std::string every = EveryKindFile().file();
    const std::string moving = MovingTree(30).file();
    // make_pair turns the literals into const char*, which gives both pairs the same type despite
    // their different lengths and lets the `+ 5` below work as pointer arithmetic.
    for (const auto& seed : {std::make_pair("good-every-kind", every), std::make_pair("good-moving", moving)}) {
        const std::string action = actionSection(seed.second);
        ASSERT_TRUE(writeFile(actions + seed.first, action));
        // Skipping five characters drops "good-", so "good-moving" becomes
        // "bad-moving-cut-in-half". Half of the text is no longer valid JSON.
        ASSERT_TRUE(writeFile(actions + "bad-" + std::string(seed.first + 5) + "-cut-in-half",
                              action.substr(0, action.size() / 2)));
        ASSERT_TRUE(writeFile(nodes + seed.first, seed.second));
        ASSERT_TRUE(writeFile(nodes + "bad-" + std::string(seed.first + 5) + "-cut-in-half",
                              seed.second.substr(0, seed.second.size() / 2)));
    }
    // These are bare action sections. They cover members of the wrong type, keyframes unsorted and
    // repeated (30, 2, 30, 11), indexes at the 32-bit limits, and negative durations, speeds and
    // indexes.
    const std::pair<const char*, std::string> badActions[] = {
        {"bad-wrong-types", "{\"duration\":\"long\",\"speed\":[2],\"timelines\":[7,{\"frameType\":3},"
                            "{\"frameType\":\"PositionFrame\",\"actionTag\":\"1\",\"frames\":[null,[],{\"x\":{}}]}]}"},
        {"bad-out-of-order", "{\"duration\":40,\"timelines\":[{\"frameType\":\"RotationFrame\",\"actionTag\":3,"
                             "\"frames\":[{\"frameIndex\":30,\"rotation\":5,\"tween\":true},{\"frameIndex\":2},"
                             "{\"frameIndex\":30},{\"frameIndex\":11,\"tween\":true}]}]}"},
        {"bad-huge-indexes", "{\"duration\":2147483647,\"speed\":1e30,\"timelines\":[{\"frameType\":\"ColorFrame\","
                             "\"actionTag\":1,\"frames\":[{\"frameIndex\":4294967295,\"alpha\":999,\"tween\":true},"
                             "{\"frameIndex\":-1,\"red\":-5},{\"frameIndex\":2147483647}]}]}"},
        {"bad-negative", "{\"duration\":-60,\"speed\":-2,\"timelines\":[{\"frameType\":\"EventFrame\",\"actionTag\":0,"
                         "\"frames\":[{\"frameIndex\":-3,\"value\":\"e\"},{\"frameIndex\":0,\"value\":\"f\"}]}]}"},
    };
    for (const auto& seed : badActions) ASSERT_TRUE(writeFile(actions + seed.first, seed.second));

    std::string deep = nodeObject("Node", "");
    // Each round wraps the tree in one more parent, which ends at 301 nested nodes.
    for (int i = 0; i < 300; ++i) deep = nodeObject("Node", "", deep);
    // The name prefix decides how a seed is judged, not this array: "good-widgets" must give a
    // tree and timelines like the other good seeds.
    const std::pair<const char*, std::string> badNodes[] = {
        {"good-widgets", nodeFile(nodeObject("Node", "\"visible\":true",
                                             nodeObject("Button", "\"classname\":\"Button\",\"actionTag\":1") + "," +
                                                 nodeObject("Text", "\"classname\":\"Text\",\"text\":\"hi\"")),
                                  actionSection(moving))},
        {"bad-self-sub-graph", nodeFile(nodeObject("SubGraph", "\"fileName\":\"fuzz.json\"",
                                                   nodeObject("SubGraph", "\"fileName\":\"missing.json\"")))},
        {"bad-deep-nesting", nodeFile(deep)},
        {"bad-unpaired-sheets", nodeFile(nodeObject("Sprite", "\"fileName\":\"a.png\""), "",
                                         "\"textures\":[\"a.plist\",\"b.plist\"],\"texturesPng\":[]")},
        {"bad-no-class", nodeFile("{\"options\":{},\"children\":[" + nodeObject("Node", "") + "]}")},
        {"bad-wrong-types", "{\"nodeTree\":{\"classname\":\"Node\",\"options\":[1],\"children\":{\"a\":1}},"
                            "\"textures\":\"x\",\"action\":[]}"},
    };
    for (const auto& seed : badNodes) ASSERT_TRUE(writeFile(nodes + seed.first, seed.second));
}

using TimelineFuzzSeedsTest = TimelineTest;

TEST_F(TimelineFuzzSeedsTest, SeedsReadAsTheyClaim) {
    // Writing comes first, so the same run also checks the new seeds.
    if (std::getenv("STAGE_WRITE_FUZZ_SEEDS") != nullptr) writeTimelineSeeds();
    for (const char* target : {"timeline_json", "node_json"}) {
        SCOPED_TRACE(target);
        const bool whole = std::string(target) == "node_json";
        int good = 0, bad = 0;
        for (const auto& entry : std::filesystem::directory_iterator(timelineSeedFolder(target))) {
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(name);
            const std::string bytes = readFile(entry.path().string());
            Node* root = whole ? NodeReader::getInstance()->loadNodeWithContent(bytes) : nullptr;
            // The loader expects a whole node file, so a bare action section is wrapped in an
            // object first.
            ActionTimeline* action = ActionTimelineCache::getInstance()->loadAnimationActionWithContent(
                name, whole ? bytes : "{\"action\":" + bytes + "}");
            // Bad seeds must pass this too: unreadable content still has to give an action, not
            // null.
            ASSERT_NE(action, nullptr);
            ActionTimeline* copy = action->clone();
            // Bare sections, and files that gave no tree, play on a MovingTree. The temporary
            // struct is gone after this statement, but the pool still holds its nodes. Its tags
            // are 1 and 2, so timelines with other tags find no node there.
            copy->startWithTarget(root != nullptr ? root : MovingTree().root);
            copy->gotoFrameAndPlay(0);
            for (int i = 0; i < 100; ++i) copy->step(1.0f / 60);
            // rfind with position 0 can match at the start alone, which makes this a prefix test.
            if (name.rfind("good-", 0) == 0) {
                EXPECT_FALSE(action->getTimelines().empty());
                if (whole) EXPECT_NE(root, nullptr);
                ++good;
            } else {
                ++bad;
            }
            // Actions are cached by name and both folders share names such as "good-moving", so
            // without the purge the second folder could get the first one's action.
            ActionTimelineCache::getInstance()->purge();
        }
        // The writer makes 2 good and 6 bad action seeds, and 3 good and 7 bad node seeds. The
        // minimums leave room for change but fail on an empty folder, where the loop would check
        // nothing.
        EXPECT_GE(good, 2);
        EXPECT_GE(bad, 5);
    }
}

}  // namespace
}  // namespace stage::test

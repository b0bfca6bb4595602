/*
 * Checks animations, their frames and the shared animation cache, both when built in code and when
 * loaded from dictionaries. The fixture registers three sprite frames by name; dictionaries refer
 * to those names, and the tests compare the loaded frames by pointer with the fixture's own. Both
 * caches are process-wide instances, so teardown destroys them to keep one test's entries out of
 * the next. The last test runs a table of malformed dictionaries, with a new animation cache for
 * each row.
 */
#include "stage/actions/Animation.h"
#include "stage/actions/AnimationCache.h"
#include "stage/actions/AnimationFrame.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"

#include <gtest/gtest.h>

#include <string>

namespace stage {
namespace {

// Only "a", "b" and "c" are registered, so a name such as "missing" stands for a frame the loader
// cannot find.
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a", "b", "c"}) {
            // No texture is needed, because the tests compare frame pointers and names and draw
            // nothing. The same pointer goes into the map and the cache, which is what makes the
            // identity checks possible.
            frames[name] = SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1, 1));
            SpriteFrameCache::getInstance()->addSpriteFrame(frames[name], name);
        }
    }
    void TearDown() override {
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        // The pool is emptied last, after both caches have let go of their entries, so pooled
        // objects do not linger into the next test.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Plain pointers that hold no reference of their own, so they must not be used once TearDown
    // has run.
    std::map<std::string, SpriteFrame*> frames;
};

// Wraps the names in Values, keeping their order, which is the shape a format 1 "frames" list has.
ValueVector strings(std::initializer_list<const char*> items) {
    ValueVector v;
    for (const char* s : items) v.emplace_back(s);
    return v;
}

TEST_F(AnimationTest, DataClassesAndTheirCopies) {
    Animation* empty = Animation::create();
    EXPECT_EQ(empty->getLoops(), 1u);
    EXPECT_FLOAT_EQ(empty->getDelayPerUnit(), 0);

    Vector<SpriteFrame*> list;
    list.pushBack(frames["a"]);
    list.pushBack(frames["b"]);
    Animation* simple = Animation::createWithSpriteFrames(list);
    // A list of sprite frames alone gives a delay of 0 and one loop. Each sprite frame counts as
    // one delay unit, so two frames total 2.
    EXPECT_FLOAT_EQ(simple->getDelayPerUnit(), 0);
    EXPECT_EQ(simple->getLoops(), 1u);
    EXPECT_FLOAT_EQ(simple->getTotalDelayUnits(), 2);
    ASSERT_EQ(simple->getFrames().size(), 2);
    EXPECT_EQ(simple->getFrames().at(1)->getSpriteFrame(), frames["b"]);

    ValueMap info;
    info["step"] = Value(3);
    Vector<AnimationFrame*> pages;
    pages.pushBack(AnimationFrame::create(frames["a"], 1, ValueMap()));
    pages.pushBack(AnimationFrame::create(frames["b"], 2, info));
    pages.pushBack(AnimationFrame::create(frames["c"], 1, ValueMap()));
    Animation* walk = Animation::create(pages, 0.1f, 2);
    // The units add up to 1 + 2 + 1 = 4, and 4 × 0.1 s per unit gives 0.4 s. The loop count of 2
    // does not enter the duration.
    EXPECT_FLOAT_EQ(walk->getDuration(), 0.4f);
    walk->setRestoreOriginalFrame(true);

    // The animation's copy shares the pages; a page's copy does not.
    Animation* copy = walk->clone();
    EXPECT_EQ(copy->getFrames().at(1), walk->getFrames().at(1));
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_EQ(copy->getLoops(), 2u);
    // Writing through the copy shows up in the original, since both lists hold the same page
    // object.
    copy->getFrames().at(1)->setDelayUnits(5);
    EXPECT_FLOAT_EQ(walk->getFrames().at(1)->getDelayUnits(), 5);
    AnimationFrame* page = walk->getFrames().at(1)->clone();
    // The page's clone has a sprite frame of its own, so the pointer differs from the registered
    // one, while the user info arrives with equal content.
    EXPECT_NE(page->getSpriteFrame(), frames["b"]);
    EXPECT_EQ(page->getUserInfo().at("step").asInt(), 3);
    // A page without a sprite frame can be cloned too, and the clone has none either.
    EXPECT_EQ(AnimationFrame::create(nullptr, 1, ValueMap())->clone()->getSpriteFrame(), nullptr);

    // New frames keep the old total.
    walk->setFrames(Vector<AnimationFrame*>());
    // The stored total is still the 4 units from creation, although one page was set to 5 units
    // and the list is now empty. Code that swaps frames cannot expect the duration to follow.
    EXPECT_FLOAT_EQ(walk->getDuration(), 0.4f);
}

TEST_F(AnimationTest, CacheStoresReplacesAndRemoves) {
    AnimationCache* cache = AnimationCache::getInstance();
    EXPECT_EQ(cache, AnimationCache::getInstance());
    Animation* first = Animation::create();
    cache->addAnimation(first, "x");
    // Storing an animation over itself must leave it in place.
    cache->addAnimation(first, "x");
    EXPECT_EQ(cache->getAnimation("x"), first);
    Animation* second = Animation::create();
    cache->addAnimation(second, "x");
    EXPECT_EQ(cache->getAnimation("x"), second);
    // A null animation is ignored rather than treated as a removal, so the earlier entry stays.
    cache->addAnimation(nullptr, "x");
    EXPECT_EQ(cache->getAnimation("x"), second);
    cache->removeAnimation("");
    cache->removeAnimation("x");
    EXPECT_EQ(cache->getAnimation("x"), nullptr);
}

TEST_F(AnimationTest, BothDictionaryFormats) {
    ValueMap v1;
    // The unknown name is skipped and the rest close up: three names give two frames, with "c" at
    // index 1.
    v1["frames"] = Value(strings({"a", "missing", "c"}));
    v1["delay"] = Value(0.2f);
    ValueMap v1Empty;
    v1Empty["frames"] = Value(strings({"missing"}));
    ValueMap animations1;
    animations1["one"] = Value(v1);
    animations1["none"] = Value(v1Empty);
    // With no "properties" entry at all, the dictionary is read as format 1.
    ValueMap format1;
    format1["animations"] = Value(animations1);

    AnimationCache* cache = AnimationCache::getInstance();
    cache->addAnimationsWithDictionary(format1, "anims.plist");
    Animation* one = cache->getAnimation("one");
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->getFrames().size(), 2);
    EXPECT_EQ(one->getFrames().at(1)->getSpriteFrame(), frames["c"]);
    EXPECT_FLOAT_EQ(one->getDelayPerUnit(), 0.2f);
    EXPECT_EQ(cache->getAnimation("none"), nullptr);  // format 1 drops animations without frames

    ValueMap note;
    note["sound"] = Value("step");
    ValueMap entryA;
    // Format 2 describes a frame as a dictionary with its own delay units, and its "notification"
    // becomes the frame's user info.
    entryA["spriteframe"] = Value("a");
    entryA["delayUnits"] = Value(2);
    entryA["notification"] = Value(note);
    ValueMap entryMissing;
    entryMissing["spriteframe"] = Value("missing");
    ValueVector entries;
    entries.emplace_back(entryA);
    entries.emplace_back(entryMissing);
    ValueMap v2;
    v2["frames"] = Value(entries);
    // The delay is given as text on purpose: "0.5" has to come out as the number 0.5.
    v2["delayPerUnit"] = Value("0.5");
    v2["restoreOriginalFrame"] = Value(true);
    ValueVector onlyMissing;
    onlyMissing.emplace_back(entryMissing);
    ValueMap v2Empty;
    v2Empty["frames"] = Value(onlyMissing);
    v2Empty["loops"] = Value(3);
    ValueMap animations2;
    animations2["two"] = Value(v2);
    animations2["hollow"] = Value(v2Empty);
    ValueMap properties;
    properties["format"] = Value(2);
    ValueMap format2;
    format2["animations"] = Value(animations2);
    format2["properties"] = Value(properties);

    // The same cache is used again, so the names here differ from those of the format 1 part.
    cache->addAnimationsWithDictionary(format2, "anims.plist");
    Animation* two = cache->getAnimation("two");
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->getFrames().size(), 1);
    EXPECT_FLOAT_EQ(two->getFrames().at(0)->getDelayUnits(), 2);
    EXPECT_EQ(two->getFrames().at(0)->getUserInfo().at("sound").asString(), "step");
    EXPECT_FLOAT_EQ(two->getDelayPerUnit(), 0.5f);
    // No "loops" key was given, and the count falls back to 1.
    EXPECT_EQ(two->getLoops(), 1u);
    EXPECT_TRUE(two->getRestoreOriginalFrame());
    Animation* hollow = cache->getAnimation("hollow");  // format 2 keeps it, without frames
    ASSERT_NE(hollow, nullptr);
    EXPECT_EQ(hollow->getFrames().size(), 0);
    EXPECT_EQ(hollow->getLoops(), 3u);

    // Another format number, or no animations at all: nothing is added.
    properties["format"] = Value(3);
    format2["properties"] = Value(properties);
    animations2.clear();
    // A new name is needed, because "two" is still cached from the load above and would be found
    // even if this one added nothing.
    animations2["three"] = Value(v2);
    format2["animations"] = Value(animations2);
    cache->addAnimationsWithDictionary(format2, "anims.plist");
    cache->addAnimationsWithDictionary(ValueMap(), "anims.plist");
    cache->addAnimationsWithFile("no_such_file.plist");
    EXPECT_EQ(cache->getAnimation("three"), nullptr);
}

}  // namespace
}  // namespace stage

namespace stage {
namespace {

// Property lists come from files: keys may be missing and values of any kind. The
// loader adds what it can and skips the rest.
TEST_F(AnimationTest, BadDictionariesAddWhatTheyCan) {
    // Returns a Value instead of a ValueMap, so that calls can be nested to write a whole property
    // list in one expression. A repeated key would keep its last value.
    auto map = [](std::initializer_list<std::pair<const char*, Value>> entries) {
        ValueMap m;
        for (const auto& [key, value] : entries) m[key] = value;
        return Value(m);
    };
    auto list = [](std::initializer_list<Value> items) { return Value(ValueVector(items)); };
    // A valid entry with two frames. Rows that expect "x" to be stored with 2 show that bad
    // neighbours do not spoil it.
    const Value goodV1 = map({{"frames", list({Value("a"), Value("b")})}, {"delay", Value(0.5f)}});

    // One malformed dictionary and what must survive it. A checked name that is not listed in
    // "stored" has to be missing from the cache.
    struct Case {
        const char* what;
        Value dictionary;
        std::map<std::string, int> stored;  // name -> frame count
    };
    // In "no delay" just "c" names a frame, so one of three entries is left. In "odd frames" the
    // bare text and the entry whose name is a list are skipped, while the one with unreadable
    // delay units is kept, again leaving one.
    const Case cases[] = {
        {"no animations", map({{"properties", map({{"format", Value(1)}})}}), {}},
        {"animations not a dictionary", map({{"animations", Value("walk")}}), {}},
        {"properties not a dictionary", map({{"animations", map({{"x", goodV1}})}, {"properties", Value(3)}}), {}},
        {"no format", map({{"animations", map({{"x", goodV1}})}, {"properties", map({})}}), {}},
        {"unknown format", map({{"animations", map({{"x", goodV1}})}, {"properties", map({{"format", Value(9)}})}}),
         {}},
        {"format as text",
         map({{"animations", map({{"x", goodV1}})}, {"properties", map({{"format", Value("1")}})}}),
         {{"x", 2}}},
        {"sheets of the wrong kind",
         map({{"animations", map({{"x", goodV1}})},
              {"properties", map({{"format", Value(1)}, {"spritesheets", list({map({}), Value(7)})}})}}),
         {{"x", 2}}},
        {"sheets not a list",
         map({{"animations", map({{"x", goodV1}})},
              {"properties", map({{"format", Value(1)}, {"spritesheets", Value("sheet.plist")}})}}),
         {{"x", 2}}},
        {"format 1 entries of the wrong kind",
         map({{"animations",
               map({{"x", goodV1},
                    {"text", Value("not an animation")},
                    {"no frames", map({{"delay", Value(1)}})},
                    {"frames a dictionary", map({{"frames", map({{"a", Value("a")}})}})},
                    {"no delay", map({{"frames", list({Value("c"), map({}), Value(4)})}})}})}}),
         {{"x", 2}, {"no delay", 1}}},
        {"format 2 entries of the wrong kind",
         map({{"animations",
               map({{"text", Value(12)},
                    {"no frames", map({{"loops", Value(2)}})},
                    {"odd frames",
                     map({{"frames", list({Value("a"), map({{"spriteframe", Value("a")}, {"delayUnits", Value("x")}}),
                                           map({{"spriteframe", list({})}})})},
                          {"loops", Value("3")},
                          {"delayPerUnit", map({})}})}})},
              {"properties", map({{"format", Value(2)}})}}),
         {{"odd frames", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a new cache, an "x" stored by one row would still be found in the next.
        AnimationCache::destroyInstance();
        AnimationCache* cache = AnimationCache::getInstance();
        cache->addAnimationsWithDictionary(c.dictionary.asValueMap(), "anim/bad.plist");
        // A name used in a new row must be added here too, or nothing checks whether it was
        // stored.
        for (const char* name : {"x", "text", "no frames", "frames a dictionary", "no delay", "odd frames"}) {
            Animation* animation = cache->getAnimation(name);
            auto expected = c.stored.find(name);
            if (expected == c.stored.end()) {
                EXPECT_EQ(animation, nullptr) << name;
                continue;
            }
            ASSERT_NE(animation, nullptr) << name;
            EXPECT_EQ(animation->getFrames().size(), expected->second) << name;
        }
    }
    // This reads what the last row left in the cache, so "format 2 entries of the wrong kind" has
    // to stay last. There the text "3" was read as 3 loops, and the dictionary and the "x" both
    // became 0.
    Animation* odd = AnimationCache::getInstance()->getAnimation("odd frames");
    EXPECT_EQ(odd->getLoops(), 3u);
    EXPECT_EQ(odd->getDelayPerUnit(), 0);
    EXPECT_EQ(odd->getFrames().at(0)->getDelayUnits(), 0);
}

}  // namespace
}  // namespace stage

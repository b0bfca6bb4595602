/*
 * Checks the C-style stArray and stCArray functions and the __Array class by comparing contents,
 * capacity and reference counts after each change. Items write their names into a vector when they
 * are destroyed, which tells a dropped reference from a destroyed object. Arrays from create() are
 * autoreleased and last until the current pool is cleared, while those from stArrayNew and
 * stCArrayNew are freed by the test. The last test redirects log lines to show that calls with
 * broken preconditions are refused and leave the containers unchanged.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/__Array.h"
#include "stage/foundation/__Dictionary.h"
#include "stage/foundation/__String.h"
#include "stage/foundation/stArray.h"
#include "NamedItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace stage {
namespace {

using test::Item;

class LegacyArrayTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so items let go by autoreleased arrays can
    // still write into destroyed.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    // An object whose only reference the test holds; the test releases it.
    Item* make(const std::string& name) {
        // A new Item starts with one reference, held through items, so each count checked below is
        // one more than the references held by containers.
        items.push_back(new Item(name, &destroyed));
        return items.back();
    }
    void releaseAll() {
        // Gives up the test's own references only; an item still in a container lives on until
        // that container lets it go.
        for (Item* item : items) item->release();
        items.clear();
    }
    // Joins the names in index order, so an array of a, b, c reads "abc". The cast needs every
    // element to be an Item.
    static std::string names(const __Array* array) {
        std::string out;
        for (int64_t i = 0; i < array->count(); ++i) out += static_cast<Item*>(array->getObjectAtIndex(i))->name;
        return out;
    }

    std::vector<Item*> items;
    std::vector<std::string> destroyed;
};

TEST_F(LegacyArrayTest, CapacityGrowsByDoublingAndShrinks) {
    stArray* arr = stArrayNew(0);
    // A requested capacity of 0 becomes 7, while shrinking an empty array stops at 1.
    EXPECT_EQ(arr->capacity, 7);
    EXPECT_EQ(arr->count, 0);
    stArrayShrink(arr);
    EXPECT_EQ(arr->capacity, 1);
    stArrayShrink(arr);
    EXPECT_EQ(arr->capacity, 1);
    stArrayFree(arr);
    // Freeing also nulls the caller's pointer, which is why the second call gets null.
    EXPECT_EQ(arr, nullptr);
    stArrayFree(arr);  // null is left alone

    arr = stArrayNew(7);
    Item* a = make("a");
    for (int i = 0; i < 3; ++i) stArrayAppendObject(arr, a);
    // 3 elements plus 20 extra need 23 slots, and doubling from 7 goes 14, then 28.
    stArrayEnsureExtraCapacity(arr, 20);
    EXPECT_EQ(arr->capacity, 28);
    // One object may fill several slots, each with its own reference: the test's 1 plus 3.
    EXPECT_EQ(a->getReferenceCount(), 4u);
    stArrayFree(arr);
    EXPECT_EQ(a->getReferenceCount(), 1u);

    __Array* array = __Array::createWithCapacity(0);
    EXPECT_EQ(array->capacity(), 7);
    for (int i = 0; i < 7; ++i) array->addObject(a);
    EXPECT_EQ(array->capacity(), 7);
    // Seven elements exactly fill the array, and the eighth doubles it from 7 to 14.
    array->addObject(a);
    EXPECT_EQ(array->capacity(), 14);
    array->removeAllObjects();
    EXPECT_EQ(array->capacity(), 14);
    array->addObject(a);
    // Emptying the array kept its 14 slots; this call cuts them down to the one element held.
    array->reduceMemoryFootprint();
    EXPECT_EQ(array->capacity(), 1);
    releaseAll();
}

TEST_F(LegacyArrayTest, CArrayKeepsOneSlotFree) {
    stCArray* arr = stCArrayNew(4);
    // The array stores bare addresses, so plain ints on the stack serve as values and no reference
    // counting is involved.
    int values[4] = {};
    stCArrayInsertValueAtIndex(arr, &values[0], 0);
    stCArrayInsertValueAtIndex(arr, &values[1], 1);
    // Inserting at 0 shifts the others up, giving the addresses of values 2, 0, 1.
    stCArrayInsertValueAtIndex(arr, &values[2], 0);
    EXPECT_EQ(arr->count, 3);
    EXPECT_EQ(arr->capacity, 4);
    // A fourth value would leave no slot of the 4 free, so the capacity doubles to 8.
    stCArrayInsertValueAtIndex(arr, &values[3], 3);
    EXPECT_EQ(arr->capacity, 8);
    ASSERT_EQ(arr->count, 4);
    EXPECT_EQ(arr->items[0], &values[2]);
    EXPECT_EQ(arr->items[1], &values[0]);
    EXPECT_EQ(arr->items[3], &values[3]);
    stCArrayRemoveValueAtIndex(arr, 0);
    EXPECT_EQ(arr->count, 3);
    EXPECT_EQ(arr->items[0], &values[0]);
    stCArrayRemoveValueAtIndex(arr, 7);  // out of range: ignored
    EXPECT_EQ(arr->count, 3);
    stCArrayFree(arr);
    stCArrayFree(nullptr);
}

TEST_F(LegacyArrayTest, RemovalsAndReferenceCounts) {
    Item* a = make("a");
    Item* b = make("b");
    Item* c = make("c");
    stArray* arr = stArrayNew(2);
    stArrayAppendObjectWithResize(arr, a);
    stArrayAppendObjectWithResize(arr, b);
    // The third append exceeds the capacity of 2, so it needs the form that grows the array.
    stArrayAppendObjectWithResize(arr, c);
    stArrayRemoveObjectAtIndex(arr, 1, false);  // taken out, not released
    // The array's reference stays on b after the removal, beside the test's own, and has to be
    // released by hand.
    EXPECT_EQ(b->getReferenceCount(), 2u);
    b->release();
    stArrayInsertObjectAtIndex(arr, b, 0);
    EXPECT_EQ(stArrayGetIndexOfObject(arr, c), 2);
    EXPECT_EQ(stArrayGetIndexOfObject(arr, make("x")), -1);
    // The last element fills the hole instead of the rest shifting down, so order is not kept.
    stArrayFastRemoveObjectAtIndex(arr, 0);  // [b, a, c] -> [c, a]
    EXPECT_EQ(arr->items[0], c);
    EXPECT_EQ(arr->items[1], a);
    EXPECT_EQ(b->getReferenceCount(), 1u);

    stArray* minus = stArrayNew(2);
    stArrayAppendObject(minus, a);
    stArrayAppendObject(minus, a);
    stArrayAppendObjectWithResize(arr, a);  // [c, a, a]
    // Before this a has 5 references: the test's, two from arr and two from minus. Removing both
    // occurrences from arr leaves 3.
    stArrayRemoveArray(arr, minus);
    EXPECT_EQ(arr->count, 1);
    EXPECT_EQ(a->getReferenceCount(), 3u);  // the test's and minus's two
    stArrayFree(minus);
    stArrayFree(arr);
    EXPECT_EQ(c->getReferenceCount(), 1u);
    releaseAll();
    // The fourth item is "x", created only for the failed lookup.
    EXPECT_EQ(destroyed.size(), 4u);
}

TEST_F(LegacyArrayTest, ArrayOperations) {
    Item* a = make("a");
    Item* b = make("b");
    Item* c = make("c");
    Item* d = make("d");
    Item* e = make("e");
    __Array* array = __Array::create();
    EXPECT_EQ(array->getLastObject(), nullptr);
    EXPECT_EQ(array->getRandomObject(), nullptr);
    for (Item* item : {a, b, c, d, e}) array->addObject(item);
    array->reverseObjects();
    EXPECT_EQ(names(array), "edcba");
    // Both objects are looked up and their places swapped, so e at 0 and a at 4 change over.
    array->exchangeObject(e, a);
    EXPECT_EQ(names(array), "adcbe");
    array->exchangeObject(a, make("x"));  // absent: nothing changes
    EXPECT_EQ(names(array), "adcbe");
    array->exchangeObjectAtIndex(1, 3);
    EXPECT_EQ(names(array), "abcde");
    // The last element e moves into slot 0, and in the next fast removal d takes the place of c.
    array->fastRemoveObjectAtIndex(0);
    EXPECT_EQ(names(array), "ebcd");
    array->fastRemoveObject(c);
    EXPECT_EQ(names(array), "ebd");
    array->insertObject(a, 1);
    EXPECT_EQ(names(array), "eabd");
    array->removeLastObject();
    array->removeObject(e);
    EXPECT_EQ(names(array), "ab");
    EXPECT_EQ(array->getLastObject(), b);
    EXPECT_TRUE(array->containsObject(a));
    EXPECT_FALSE(array->containsObject(e));

    // The replaced object is released even when asked not to.
    array->replaceObjectAtIndex(0, c, false);
    EXPECT_EQ(names(array), "cb");
    EXPECT_EQ(a->getReferenceCount(), 1u);
    array->replaceObjectAtIndex(0, c);  // by itself: count unchanged
    EXPECT_EQ(c->getReferenceCount(), 2u);

    __Array* other = __Array::create();
    other->addObjectsFromArray(array);
    other->addObject(d);
    EXPECT_TRUE(array->isEqualToArray(other));  // other's extra elements are not looked at
    // The comparison covers the receiver's elements, so it is not symmetric: here the third
    // element d has no counterpart in array.
    EXPECT_FALSE(other->isEqualToArray(array));
    EXPECT_TRUE(__Array::create()->isEqualToArray(__Array::create()));
    // other also holds d, which array lacks; that element is passed over.
    array->removeObjectsInArray(other);
    EXPECT_EQ(array->count(), 0);

    // Destroys both arrays and with them their references, leaving the test's single one on each
    // item. Neither array pointer may be used after this.
    PoolManager::getInstance()->getCurrentPool()->clear();
    for (Item* item : {a, b, c, d, e}) EXPECT_EQ(item->getReferenceCount(), 1u) << item->name;
    releaseAll();
}

TEST_F(LegacyArrayTest, RandomObjectOfOneElementIsThatElement) {
    Item* a = make("a");
    __Array* array = __Array::createWithObject(a);
    // Index 0 is the sole valid choice, so repeated draws would expose a range that reaches past
    // the end.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(array->getRandomObject(), a);
    array->addObject(make("b"));
    for (int i = 0; i < 50; ++i) EXPECT_NE(array->getRandomObject(), nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
    releaseAll();
}

TEST_F(LegacyArrayTest, DestructionReleasesLastFirst) {
    {
        __Array* owned = __Array::create();
        // Keeps the array alive when the pool is cleared, so that the release below is what
        // destroys it.
        owned->retain();
        for (const char* name : {"a", "b", "c"}) {
            Item* item = new Item(name, &destroyed);
            owned->addObject(item);
            // Leaves the array as the item's only owner, so destroyed records the order in which
            // the array lets go.
            item->release();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        owned->release();
    }
    EXPECT_EQ(destroyed, (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(LegacyArrayTest, CloneCopiesClonableElementsOnly) {
    __Array* array = __Array::create();
    __String* text = __String::create("hello");
    Item* node = make("node");
    array->addObject(text);
    array->addObject(node);
    __Array* copy = __Array::createWithArray(array);
    ASSERT_EQ(copy->count(), 1);
    // The copy has room for both source elements, though node cannot be cloned and was left out.
    EXPECT_EQ(copy->capacity(), 2);
    auto* copied = dynamic_cast<__String*>(copy->getObjectAtIndex(0));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, text);
    EXPECT_STREQ(copied->getCString(), "hello");
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(copy));
    EXPECT_EQ(__Array::create()->clone()->capacity(), 1);
    PoolManager::getInstance()->getCurrentPool()->clear();
    releaseAll();
}

}  // namespace
}  // namespace stage

namespace stage {
namespace {

// Global because the forwarding lambda captures nothing and could not reach a local.
std::vector<std::string> g_refusals;

// Calls that break the containers' preconditions are refused with a log line and leave
// the container as it was.
TEST(LegacyPreconditionTest, BrokenPreconditionsAreRefusedAndLogged) {
    setLogForwarder([](const char* line) { g_refusals.emplace_back(line); });
    std::vector<std::string> destroyed;
    auto* a = new test::Item("a", &destroyed);
    stArray* arr = stArrayNew(2);
    stArrayAppendObject(arr, a);
    stCArray* carr = stCArrayNew(2);
    __Array* array = __Array::create();
    __Dictionary* dict = __Dictionary::create();
    // The first key fixes the dictionary's key type as string, which is why the integer key in the
    // table is refused.
    dict->setObject(a, "key");

    // Pairs the name expected at the start of the log line with a call that must be refused. arr
    // holds one element, so index 1 is already out of range for removal.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"stArrayAppendObject", [&] { stArrayAppendObject(arr, nullptr); }},
        {"stArrayInsertObjectAtIndex", [&] { stArrayInsertObjectAtIndex(arr, a, 5); }},
        {"stArrayInsertObjectAtIndex", [&] { stArrayInsertObjectAtIndex(arr, nullptr, 0); }},
        {"stArraySwapObjectsAtIndexes", [&] { stArraySwapObjectsAtIndexes(arr, 0, -1); }},
        {"stArrayRemoveObjectAtIndex", [&] { stArrayRemoveObjectAtIndex(arr, 1); }},
        {"stArrayFastRemoveObjectAtIndex", [&] { stArrayFastRemoveObjectAtIndex(arr, 7); }},
        {"stCArrayInsertValueAtIndex", [&] { stCArrayInsertValueAtIndex(carr, nullptr, 1); }},
        {"stCArrayRemoveValueAtIndex", [&] { stCArrayRemoveValueAtIndex(carr, 0); }},
        {"__Array::removeLastObject", [&] { array->removeLastObject(); }},
        {"__Dictionary::setObject", [&] { dict->setObject(a, int64_t{3}); }},
        {"__Dictionary::setObject", [&] { dict->setObject(nullptr, "other"); }},
    };
    for (const auto& [function, call] : calls) {
        g_refusals.clear();
        call();
        ASSERT_EQ(g_refusals.size(), 1u) << function;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(g_refusals[0].rfind(std::string(function) + ": refused", 0), 0u) << g_refusals[0];
    }
    EXPECT_EQ(arr->count, 1);
    EXPECT_EQ(arr->items[0], a);
    EXPECT_EQ(carr->count, 0);
    EXPECT_EQ(dict->count(), 1);
    EXPECT_EQ(a->getReferenceCount(), 3u);  // ours, the stArray's, the dictionary's

    // Without this, log lines from later tests would go on being collected in g_refusals.
    setLogForwarder(nullptr);
    stArrayFree(arr);
    stCArrayFree(carr);
    a->release();
    // Frees the dictionary and with it the last reference to a, while the local destroyed vector
    // that a writes to still exists.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
}  // namespace stage

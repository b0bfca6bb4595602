/*
 * Checks how __Dictionary holds objects under string or integer keys, by way of lookups, reference
 * counts and the order of its elements. The first setObject fixes the key type, and every stored
 * object gets a reference that replacing or removing it gives back. Dictionaries and values from
 * create() belong to the autorelease pool, so a test that watches a dictionary's destruction
 * retains it first.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/__Dictionary.h"
#include "stage/foundation/__Integer.h"
#include "stage/foundation/__String.h"
#include "NamedItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage {
namespace {

using test::Item;

class LegacyDictionaryTest : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    // The caller owns the one reference returned and must release it; the fixture keeps no list of
    // items.
    Item* make(const std::string& name) { return new Item(name, &destroyed); }
    std::vector<std::string> destroyed;
};

TEST_F(LegacyDictionaryTest, SetObjectRetainsAndReplaces) {
    Item* o = make("o");
    Item* p = make("p");
    __Dictionary* dict = __Dictionary::create();
    EXPECT_EQ(dict->objectForKey("k"), nullptr);  // key type unset
    dict->setObject(o, "k");
    // Storing the same object under its own key again must neither add a reference nor lose the
    // one held: 1 for the test and 1 for the dictionary.
    dict->setObject(o, "k");
    EXPECT_EQ(o->getReferenceCount(), 2u);
    EXPECT_EQ(dict->count(), 1);
    dict->setObject(p, "k");
    EXPECT_EQ(o->getReferenceCount(), 1u);
    EXPECT_EQ(p->getReferenceCount(), 2u);
    EXPECT_EQ(dict->objectForKey("k"), p);
    EXPECT_EQ(dict->objectForKey("K"), nullptr);
    EXPECT_EQ(dict->objectForKey("never"), nullptr);
    EXPECT_EQ(dict->getKeyType(), __Dictionary::DictType::kDictStr);

    dict->removeAllObjects();
    EXPECT_EQ(p->getReferenceCount(), 1u);
    EXPECT_EQ(dict->count(), 0);
    // Emptying the dictionary does not reset its key type.
    EXPECT_EQ(dict->getKeyType(), __Dictionary::DictType::kDictStr);
    o->release();
    p->release();
}

TEST_F(LegacyDictionaryTest, IntegerKeysAndInsertionOrder) {
    __Dictionary* dict = __Dictionary::create();
    // Holds the dictionary past the pool clearing below, so that its own release destroys it.
    dict->retain();
    for (int64_t key : {int64_t{30}, int64_t{-2}, int64_t{1} << 40, int64_t{4}}) {
        Item* item = make(std::to_string(key));
        dict->setObject(item, key);
        item->release();
    }
    EXPECT_EQ(dict->getKeyType(), __Dictionary::DictType::kDictInt);
    // 1 << 40 does not fit in 32 bits, so a key cut to that width would not come back intact.
    EXPECT_EQ(static_cast<Item*>(dict->objectForKey(int64_t{1} << 40))->name, "1099511627776");
    EXPECT_EQ(dict->objectForKey(int64_t{5}), nullptr);
    dict->removeObjectForKey(int64_t{-2});
    dict->removeObjectForKey(int64_t{99});  // absent: nothing
    // The dictionary was the item's only owner, so removing the key destroys it.
    EXPECT_EQ(destroyed, std::vector<std::string>{"-2"});

    std::vector<int64_t> keys;
    for (DictElement* e = dict->getFirstElement(); e; e = e->getNext()) keys.push_back(e->getIntKey());
    EXPECT_EQ(keys, (std::vector<int64_t>{30, int64_t{1} << 40, 4}));

    dict->removeObjectForElememt(nullptr);
    // Removes the element with key 30, which moves 1 << 40 to the front.
    dict->removeObjectForElememt(dict->getFirstElement());
    EXPECT_EQ(dict->getFirstElement()->getIntKey(), int64_t{1} << 40);
    destroyed.clear();
    PoolManager::getInstance()->getCurrentPool()->clear();
    dict->release();  // the rest go in insertion order
    EXPECT_EQ(destroyed, (std::vector<std::string>{"1099511627776", "4"}));
}

TEST_F(LegacyDictionaryTest, LongKeysAreFoundByThemselves) {
    const std::string longKey(300, 'x');
    __Dictionary* dict = __Dictionary::create();
    __String* value = __String::create("v");
    dict->setObject(value, longKey + "a");
    dict->setObject(value, longKey + "a");
    EXPECT_EQ(dict->count(), 1);
    EXPECT_EQ(dict->objectForKey(longKey + "a"), value);
    // This 256-character key shares its first 255 characters with the stored 301-character one, so
    // a comparison that cut long keys short could confuse them.
    EXPECT_EQ(dict->objectForKey(longKey.substr(0, 255) + "a"), nullptr);
    dict->removeObjectForKey(longKey + "a");
    EXPECT_EQ(dict->count(), 0);
}

TEST_F(LegacyDictionaryTest, CloneCopiesClonableObjectsUnderTheSameKeys) {
    Item* node = make("node");
    __Dictionary* dict = __Dictionary::create();
    dict->setObject(__String::create("one"), "a");
    dict->setObject(node, "b");
    dict->setObject(__Integer::create(3), "c");
    // Of the three values node alone cannot be cloned, so key b is missing from the copy and the
    // count is 2.
    __Dictionary* copy = dict->clone();
    EXPECT_EQ(copy->count(), 2);
    auto* one = dynamic_cast<__String*>(copy->objectForKey("a"));
    ASSERT_NE(one, nullptr);
    EXPECT_NE(one, dict->objectForKey("a"));
    EXPECT_STREQ(one->getCString(), "one");
    EXPECT_EQ(copy->objectForKey("b"), nullptr);
    EXPECT_EQ(static_cast<__Integer*>(copy->objectForKey("c"))->getValue(), 3);
    EXPECT_EQ(copy->getFirstElement()->getStrKey(), "a");

    __Dictionary* unset = __Dictionary::create();
    // The unchecked setter stores the object without fixing a key type, and clone() needs the type
    // to copy entries.
    unset->setObjectUnSafe(node, "z");  // no key type: clones to nothing
    EXPECT_EQ(unset->clone()->count(), 0);

    __Dictionary* numbered = __Dictionary::create();
    numbered->setObject(__Integer::create(9), int64_t{-7});
    EXPECT_EQ(static_cast<__Integer*>(numbered->clone()->objectForKey(int64_t{-7}))->getValue(), 9);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Clearing the pool destroyed both dictionaries holding node, so only the test's reference
    // remains.
    EXPECT_EQ(node->getReferenceCount(), 1u);
    node->release();
}

}  // namespace
}  // namespace stage

/*
 * Checks that Map keeps one reference on each stored value for as long as the entry exists,
 * through insertion, replacement, erasure, copying, moving and destruction. The tests compare
 * reference counts, where the test's own reference counts as 1, and read the names that items
 * write into destroyed. Keys are never retained, even when they are pointers to counted objects.
 * No test relies on the order in which the map visits its entries.
 */
#include "stage/foundation/Map.h"
#include "NamedItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace stage {
namespace {

using test::Item;

class MapTest : public ::testing::Test {
protected:
    // Returns an item with one reference, which the caller must release.
    Item* make(const std::string& name) { return new Item(name, &destroyed); }
    std::vector<std::string> destroyed;
};

TEST_F(MapTest, InsertAtFindErase) {
    Map<std::string, Item*> m;
    EXPECT_TRUE(m.empty());
    Item* a = make("a");
    m.insert("alpha", a);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(m.size(), 1);
    EXPECT_EQ(m.at("alpha"), a);
    EXPECT_EQ(m.at(std::string("al") + "pha"), a);  // string keys compare by content
    // Looking up a missing key gives null and, as the later checks show, adds no entry.
    EXPECT_EQ(m.at("beta"), nullptr);
    EXPECT_NE(m.find("alpha"), m.end());
    EXPECT_EQ(m.find("beta"), m.end());

    EXPECT_EQ(m.erase("beta"), 0u);
    EXPECT_EQ(m.erase("alpha"), 1u);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_TRUE(m.empty());
    a->release();
}

TEST_F(MapTest, InsertOverAnExistingKeyReplacesTheValue) {
    Map<int, Item*> m;
    Item* a = make("a");
    Item* b = make("b");
    m.insert(1, a);
    a->release();
    m.insert(1, b);
    // The map held the last reference to a, so replacing the value destroys it at once.
    EXPECT_EQ(destroyed, std::vector<std::string>{"a"});
    EXPECT_EQ(m.size(), 1);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    b->release();
}

TEST_F(MapTest, ReinsertingTheStoredValueKeepsItAlive) {
    Map<int, Item*> m;
    Item* a = make("a");
    m.insert(7, a);
    a->release();  // only the map keeps a
    // at() returns a bare pointer and the map has the sole reference, so insert must not release
    // the old value before retaining the new one; otherwise a would be destroyed while being
    // stored again.
    m.insert(7, m.at(7));
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(m.at(7), a);
}

TEST_F(MapTest, SameValueUnderTwoKeysHoldsTwoReferences) {
    Map<std::string, Item*> m;
    Item* a = make("a");
    m.insert("x", a);
    m.insert("y", a);
    EXPECT_EQ(a->getReferenceCount(), 3u);
    // Erases a list of keys in one call and passes over those that are absent.
    m.erase(std::vector<std::string>{"x", "missing", "y"});
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_TRUE(m.empty());
    a->release();
}

TEST_F(MapTest, PointerKeysAreNotRetained) {
    Item* key = make("key");
    Item* value = make("value");
    Map<Item*, Item*> m;
    m.insert(key, value);
    // The key's count stays at 1, so the test must keep the key alive itself while the map uses
    // it.
    EXPECT_EQ(key->getReferenceCount(), 1u);
    EXPECT_EQ(value->getReferenceCount(), 2u);
    EXPECT_EQ(m.at(key), value);
    m.clear();
    EXPECT_EQ(value->getReferenceCount(), 1u);
    key->release();
    value->release();
}

TEST_F(MapTest, EraseByPositionReturnsTheNext) {
    Map<int, Item*> m;
    for (int i = 0; i < 3; ++i) {
        Item* it = make(std::to_string(i));
        m.insert(i, it);
        it->release();
    }
    auto pos = m.find(1);
    // Erasing invalidates pos, so a walk has to go on from the returned position.
    auto next = m.erase(pos);
    EXPECT_EQ(destroyed, std::vector<std::string>{"1"});
    EXPECT_EQ(m.size(), 2);
    // Walking on from the returned position visits whatever the table has after it.
    int rest = 0;
    for (; next != m.end(); ++next) ++rest;
    // Two entries remain, but how many follow the erased one depends on the table's order, so only
    // an upper limit is checked.
    EXPECT_LE(rest, 2);

    // Erasing everything by position while walking.
    for (auto it = m.begin(); it != m.end();) it = m.erase(it);
    EXPECT_EQ(destroyed.size(), 3u);
}

TEST_F(MapTest, CopyAndAssignment) {
    Item* a = make("a");
    Item* b = make("b");
    Map<std::string, Item*> m;
    m.insert("a", a);
    m.insert("b", b);
    {
        Map<std::string, Item*> copy(m);
        EXPECT_EQ(copy.size(), 2);
        // Three references: the test's, m's and the copy's. The last goes when the copy leaves
        // scope.
        EXPECT_EQ(a->getReferenceCount(), 3u);
    }
    EXPECT_EQ(a->getReferenceCount(), 2u);

    Map<std::string, Item*> other;
    Item* c = make("c");
    other.insert("c", c);
    c->release();
    other = m;
    // Assignment drops the target's old entries, and c had no other owner.
    EXPECT_EQ(destroyed, std::vector<std::string>{"c"});
    EXPECT_EQ(other.at("a"), a);
    EXPECT_EQ(b->getReferenceCount(), 3u);

    Map<std::string, Item*>& alias = other;
    // Self-assignment must not drop the entries it is about to copy; b keeps its 3 references: the
    // test's, m's and other's.
    other = alias;
    EXPECT_EQ(b->getReferenceCount(), 3u);

    Map<std::string, Item*> moved(std::move(other));
    // A move hands over the references without adding any, so the count stays at 3 and the source
    // ends up empty.
    EXPECT_EQ(b->getReferenceCount(), 3u);
    EXPECT_TRUE(other.empty());  // NOLINT(bugprone-use-after-move)

    moved.clear();
    m.clear();
    a->release();
    b->release();
}

TEST_F(MapTest, ReserveThenFill) {
    Map<int, Item*> m;
    m.reserve(100);
    Item* a = make("a");
    for (int i = 0; i < 100; ++i) m.insert(i, a);
    // The same value under 100 keys has 100 references from the map plus the test's own.
    EXPECT_EQ(a->getReferenceCount(), 101u);
    EXPECT_EQ(m.size(), 100);
    m.clear();
    a->release();
}

TEST_F(MapTest, DestructionReleasesEveryValue) {
    {
        Map<int, Item*> m;
        for (int i = 0; i < 4; ++i) {
            Item* it = make(std::to_string(i));
            m.insert(i, it);
            it->release();
        }
    }
    // Sorted first because the order in which the map releases its values is not fixed.
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<std::string>{"0", "1", "2", "3"}));
}

}  // namespace
}  // namespace stage

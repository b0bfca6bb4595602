/*
 * Checks a sequence of pointers to reference-counted objects that takes one reference for each
 * slot it fills and gives it back when the slot goes. A new item starts at count 1, owned by the
 * test; after pushBack the test either releases it, leaving the sequence as sole owner, or keeps
 * its reference until the end. The effects are read in two ways: from the reference count while an
 * item lives, and from the list of names that items add to when they are destroyed, which also
 * shows the order.
 */
#include "stage/foundation/Vector.h"
#include "NamedItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage {
namespace {

// Records its own destruction by name, and the retains/releases seen through the count.
using test::Item;

// Subclass, to show that any Ref-derived pointer type works.
class Special : public Item {
public:
    using Item::Item;
};

class VectorTest : public ::testing::Test {
protected:
    // A new object whose only reference the test holds (count 1).
    Item* make(const std::string& name) { return new Item(name, &destroyed); }

    // Items write here when destroyed, so it has to outlive them. Sequences local to a test body
    // end before the fixture, which holds this.
    std::vector<std::string> destroyed;
};

TEST_F(VectorTest, ConstructionAndQueries) {
    Vector<Item*> empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty.getIndex(nullptr), -1);

    // The number is capacity and not size, unlike the count constructor of std::vector, so the
    // sequence is still empty.
    Vector<Item*> reserved(20);
    EXPECT_TRUE(reserved.empty());
    EXPECT_GE(reserved.capacity(), 20);

    Item* a = make("a");
    Item* b = make("b");
    reserved.pushBack(a);
    reserved.pushBack(b);
    EXPECT_EQ(reserved.size(), 2);
    EXPECT_EQ(reserved.front(), a);
    EXPECT_EQ(reserved.back(), b);
    EXPECT_EQ(reserved.at(1), b);
    EXPECT_EQ(a->getReferenceCount(), 2u);

    std::string forward, backward;
    for (Item* item : reserved) forward += item->name;
    for (auto it = reserved.rbegin(); it != reserved.rend(); ++it) backward += (*it)->name;
    EXPECT_EQ(forward, "ab");
    EXPECT_EQ(backward, "ba");

    a->release();
    b->release();
}

TEST_F(VectorTest, DuplicatesHoldOneReferenceEach) {
    Item* a = make("a");
    Item* x = make("x");
    Vector<Item*> v;
    // a at indices 2 and 5
    v.pushBack(x);
    v.pushBack(x);
    v.pushBack(a);
    v.pushBack(x);
    v.pushBack(x);
    v.pushBack(a);
    EXPECT_EQ(a->getReferenceCount(), 3u);
    EXPECT_EQ(v.getIndex(a), 2);
    EXPECT_TRUE(v.contains(a));

    // Without removeAll just the first match goes. The a at index 2 is removed, and the one at 5
    // moves down to 4.
    v.eraseObject(a);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(v.size(), 5);
    EXPECT_EQ(v.getIndex(a), 4);

    // Adjacent duplicates are all found with removeAll.
    v.eraseObject(x, true);
    // The four x stood side by side, where a loop that steps on after each removal would skip
    // every second one. The count falls from 5 to 1.
    EXPECT_EQ(x->getReferenceCount(), 1u);
    EXPECT_EQ(v.size(), 1);
    EXPECT_EQ(v.at(0), a);

    v.eraseObject(a, true);
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
    x->release();
}

TEST_F(VectorTest, EraseObjectOfAnAbsentObjectChangesNothing) {
    Item* a = make("a");
    Item* stranger = make("s");
    Vector<Item*> v;
    v.pushBack(a);
    v.eraseObject(stranger);
    v.eraseObject(stranger, true);
    EXPECT_EQ(v.size(), 1);
    EXPECT_EQ(stranger->getReferenceCount(), 1u);
    EXPECT_FALSE(v.contains(stranger));
    EXPECT_EQ(v.getIndex(stranger), -1);
    a->release();
    stranger->release();
}

TEST_F(VectorTest, EraseObjectTakesOutBeforeReleasing) {
    // The last reference goes with the removal: the object dies after it left the sequence.
    Vector<Item*> v;
    Item* a = make("a");
    v.pushBack(a);
    a->release();
    v.eraseObject(a);
    EXPECT_EQ(destroyed, std::vector<std::string>{"a"});
    EXPECT_TRUE(v.empty());
}

TEST_F(VectorTest, InsertAtEveryPosition) {
    Item* a = make("a");
    Item* b = make("b");
    Item* c = make("c");
    Vector<Item*> v;
    v.insert(0, b);           // b
    v.insert(0, a);           // a b
    v.insert(v.size(), c);    // a b c, as pushBack
    v.insert(1, c);           // a c b c
    std::string order;
    for (Item* i : v) order += i->name;
    EXPECT_EQ(order, "acbc");
    // One reference from make and two for the two slots; clear below gives those two back.
    EXPECT_EQ(c->getReferenceCount(), 3u);
    v.clear();
    for (Item* i : {a, b, c}) {
        EXPECT_EQ(i->getReferenceCount(), 1u);
        i->release();
    }
}

TEST_F(VectorTest, EraseByPositionAndIndex) {
    Vector<Item*> v;
    for (const char* n : {"a", "b", "c", "d"}) {
        Item* i = make(n);
        v.pushBack(i);
        i->release();  // the sequence holds the only reference
    }
    // Returns the position behind the removed element, c here. The sequence held the last
    // reference, so b dies at once.
    auto next = v.erase(v.begin() + 1);
    EXPECT_EQ((*next)->name, "c");
    EXPECT_EQ(destroyed, std::vector<std::string>{"b"});

    next = v.erase(ssize_t(0));
    EXPECT_EQ((*next)->name, "c");
    EXPECT_EQ(destroyed, (std::vector<std::string>{"b", "a"}));

    next = v.erase(v.size() - 1);
    EXPECT_EQ(next, v.end());
    EXPECT_EQ(v.size(), 1);
    EXPECT_EQ(v.at(0)->name, "c");
}

TEST_F(VectorTest, PopBackReleasesTheLastElement) {
    Vector<Item*> v;
    Item* a = make("a");
    Item* b = make("b");
    v.pushBack(a);
    v.pushBack(b);
    b->release();
    v.popBack();
    EXPECT_EQ(destroyed, std::vector<std::string>{"b"});
    EXPECT_EQ(v.size(), 1);
    EXPECT_EQ(v.back(), a);
    a->release();
}

TEST_F(VectorTest, ReplaceRetainsBeforeReleasing) {
    Vector<Item*> v;
    Item* a = make("a");
    v.pushBack(a);
    a->release();  // only the sequence keeps a
    // The element replaces itself at count 1. Releasing first would bring the count to 0 and
    // destroy the object before it is retained again; this way it goes 1, 2, 1.
    v.replace(0, v.at(0));
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(a->getReferenceCount(), 1u);

    Item* b = make("b");
    v.replace(0, b);
    EXPECT_EQ(destroyed, std::vector<std::string>{"a"});
    EXPECT_EQ(b->getReferenceCount(), 2u);
    EXPECT_EQ(v.at(0), b);
    b->release();
}

TEST_F(VectorTest, ClearDestroysFirstToLastAndKeepsCapacity) {
    Vector<Item*> v(8);
    for (const char* n : {"a", "b", "c"}) {
        Item* i = make(n);
        v.pushBack(i);
        i->release();
    }
    const ssize_t capacity = v.capacity();
    v.clear();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(v.empty());
    // The memory is kept, so refilling up to this size needs no new allocation.
    EXPECT_EQ(v.capacity(), capacity);

    v.clear();  // empty: nothing happens
    EXPECT_EQ(destroyed.size(), 3u);
}

TEST_F(VectorTest, DestructionReleasesFirstToLast) {
    {
        Vector<Item*> v;
        for (const char* n : {"x", "y", "z"}) {
            Item* i = make(n);
            v.pushBack(i);
            i->release();
        }
        // The releases in the loop destroyed nothing, so the names below come from the destructor
        // of v alone.
        EXPECT_TRUE(destroyed.empty());
    }
    EXPECT_EQ(destroyed, (std::vector<std::string>{"x", "y", "z"}));
}

TEST_F(VectorTest, CopiesRetainAndDestroyedCopiesRelease) {
    Item* a = make("a");
    Item* b = make("b");
    Vector<Item*> v;
    v.pushBack(a);
    v.pushBack(b);
    {
        // A copy shares the objects and not the storage: both counts rise from 2 to 3 and fall
        // back when the block ends.
        Vector<Item*> copy(v);
        EXPECT_EQ(copy.size(), 2);
        EXPECT_EQ(copy.at(0), a);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        EXPECT_EQ(b->getReferenceCount(), 3u);
    }
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    v.clear();
    a->release();
    b->release();
}

TEST_F(VectorTest, CopyAssignmentReleasesOldThenRetainsNew) {
    Item* a = make("a");
    Item* shared = make("s");
    Vector<Item*> target;
    target.pushBack(a);
    target.pushBack(shared);
    a->release();
    Vector<Item*> source;
    source.pushBack(shared);
    shared->release();  // now held by the two sequences only

    // The shared item is in both sequences, so it lives through the assignment on the reference
    // held by source, while a loses its last one. The shared count is 2 before and after.
    target = source;
    EXPECT_EQ(destroyed, std::vector<std::string>{"a"});
    EXPECT_EQ(target.size(), 1);
    EXPECT_EQ(shared->getReferenceCount(), 2u);
}

TEST_F(VectorTest, SelfAssignmentChangesNothing) {
    Item* a = make("a");
    Vector<Item*> v;
    v.pushBack(a);
    Vector<Item*>& alias = v;
    // Releasing the old elements first and copying afterwards would find nothing left to copy, so
    // self-assignment has to leave the sequence alone.
    v = alias;
    EXPECT_EQ(v.size(), 1);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    v = std::move(alias);
    EXPECT_EQ(v.size(), 1);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    v.clear();
    a->release();
}

TEST_F(VectorTest, MoveTakesOverWithoutCountChanges) {
    Item* a = make("a");
    Item* old = make("old");
    Vector<Item*> source;
    source.pushBack(a);
    Vector<Item*> target;
    target.pushBack(old);
    old->release();

    target = std::move(source);
    EXPECT_EQ(destroyed, std::vector<std::string>{"old"});
    EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move): documented state
    EXPECT_EQ(target.size(), 1);
    // The count stays at 2 because the pointer changes hands without a net retain or release.
    EXPECT_EQ(a->getReferenceCount(), 2u);

    Vector<Item*> constructed(std::move(target));
    EXPECT_TRUE(target.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(constructed.at(0), a);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    constructed.clear();
    a->release();
}

TEST_F(VectorTest, PushBackAnotherSequence) {
    Item* a = make("a");
    Item* b = make("b");
    Vector<Item*> first, second;
    first.pushBack(a);
    second.pushBack(b);
    second.pushBack(a);
    first.pushBack(second);
    std::string order;
    for (Item* i : first) order += i->name;
    EXPECT_EQ(order, "aba");
    // One from make, two slots in first and one in second; b has one slot in both, giving 3.
    EXPECT_EQ(a->getReferenceCount(), 4u);
    EXPECT_EQ(b->getReferenceCount(), 3u);
    first.clear();
    second.clear();
    a->release();
    b->release();
}

TEST_F(VectorTest, DerivedElementTypes) {
    Special* s = new Special("s", &destroyed);
    Vector<Special*> v;
    v.pushBack(s);
    s->release();
    Vector<Item*> base;
    // A pointer to the subclass converts to the base pointer, and both sequences hold a reference
    // to the same object. It survives the first clear and dies in the second.
    base.pushBack(v.at(0));
    EXPECT_EQ(s->getReferenceCount(), 2u);
    v.clear();
    base.clear();
    EXPECT_EQ(destroyed, std::vector<std::string>{"s"});
}

}  // namespace
}  // namespace stage

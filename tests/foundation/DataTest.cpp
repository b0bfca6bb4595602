/*
 * Exercises Data, a byte buffer that owns malloc'ed memory. Bytes enter through copy(), which
 * duplicates them, or fastSet(), which adopts the pointer; they leave through clear(),
 * destruction, a move, or a detach with fastSet(nullptr, 0). Copies must be independent of their
 * source, and a move must leave its source empty. Leaks and double frees do not fail an
 * expectation here and show up only under a memory checker.
 */
#include "stage/foundation/Data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace stage {
namespace {

// A malloc'ed copy of the text, for fastSet.
unsigned char* mallocBytes(const std::string& text) {
    // No terminating zero is added, so the bytes must be read together with their size. The memory
    // comes from malloc because it is later released with free.
    auto* p = static_cast<unsigned char*>(std::malloc(text.size()));
    std::memcpy(p, text.data(), text.size());
    return p;
}

std::string contents(const Data& d) {
    // Pointer and size are passed together since the bytes carry no terminator; a null buffer
    // gives empty text without its pointer being used.
    return d.isNull() ? std::string() : std::string(reinterpret_cast<const char*>(d.getBytes()), d.getSize());
}

TEST(DataTest, StartsEmptyAndNullIsShared) {
    Data d;
    EXPECT_EQ(d.getBytes(), nullptr);
    EXPECT_EQ(d.getSize(), 0);
    EXPECT_TRUE(d.isNull());
    EXPECT_TRUE(Data::Null.isNull());
    EXPECT_EQ(&Data::Null, &Data::Null);
}

TEST(DataTest, CopyTakesAnOwnedCopyOfTheBytes) {
    unsigned char source[] = {1, 2, 3, 4, 5};
    Data d;
    d.copy(source, 5);
    ASSERT_EQ(d.getSize(), 5);
    EXPECT_NE(d.getBytes(), source);
    // A change to the source after the copy must not show through in the buffer.
    source[0] = 99;
    EXPECT_EQ(d.getBytes()[0], 1);
    EXPECT_FALSE(d.isNull());

    // A second copy replaces the first (ASan's leak check sees the old bytes freed).
    d.copy(source + 1, 2);
    // The source is now 99, 2, 3, 4, 5, so two bytes from index 1 are 2 and 3.
    EXPECT_EQ(d.getSize(), 2);
    EXPECT_EQ(d.getBytes()[0], 2);
}

TEST(DataTest, CopyOfNothingLeavesAnEmptyBuffer) {
    const unsigned char source[] = {7, 8};
    struct Case { const unsigned char* bytes; ssize_t size; };
    for (Case c : {Case{source, 0}, Case{source, -3}, Case{nullptr, 4}}) {
        Data d;
        // Filling the buffer first shows that copying nothing drops the old bytes instead of
        // keeping them. The cases are a zero size, a negative size and a null pointer with a
        // positive size.
        d.copy(source, 2);
        d.copy(c.bytes, c.size);
        EXPECT_EQ(d.getBytes(), nullptr) << c.size;
        EXPECT_EQ(d.getSize(), 0) << c.size;
        EXPECT_TRUE(d.isNull()) << c.size;
    }
}

TEST(DataTest, BytesWithSizeZeroAreNull) {
    Data d;
    unsigned char* p = mallocBytes("abc");
    d.fastSet(p, 0);
    EXPECT_EQ(d.getBytes(), p);
    // isNull() takes the size into account: the pointer is set, yet a size of zero makes the
    // buffer null. It still owns p.
    EXPECT_TRUE(d.isNull());
}  // the destructor frees p

TEST(DataTest, FastSetAdoptsWithoutCopyingAndCanHandBytesBack) {
    unsigned char* p = mallocBytes("hello");
    Data d;
    d.fastSet(p, 5);
    EXPECT_EQ(d.getBytes(), p);
    EXPECT_EQ(contents(d), "hello");

    // Taking the bytes over: read the pointer, then detach without freeing.
    unsigned char* taken = d.getBytes();
    // fastSet() replaces the pointer without freeing the old one, which is what makes this
    // hand-over work. For the same reason, calling it on a buffer whose bytes nobody has taken
    // would leak them.
    d.fastSet(nullptr, 0);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(taken[4], 'o');
    std::free(taken);
}

TEST(DataTest, CopyConstructionGivesAnIndependentBuffer) {
    Data first;
    first.fastSet(mallocBytes("abcdef"), 6);
    {
        Data second(first);
        EXPECT_NE(second.getBytes(), first.getBytes());
        EXPECT_EQ(contents(second), "abcdef");
        second.getBytes()[0] = 'z';
    }  // freeing the copy leaves the first intact
    EXPECT_EQ(contents(first), "abcdef");

    Data fromEmpty(Data::Null);
    EXPECT_TRUE(fromEmpty.isNull());
    EXPECT_EQ(fromEmpty.getBytes(), nullptr);
}

TEST(DataTest, CopyAssignmentReplacesWithAnIndependentCopy) {
    Data first;
    first.fastSet(mallocBytes("xyz"), 3);
    Data second;
    // The target starts with nine bytes against three in the source, so a size left over from
    // before would show in the contents.
    second.fastSet(mallocBytes("old bytes"), 9);
    second = first;
    EXPECT_EQ(contents(second), "xyz");
    EXPECT_NE(second.getBytes(), first.getBytes());

    const Data& alias = second;
    // Assigning through the alias is a self-assignment. Freeing the target's bytes before copying
    // would destroy the source as well.
    second = alias;
    EXPECT_EQ(contents(second), "xyz");
}

TEST(DataTest, MoveConstructionTakesTheBytes) {
    unsigned char* p = mallocBytes("move");
    Data source;
    source.fastSet(p, 4);
    Data target(std::move(source));
    EXPECT_EQ(target.getBytes(), p);
    EXPECT_EQ(target.getSize(), 4);
    // The source has to give up its pointer, or both destructors would free p.
    EXPECT_EQ(source.getBytes(), nullptr);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.getSize(), 0);
}

TEST(DataTest, MoveAssignmentReleasesOwnBytesAndTakesTheOthers) {
    unsigned char* p = mallocBytes("new");
    Data source;
    source.fastSet(p, 3);
    Data target;
    // The target owns bytes before the move, so the assignment has to free them before it takes p.
    target.fastSet(mallocBytes("old"), 3);
    target = std::move(source);
    EXPECT_EQ(target.getBytes(), p);
    EXPECT_EQ(contents(target), "new");
    EXPECT_TRUE(source.isNull());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.getBytes(), nullptr);
}

TEST(DataTest, MoveIntoItselfLeavesTheBufferUnchanged) {
    unsigned char* p = mallocBytes("self");
    Data d;
    d.fastSet(p, 4);
    Data& alias = d;
    // Releasing the target first and then taking the other side's pointer would lose the bytes
    // here, because both sides are d.
    d = std::move(alias);
    EXPECT_EQ(d.getBytes(), p);
    EXPECT_EQ(contents(d), "self");
}

TEST(DataTest, ClearFreesAndEmpties) {
    Data d;
    d.fastSet(mallocBytes("gone"), 4);
    d.clear();
    EXPECT_EQ(d.getBytes(), nullptr);
    EXPECT_EQ(d.getSize(), 0);
}

}  // namespace
}  // namespace stage

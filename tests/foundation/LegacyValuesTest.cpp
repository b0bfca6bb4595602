/*
 * Checks the value classes: string conversions and comparison, boxed numbers, visitors, observer
 * lookup by name and loading from files. Most values come from create() and belong to the
 * autorelease pool, which the fixture clears after each test. Objects made with new, or by the
 * thread-safe file loader, start with one reference owned by the test and are released by hand.
 * Several cases fix what happens on odd input, such as empty text, null data or a file that does
 * not exist.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/DataVisitor.h"
#include "stage/foundation/__Array.h"
#include "stage/foundation/__Bool.h"
#include "stage/foundation/__Dictionary.h"
#include "stage/foundation/__Double.h"
#include "stage/foundation/__Float.h"
#include "stage/foundation/__Integer.h"
#include "stage/foundation/__NotificationCenter.h"
#include "stage/foundation/__String.h"
#include "stage/platform/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace stage {
namespace {

class LegacyValuesTest : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(LegacyValuesTest, StringNumberConversions) {
    // One text with the result expected from each conversion; the float is checked against
    // doubleValue narrowed to float.
    struct Case {
        const char* text;
        int intValue;
        unsigned int uintValue;
        double doubleValue;
        bool boolValue;
    };
    // Numbers are read from the leading part of the text, so "12abc" gives 12 and text without
    // digits gives 0. As a bool only "", "0" and lowercase "false" are false here; "no" and
    // "FALSE" count as true. "-1" as unsigned wraps to 4294967295, which is 2^32 - 1.
    const Case cases[] = {
        {"", 0, 0u, 0.0, false},
        {"12abc", 12, 12u, 12.0, true},
        {"0", 0, 0u, 0.0, false},
        {"false", 0, 0u, 0.0, false},
        {"FALSE", 0, 0u, 0.0, true},
        {"no", 0, 0u, 0.0, true},
        {"-1", -1, 4294967295u, -1.0, true},
        {"2.75", 2, 2u, 2.75, true},
    };
    for (const Case& c : cases) {
        __String* s = __String::create(c.text);
        EXPECT_EQ(s->intValue(), c.intValue) << c.text;
        EXPECT_EQ(s->uintValue(), c.uintValue) << c.text;
        EXPECT_EQ(s->doubleValue(), c.doubleValue) << c.text;
        EXPECT_EQ(s->floatValue(), static_cast<float>(c.doubleValue)) << c.text;
        EXPECT_EQ(s->boolValue(), c.boolValue) << c.text;
    }
}

TEST_F(LegacyValuesTest, StringFromDataStopsAtZeroByte) {
    const unsigned char bytes[] = {0x61, 0x00, 0x62};
    // Three bytes go in, but the zero in the middle ends the string after "a", so the length is 1.
    __String* s = __String::createWithData(bytes, sizeof bytes);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->length(), 1);
    EXPECT_STREQ(s->getCString(), "a");
    EXPECT_EQ(__String::createWithData(nullptr, 3), nullptr);
    // No zero byte ends this buffer, so the given length is what bounds the read.
    const unsigned char plain[] = {'x', 'y'};
    EXPECT_STREQ(__String::createWithData(plain, 2)->getCString(), "xy");
}

TEST_F(LegacyValuesTest, StringComparison) {
    __String* s = __String::create("abc");
    EXPECT_EQ(s->compare("abc"), 0);
    EXPECT_LT(s->compare("abd"), 0);
    EXPECT_TRUE(s->isEqual(__String::create("abc")));
    EXPECT_FALSE(s->isEqual(__String::create("ab")));
    EXPECT_FALSE(s->isEqual(nullptr));
    // An object of another type, like null, compares as unequal.
    EXPECT_FALSE(s->isEqual(__Integer::create(1)));
    __String* copy = s->clone();
    EXPECT_NE(copy, s);
    EXPECT_TRUE(copy->isEqual(s));
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(copy));
    // Made with new, the string has one reference and is in no pool, so the test has to release
    // it.
    auto* owned = new __String("direct");
    EXPECT_EQ(owned->getReferenceCount(), 1u);
    EXPECT_FALSE(PoolManager::getInstance()->isObjectInPools(owned));
    owned->release();
}

TEST_F(LegacyValuesTest, BoxesHoldAndCloneTheirValue) {
    EXPECT_TRUE(__Bool::create(true)->getValue());
    // INT_MIN is the lowest int, so a box that changed sign or width would not return it.
    EXPECT_EQ(__Integer::create(INT_MIN)->getValue(), INT_MIN);
    // Exact comparison works because both sides are the same double; a detour through float would
    // change 0.1.
    EXPECT_EQ(__Double::create(0.1)->getValue(), 0.1);
    EXPECT_EQ(__Float::create(1.5f)->getValue(), 1.5f);
    __Double* d = __Double::create(-3.25);
    __Double* copy = d->clone();
    EXPECT_NE(copy, d);
    EXPECT_EQ(copy->getValue(), -3.25);
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(copy));
}

// Names the type each value reports itself as.
class NamingVisitor : public DataVisitor {
public:
    // Each overload appends its own word, so seen shows both which overload every value chose and
    // the order of the visits.
    void visit(const __Bool*) override { seen += "bool "; }
    void visit(const __Integer*) override { seen += "integer "; }
    void visit(const __Float*) override { seen += "float "; }
    void visit(const __Double*) override { seen += "double "; }
    void visit(const __String*) override { seen += "string "; }
    void visit(const __Array*) override { seen += "array "; }
    void visit(const __Dictionary*) override { seen += "dictionary "; }
    std::string seen;
};

TEST_F(LegacyValuesTest, ValuesAcceptVisitorsOfTheirOwnType) {
    NamingVisitor visitor;
    __Bool::create(false)->acceptVisitor(visitor);
    __Integer::create(1)->acceptVisitor(visitor);
    __Float::create(1)->acceptVisitor(visitor);
    __Double::create(1)->acceptVisitor(visitor);
    __String::create("")->acceptVisitor(visitor);
    __Array::create()->acceptVisitor(visitor);
    __Dictionary::create()->acceptVisitor(visitor);
    EXPECT_EQ(visitor.seen, "bool integer float double string array dictionary ");
}

TEST_F(LegacyValuesTest, ObserverHandlerByName) {
    auto* center = new __NotificationCenter();
    // 0 stands for no handler, whether the list is missing or no name matches.
    EXPECT_EQ(center->getObserverHandlerByName("go"), 0);  // no observer list
    center->observers = __Array::create();
    // create() returns an autoreleased array, and assigning the field directly takes no reference,
    // so one is added here.
    center->observers->retain();
    // "go" is entered twice, with 5 and then 9; the lookup below returns 5 because the first match
    // wins.
    for (auto [name, handler] : {std::pair{"stop", 3}, {"go", 5}, {"go", 9}}) {
        auto* observer = new NotificationObserver(name, handler);
        center->observers->addObject(observer);
        observer->release();
    }
    // The lookup has to skip elements of other types, even a string whose text equals the name.
    center->observers->addObject(__String::create("go"));  // not an observer
    EXPECT_EQ(center->getObserverHandlerByName("go"), 5);
    EXPECT_EQ(center->getObserverHandlerByName("stop"), 3);
    // Names match by exact case, and the empty name finds nothing.
    EXPECT_EQ(center->getObserverHandlerByName("Go"), 0);
    EXPECT_EQ(center->getObserverHandlerByName(""), 0);
    center->release();
}

TEST_F(LegacyValuesTest, ContentsOfFiles) {
    test::TempDir dir;
    ASSERT_TRUE(test::writeFile(dir.file("list.plist"),
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<plist version=\"1.0\"><array><string>one</string><integer>2</integer>"
                                "<true/></array></plist>\n"));
    ASSERT_TRUE(test::writeFile(dir.file("text.txt"), "some text"));

    __Array* array = __Array::createWithContentsOfFile(dir.file("list.plist"));
    ASSERT_EQ(array->count(), 3);
    // The capacity equals the three elements loaded.
    EXPECT_EQ(array->capacity(), 3);
    EXPECT_STREQ(static_cast<__String*>(array->getObjectAtIndex(0))->getCString(), "one");
    // Integers and booleans from the file arrive as strings too, so all three elements can be cast
    // to __String.
    EXPECT_STREQ(static_cast<__String*>(array->getObjectAtIndex(1))->getCString(), "2");
    EXPECT_STREQ(static_cast<__String*>(array->getObjectAtIndex(2))->getCString(), "true");
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(array));

    // A file that does not exist gives an empty array rather than null, so callers cannot tell it
    // from an empty list.
    __Array* missing = __Array::createWithContentsOfFile(dir.file("none.plist"));
    EXPECT_EQ(missing->count(), 0);
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(missing));
    // This loader leaves the array out of the pool, so the caller owns its single reference and
    // must release it.
    __Array* owned = __Array::createWithContentsOfFileThreadSafe(dir.file("none.plist"));
    EXPECT_EQ(owned->count(), 0);
    EXPECT_EQ(owned->getReferenceCount(), 1u);
    EXPECT_FALSE(PoolManager::getInstance()->isObjectInPools(owned));
    owned->release();

    EXPECT_STREQ(__String::createWithContentsOfFile(dir.file("text.txt"))->getCString(), "some text");
    // As with arrays, a missing file gives an empty object and not null.
    __String* none = __String::createWithContentsOfFile(dir.file("none.txt"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->length(), 0);
}

}  // namespace
}  // namespace stage

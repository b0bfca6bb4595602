/*
 * Exercises the factory that builds objects from registered names. Constructing a TInfo with a
 * name and a creator registers the pair as a side effect, after which createObject looks the name
 * up and calls the creator. The factory is one shared instance and its registrations outlast the
 * records, so each test registers names of its own.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/ObjectFactory.h"
#include "stage/foundation/Ref.h"

#include <gtest/gtest.h>

namespace stage {
namespace {

// kind tells which creator ran: 1 for makeFirst, 2 for makeSecond.
class Widget : public Ref {
public:
    explicit Widget(int kind) : kind(kind) {}
    int kind;
};

Ref* makeFirst() { return (new Widget(1))->autorelease(); }
Ref* makeSecond() { return (new Widget(2))->autorelease(); }

// Registered during static initialisation, the way engine classes register themselves.
const ObjectFactory::TInfo s_staticInfo("ObjectFactoryTest.Static", &makeFirst);

class ObjectFactoryTest : public ::testing::Test {
protected:
    // The creators return autoreleased widgets, so the pool holds their only reference; draining
    // it here destroys them once the test has looked at them.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(ObjectFactoryTest, StaticRegistrationCreatesObjects) {
    auto* w = dynamic_cast<Widget*>(ObjectFactory::getInstance()->createObject("ObjectFactoryTest.Static"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind, 1);
    EXPECT_EQ(ObjectFactory::getInstance(), ObjectFactory::getInstance());
}

TEST_F(ObjectFactoryTest, UnknownNamesAndNullCreatorsGiveNull) {
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("ObjectFactoryTest.Never"), nullptr);
    EXPECT_EQ(ObjectFactory::getInstance()->createObject(""), nullptr);
    // The record itself is not used again: constructing it offers the factory a name with a null
    // creator, and the lookup must give null just as for an unknown name.
    ObjectFactory::TInfo nothing("ObjectFactoryTest.Null", nullptr);
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("ObjectFactoryTest.Null"), nullptr);
}

TEST_F(ObjectFactoryTest, TheFirstRegistrationStaysInForce) {
    ObjectFactory::TInfo first("ObjectFactoryTest.Twice", &makeFirst);
    // Building the second record must not replace makeFirst, so the widget below has kind 1 and
    // not 2.
    ObjectFactory::TInfo second("ObjectFactoryTest.Twice", &makeSecond);
    auto* w = dynamic_cast<Widget*>(ObjectFactory::getInstance()->createObject("ObjectFactoryTest.Twice"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind, 1);
}

TEST_F(ObjectFactoryTest, RecordsCopyAndClearThemselves) {
    ObjectFactory::TInfo info;
    EXPECT_TRUE(info.className.empty());
    EXPECT_EQ(info.creator, nullptr);
    {
        ObjectFactory::TInfo original("ObjectFactoryTest.Copy", &makeSecond);
        ObjectFactory::TInfo copy(original);
        EXPECT_EQ(copy.className, "ObjectFactoryTest.Copy");
        EXPECT_EQ(copy.creator, &makeSecond);
        info = original;
    }
    EXPECT_EQ(info.className, "ObjectFactoryTest.Copy");
    // The factory keeps its own copy: the registration outlives the record.
    auto* w = dynamic_cast<Widget*>(ObjectFactory::getInstance()->createObject("ObjectFactoryTest.Copy"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind, 2);
    info.~TInfo();
    EXPECT_TRUE(info.className.empty());
    EXPECT_EQ(info.creator, nullptr);
    new (&info) ObjectFactory::TInfo();
}

}  // namespace
}  // namespace stage

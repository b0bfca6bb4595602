/*
 * Checks the layout parameter classes on their own, without a layout or widgets: the type each one
 * reports, what clone() carries over and what copyProperties() takes from a parameter of another
 * kind. Objects come from create() and are left to the autorelease pool, which the fixture empties
 * after each test.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/ui/LayoutParameter.h"
#include "stage/ui/LinearLayoutParameter.h"
#include "stage/ui/RelativeLayoutParameter.h"

#include <gtest/gtest.h>

namespace stage::ui {
namespace {

using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

class LayoutParameterTest : public ::testing::Test {
protected:
    // The tests release nothing themselves, so this frees their objects; no pointer from create()
    // or clone() may be used afterwards.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(LayoutParameterTest, EachClassHasItsTypeWhateverItsSettings) {
    auto* relative = RelativeLayoutParameter::create();
    relative->setAlign(Align::LOCATION_BELOW_CENTER);
    EXPECT_EQ(LayoutParameter::create()->getLayoutType(), LayoutParameter::Type::NONE);
    EXPECT_EQ(LinearLayoutParameter::create()->getLayoutType(), LayoutParameter::Type::LINEAR);
    EXPECT_EQ(relative->getLayoutType(), LayoutParameter::Type::RELATIVE);
    EXPECT_EQ(Margin::ZERO, Margin());
    EXPECT_EQ(Margin(1, 2, 3, 4).top, 2);
}

TEST_F(LayoutParameterTest, CloneIsANewObjectWithTheSameSettings) {
    auto* linear = LinearLayoutParameter::create();
    linear->setMargin(Margin(1, 2, 3, 4));
    linear->setGravity(Gravity::CENTER_HORIZONTAL);
    // clone() is called for its concrete class: a plain LayoutParameter would make this cast null,
    // and the assertion then stops the test before the pointer is used.
    auto* copy = dynamic_cast<LinearLayoutParameter*>(linear->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, linear);
    EXPECT_EQ(copy->getMargin(), Margin(1, 2, 3, 4));
    EXPECT_EQ(copy->getGravity(), Gravity::CENTER_HORIZONTAL);

    auto* relative = RelativeLayoutParameter::create();
    relative->setAlign(Align::LOCATION_ABOVE_CENTER);
    relative->setRelativeName("a");
    relative->setRelativeToWidgetName("b");
    // Set to true so that the false expected from the copy differs from the source.
    relative->setPut(true);
    auto* relativeCopy = dynamic_cast<RelativeLayoutParameter*>(relative->clone());
    ASSERT_NE(relativeCopy, nullptr);
    EXPECT_EQ(relativeCopy->getAlign(), Align::LOCATION_ABOVE_CENTER);
    EXPECT_EQ(relativeCopy->getRelativeName(), "a");
    EXPECT_EQ(relativeCopy->getRelativeToWidgetName(), "b");
    EXPECT_FALSE(relativeCopy->isPut());  // the placed flag is not copied
}

TEST_F(LayoutParameterTest, CopyingFromAnotherKindTakesOnlyTheMargin) {
    auto* base = LayoutParameter::create();
    base->setMargin(Margin(5, 6, 7, 8));
    auto* relative = RelativeLayoutParameter::create();
    relative->setAlign(Align::CENTER_IN_PARENT);
    relative->setRelativeName("keep");
    // The source has no alignment or names to offer, so those set above must survive.
    relative->copyProperties(base);
    EXPECT_EQ(relative->getMargin(), Margin(5, 6, 7, 8));
    EXPECT_EQ(relative->getAlign(), Align::CENTER_IN_PARENT);
    EXPECT_EQ(relative->getRelativeName(), "keep");

    auto* linear = LinearLayoutParameter::create();
    linear->setGravity(Gravity::RIGHT);
    // The source's margin is the one it took from base above, so the same four numbers are
    // expected after a second copy.
    linear->copyProperties(relative);
    EXPECT_EQ(linear->getMargin(), Margin(5, 6, 7, 8));
    EXPECT_EQ(linear->getGravity(), Gravity::RIGHT);
}

}  // namespace
}  // namespace stage::ui

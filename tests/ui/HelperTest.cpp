/*
 * Checks tree searches by tag, name and action tag, the layout types that boxes set for
 * themselves, and the names under which the object factory makes layouts. A small fixture method
 * builds widget trees by hand, and the searches run straight on them. No test here draws a frame:
 * that would drain the autorelease pool, which is all that keeps the detached roots alive.
 */
#include "stage/ui/HBox.h"
#include "stage/ui/Helper.h"
#include "stage/ui/LinearLayoutParameter.h"
#include "stage/ui/RelativeBox.h"
#include "stage/ui/RelativeLayoutParameter.h"
#include "stage/ui/VBox.h"
#include "stage/ui/Widget.h"
#include "support/DirectorHarness.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using ui::Helper;
using ui::Layout;
using ui::Widget;

class HelperTest : public WindowedDirectorTest {
protected:
    static Widget* widget(Node* parent, int tag, const std::string& name, int actionTag) {
        Widget* w = Widget::create();
        w->setTag(tag);
        w->setName(name);
        w->setActionTag(actionTag);
        // A null parent leaves the widget detached, to serve as the root of a tree.
        if (parent) parent->addChild(w);
        return w;
    }
};

TEST_F(HelperTest, SearchesArePreOrderThroughWidgetChildrenOnly) {
    Widget* root = widget(nullptr, 1, "root", 10);
    Widget* a = widget(root, 2, "a", 20);
    Widget* deep = widget(a, 3, "deep", 30);
    Widget* b = widget(root, 3, "b", 30);  // same tag and action tag as `deep`, later in pre-order
    Node* plain = Node::create();
    // The child below goes under a plain node, and a search does not descend through nodes that
    // are not widgets. It stays out of reach although it is a widget itself.
    root->addChild(plain);
    widget(plain, 4, "hidden", 40);
    // Protected children are not searched.
    Widget* inner = Widget::create();
    inner->setTag(5);
    root->addProtectedChild(inner);

    EXPECT_EQ(Helper::seekWidgetByTag(root, 1), root);
    // Tag 3 is on both `deep` and `b`. The order visited is root, a, deep, b, so `deep` wins; a
    // level-by-level search would return `b`.
    EXPECT_EQ(Helper::seekWidgetByTag(root, 3), deep);
    EXPECT_EQ(Helper::seekWidgetByName(root, "b"), b);
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, 30), deep);
    EXPECT_EQ(Helper::seekWidgetByTag(root, 4), nullptr);
    EXPECT_EQ(Helper::seekWidgetByName(root, "hidden"), nullptr);
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, 40), nullptr);
    EXPECT_EQ(Helper::seekWidgetByTag(root, 5), nullptr);
    EXPECT_EQ(Helper::seekWidgetByTag(nullptr, 1), nullptr);
    // An empty name matches the first widget without a name: here none but a new root.
    EXPECT_EQ(Helper::seekWidgetByName(root, ""), nullptr);
    Widget* unnamed = Widget::create();
    unnamed->addChild(root);
    EXPECT_EQ(Helper::seekWidgetByName(unnamed, ""), unnamed);
    // Names must match whole; a prefix is not enough.
    EXPECT_EQ(Helper::seekWidgetByName(root, "roo"), nullptr);
}

TEST_F(HelperTest, BoxesFixTheirLayoutTypeAndSupplyParameters) {
    struct Case {
        Layout* box;
        Layout::Type type;
        bool linear;
    };
    const Case cases[] = {{ui::VBox::create(Size(200, 100)), Layout::Type::VERTICAL, true},
                          {ui::HBox::create(), Layout::Type::HORIZONTAL, true},
                          {ui::RelativeBox::create(Size(5, 6)), Layout::Type::RELATIVE, false}};
    for (const Case& c : cases) {
        ASSERT_NE(c.box, nullptr);
        EXPECT_EQ(c.box->getLayoutType(), c.type);
        Widget* child = Widget::create();
        // The child has no parameter of its own set, so the one read back comes from being added
        // to the box.
        c.box->addChild(child);
        ui::LayoutParameter* parameter = child->getLayoutParameter();
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getLayoutType(),
                  c.linear ? ui::LayoutParameter::Type::LINEAR : ui::LayoutParameter::Type::RELATIVE);
    }
    EXPECT_TRUE(cases[0].box->getContentSize().equals(Size(200, 100)));
    EXPECT_TRUE(cases[1].box->getContentSize().equals(Size::ZERO));
    EXPECT_EQ(cases[1].box->getAnchorPoint(), Vec2::ZERO);
}

TEST_F(HelperTest, LayoutIsMadeByItsFactoryName) {
    Ref* made = ObjectFactory::getInstance()->createObject("Layout");
    // The cast of a null result is null too, so this fails both for an unknown name and for an
    // object of the wrong type.
    ASSERT_NE(dynamic_cast<Layout*>(made), nullptr);
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("VBox"), nullptr);
}

}  // namespace
}  // namespace stage::test

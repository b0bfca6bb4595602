/*
 * Checks the state logic of sprite and toggle items through the node tree alone, without drawing.
 * Plain sized nodes serve as images, and visibility, parent, tag and content size tell which one
 * an item currently shows. The sprite tests cover the fallback between the normal, selected and
 * disabled images and the replacing of images. The toggle test is one long sequence in which each
 * step starts from the index and the shown sub-item that the previous one left.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/scene/MenuItem.h"
#include "stage/scene/MenuItemSprite.h"
#include "stage/scene/MenuItemToggle.h"
#include "support/DirectorHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage::test {
namespace {

class MenuItemTest : public WindowedDirectorTest {
protected:
    static Node* image(float w, float h) {
        Node* node = Node::create();
        node->setContentSize(Size(w, h));
        return node;
    }
    // "n", "s", "d" for each image shown, in that order.
    static std::string shown(MenuItemSprite* item) {
        // A missing image and a hidden one both add nothing, so a one-letter result also proves
        // that no second image is visible.
        std::string out;
        if (item->getNormalImage() && item->getNormalImage()->isVisible()) out += "n";
        if (item->getSelectedImage() && item->getSelectedImage()->isVisible()) out += "s";
        if (item->getDisabledImage() && item->getDisabledImage()->isVisible()) out += "d";
        return out;
    }
};

TEST_F(MenuItemTest, SpriteItemShowsTheImageOfItsState) {
    // The two flags choose which optional images the item gets; the four strings are the expected
    // results of shown() after each step of the loop, in the order the steps run.
    struct Case {
        const char* name;
        bool withSelected;
        bool withDisabled;
        const char* normal;
        const char* selected;
        const char* disabled;
        const char* selectedWhileDisabled;
    };
    const Case cases[] = {
        {"all three", true, true, "n", "s", "d", "s"},
        {"no disabled image", true, false, "n", "s", "n", "s"},
        {"no selected image", false, true, "n", "n", "d", "n"},
        {"normal only", false, false, "n", "n", "n", "n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three sizes differ on purpose: a content size of 30 x 20 can only have come from the
        // normal image.
        MenuItemSprite* item = MenuItemSprite::create(image(30, 20), c.withSelected ? image(31, 21) : nullptr,
                                                      c.withDisabled ? image(32, 22) : nullptr);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->getContentSize().equals(Size(30, 20)));
        EXPECT_TRUE(item->isCascadeColorEnabled());
        EXPECT_EQ(item->getNormalImage()->getAnchorPoint(), Vec2::ZERO);
        EXPECT_EQ(item->getChildByTag(MenuItemSprite::kNormalTag), item->getNormalImage());
        EXPECT_EQ(shown(item), c.normal);
        item->selected();
        EXPECT_EQ(shown(item), c.selected);
        // Selection is undone first, so that the disabled state is reached from the normal image
        // and not from the selected one.
        item->unselected();
        item->setEnabled(false);
        EXPECT_EQ(shown(item), c.disabled);
        // The menu never selects a disabled item; called directly, selection still shows.
        item->selected();
        EXPECT_EQ(shown(item), c.selectedWhileDisabled);
        // Enabling brings back the normal image although the selected() call just above was never
        // followed by unselected().
        item->setEnabled(true);
        EXPECT_EQ(shown(item), "n");
    }
}

TEST_F(MenuItemTest, SpriteItemImageSetters) {
    Node* normal = image(30, 20);
    Node* selected = image(10, 10);
    MenuItemSprite* item = MenuItemSprite::create(normal, selected);
    ASSERT_NE(item, nullptr);
    // Only images that are present become children: the normal and the selected one here, with
    // nothing added for the missing disabled image.
    EXPECT_EQ(item->getChildrenCount(), 2);
    // The same image again changes nothing.
    item->setSelectedImage(selected);
    EXPECT_EQ(item->getChildrenCount(), 2);
    EXPECT_EQ(selected->getParent(), item);
    // The same node in a second slot would be a child twice: refused.
    item->setDisabledImage(selected);
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_EQ(item->getChildrenCount(), 2);

    // A new image replaces the old one (removed), and a new normal image resizes.
    Node* bigger = image(50, 40);
    item->setNormalImage(bigger);
    // The replaced node is still read after its removal, which relies on the autorelease pool
    // holding it; clearing the pool earlier in this test would break that.
    EXPECT_EQ(normal->getParent(), nullptr);
    EXPECT_EQ(item->getChildByTag(MenuItemSprite::kNormalTag), bigger);
    EXPECT_TRUE(item->getContentSize().equals(Size(50, 40)));
    item->setSelectedImage(nullptr);
    EXPECT_EQ(item->getChildrenCount(), 1);
    EXPECT_EQ(selected->getParent(), nullptr);
}

TEST_F(MenuItemTest, ToggleCyclesThroughItsSubItems) {
    MenuItemToggle* toggle = MenuItemToggle::create();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->getSelectedIndex(), MenuItemToggle::kNoSelection);
    EXPECT_EQ(toggle->getSelectedItem(), nullptr);
    toggle->activate();  // no sub-items: nothing to show
    EXPECT_EQ(toggle->getChildrenCount(), 0);

    std::vector<MenuItem*> subs;
    for (int i = 0; i < 3; ++i) {
        MenuItem* sub = MenuItem::create();
        // Widths of 10, 20 and 30 make the toggle's content size show which sub-item it has taken
        // over.
        sub->setContentSize(Size(10.0f * (i + 1), 6));
        subs.push_back(sub);
        toggle->addSubItem(sub);
    }
    toggle->addSubItem(nullptr);
    // The null was ignored, so three remain. Sub-items are kept in a list apart from the children,
    // and adding them shows none until an index is selected.
    EXPECT_EQ(toggle->getSubItems().size(), 3);
    EXPECT_EQ(toggle->getChildrenCount(), 0);
    toggle->setSelectedIndex(2);
    EXPECT_EQ(toggle->getChildByTag(MenuItem::kCurrentItemTag), subs[2]);
    EXPECT_TRUE(toggle->getContentSize().equals(Size(30, 6)));
    // The shown sub-item is centred in the toggle, which has taken its size: half of 30 x 6 is
    // (15, 3).
    EXPECT_EQ(subs[2]->getPosition(), Vec2(15, 3));
    toggle->setSelectedIndex(3);  // past the sub-items
    // An index past the end is ignored, not clamped or wrapped; the old selection stays.
    EXPECT_EQ(toggle->getSelectedIndex(), 2u);

    // Activation wraps to 0 and the callback sees the new index.
    uint32_t seen = 99;
    toggle->setCallback([&seen](Ref* sender) { seen = static_cast<MenuItemToggle*>(sender)->getSelectedIndex(); });
    toggle->activate();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(toggle->getChildrenCount(), 1);
    // Only the current sub-item is a child, so moving from index 2 to 0 detaches the old one while
    // the list still keeps it.
    EXPECT_EQ(subs[2]->getParent(), nullptr);
    EXPECT_EQ(toggle->getChildByTag(MenuItem::kCurrentItemTag), subs[0]);

    // Selection reaches the shown sub-item; enabling reaches every sub-item.
    toggle->selected();
    EXPECT_TRUE(subs[0]->isSelected());
    toggle->unselected();
    EXPECT_FALSE(subs[0]->isSelected());
    toggle->setEnabled(false);
    for (MenuItem* sub : subs) EXPECT_FALSE(sub->isEnabled());
    toggle->activate();
    // Activating a disabled toggle does not advance it, so the index is still 0.
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);

    // An item given at creation is shown at once.
    MenuItemToggle* single = MenuItemToggle::create();
    // subs[1] has no parent at this point, since the first toggle shows subs[0]; a sub-item that
    // is on show could not simply be handed to a second toggle.
    single->initWithItem(subs[1]);
    EXPECT_EQ(single->getSelectedIndex(), 0u);
    EXPECT_EQ(single->getSelectedItem(), subs[1]);
}

}  // namespace
}  // namespace stage::test

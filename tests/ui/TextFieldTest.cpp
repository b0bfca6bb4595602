#include "stage/foundation/IMEDispatcher.h"
#include "stage/foundation/ObjectFactory.h"
#include "stage/platform/linux/SystemFont.h"
#include "stage/ui/TextField.h"
#include "stage/ui/UISTTextField.h"
#include "LeafWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage::test {
namespace {

using ui::TextField;
using ui::UISTTextField;

const std::string kCJK = "\xE4\xB8\x80";  // one character, three bytes
const std::string kEAcute = "\xC3\xA9";   // one character, two bytes

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Keys reach the field through the input-method dispatcher; the field reports what
// happened at its next update, that is at the next frame of the running scene.
class TextFieldTest : public LeafWidgetTest {
protected:
    // A 10 x 10 field centred at (8, 8) in the running scene, logging its events.
    TextField* runningField() {
        Scene* scene = running();
        TextField* field = TextField::create();
        field->ignoreContentAdaptWithSize(false);
        field->setContentSize(Size(10, 10));
        field->setPosition(Vec2(8, 8));
        field->addEventListener([this](Ref*, TextField::EventType e) { events.push_back(static_cast<int>(e)); });
        scene->addChild(field);
        return field;
    }

    // Runs a frame and returns the events it reported.
    std::vector<int> frameEvents() {
        events.clear();
        nextFrame();
        return events;
    }

    static void type(const std::string& text) {
        IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
    }
    static void backspace() { IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward(); }
    // What the inner label shows.
    static std::string shown(TextField* field) { return field->getTextFieldRenderer()->Label::getString(); }

    std::vector<int> events;
};

TEST_F(TextFieldTest, DefaultsShowThePlaceHolder) {
    TextField* field = TextField::create();
    EXPECT_EQ(field->getDescription(), "TextField");
    EXPECT_EQ(field->getPlaceHolder(), "input words here");
    EXPECT_EQ(shown(field), "input words here");
    EXPECT_EQ(field->getTextFieldRenderer()->getTextColor(), field->getTextFieldRenderer()->getColorSpaceHolder());
    EXPECT_EQ(field->getStringValue(), "");
    EXPECT_EQ(field->getStringLength(), 16);
    EXPECT_EQ(field->getFontName(), "Thonburi");
    EXPECT_EQ(field->getFontSize(), 10);
    EXPECT_TRUE(field->isTouchEnabled());
    EXPECT_STREQ(field->getPasswordStyleText(), "");
    EXPECT_EQ(field->getTextFieldRenderer()->getPasswordStyleText(), "*");
    EXPECT_NE(dynamic_cast<TextField*>(ObjectFactory::getInstance()->createObject("TextField")), nullptr);

    TextField* named = TextField::create("name", "no such font", 14);
    EXPECT_EQ(named->getPlaceHolder(), "name");
    EXPECT_EQ(named->getFontName(), "no such font");
    EXPECT_EQ(named->getFontSize(), 14);
    // Non-empty content: the field took the label's size.
    EXPECT_GT(named->getContentSize().width, 0);
}

TEST_F(TextFieldTest, TypedTextIsCutToTheMaximumAtCharacterBoundaries) {
    struct Case {
        int max;
        std::string before, typed, after;
        bool insertEvent;
    };
    const std::vector<Case> cases = {
        {5, "abc", "defgh", "abcde", true},
        {2, "", repeat(kCJK, 3), repeat(kCJK, 2), true},
        {3, "abc", "x", "abc", false},  // full: dropped before the field sees it
        {4, "a", kEAcute + "b" + kCJK + "c", "a" + kEAcute + "b" + kCJK, true},
        {10, "", repeat(kEAcute, 1000), repeat(kEAcute, 10), true},
        // Not UTF-8: dropped whole, never half a character.
        {5, "ab", "\xC3", "ab", false},
        {5, "ab", "c\xE4\xB8", "ab", false},
        {5, "ab", "\xFF\xFE", "ab", false},
    };
    for (const Case& c : cases) {
        TextField* field = runningField();
        field->setMaxLengthEnabled(true);
        field->setMaxLength(c.max);
        field->setText(c.before);
        field->attachWithIME();
        EXPECT_EQ(frameEvents(), std::vector<int>{0});
        type(c.typed);
        EXPECT_EQ(field->getStringValue(), c.after) << c.typed;
        EXPECT_EQ(frameEvents(), c.insertEvent ? std::vector<int>{2} : std::vector<int>{}) << c.typed;
        field->removeFromParent();
    }
}

// The field keeps only what comes before a line feed, so that is what the maximum counts:
// bytes after the feed, even a cut character, must not let the text past the limit.
TEST_F(TextFieldTest, TheMaximumCountsTheTextBeforeALineFeed) {
    using namespace std::string_literals;
    struct Case {
        int max;
        std::string typed, after;
    };
    const std::vector<Case> cases = {
        {3, "a\"fc\0\0\0\n\xC3"s, "a\"f"},
        {3, "abcdef\n", "abc"},
        {3, "ab\ncd", "ab"},
        {3, "\0\0\0\0"s, "\0\0\0"s},  // a zero byte is a character like any other
        {3, "ab\xC3\n", ""},           // not UTF-8 before the feed: dropped whole
    };
    for (const Case& c : cases) {
        UISTTextField* inner = UISTTextField::create("name", "Helvetica", 12);
        inner->setDelegate(inner);
        inner->setMaxLengthEnabled(true);
        inner->setMaxLength(c.max);
        inner->insertText(c.typed.data(), c.typed.size());
        EXPECT_EQ(inner->getString(), c.after) << c.typed;
        EXPECT_EQ(inner->getCharCount(), UISTTextField::characterCount(c.after)) << c.typed;
        EXPECT_EQ(inner->Label::getString(), c.after.empty() ? "name" : c.after) << c.typed;
    }
}

TEST_F(TextFieldTest, SetTextKeepsTheFirstMaximumCharacters) {
    struct Case {
        bool limit;
        int max;
        std::string before, text, after;
    };
    const std::vector<Case> cases = {
        {true, 5, "", "abcdefg", "abcde"},
        {false, 5, "", "abcdefg", "abcdefg"},
        {true, 5, "xy", "abcdefg", "abcde"},  // replaced, not extended
        {true, 2, "", repeat(kCJK, 3), repeat(kCJK, 2)},
        {true, 0, "", "abc", ""},
        {false, 0, "old", "\xE4\xB8", "old"},  // not UTF-8: refused
    };
    for (const Case& c : cases) {
        TextField* field = TextField::create();
        field->setText(c.before);
        field->setMaxLength(c.max);
        field->setMaxLengthEnabled(c.limit);
        field->setText(c.text);
        EXPECT_EQ(field->getStringValue(), c.after) << c.text;
    }
    // Lowering the maximum cuts the text at once; switching the limit on does not.
    TextField* field = TextField::create();
    field->setText("abcdef");
    field->setMaxLengthEnabled(true);
    EXPECT_EQ(field->getStringValue(), "abcdef");
    field->setMaxLength(3);
    EXPECT_EQ(field->getStringValue(), "abc");
}

TEST_F(TextFieldTest, PasswordShowsOneMaskPerCharacter) {
    TextField* field = runningField();
    field->setPasswordEnabled(true);
    field->attachWithIME();
    type("a" + kCJK);
    EXPECT_EQ(field->getStringValue(), "a" + kCJK);
    EXPECT_EQ(shown(field), "**");
    EXPECT_EQ(field->getStringLength(), 2);
    backspace();
    EXPECT_EQ(shown(field), "*");

    struct Style {
        const char* given;
        std::string mask;
    };
    const std::vector<Style> styles = {{"#", "#"}, {"##", "#"}, {" ", "#"}, {"\x7F", "#"}, {"", "#"},
                                       {"\xC3\xA9", "#"}, {"~", "~"}, {nullptr, "~"}};
    for (const Style& s : styles) {
        field->setPasswordStyleText(s.given);
        EXPECT_EQ(field->getTextFieldRenderer()->getPasswordStyleText(), s.mask);
        EXPECT_STREQ(field->getPasswordStyleText(), s.given ? s.given : "");
        EXPECT_EQ(shown(field), s.mask) << (s.given ? s.given : "null");
    }

    // Full with the mask on: more input is dropped and the mask re-applied.
    field->setMaxLengthEnabled(true);
    field->setMaxLength(3);
    field->setText("abc");
    type("d");
    EXPECT_EQ(field->getStringValue(), "abc");
    EXPECT_EQ(shown(field), "~~~");

    // A maximum of 0: nothing is taken and the empty field keeps its placeholder.
    field->setMaxLength(0);
    type("d");
    EXPECT_EQ(field->getStringValue(), "");
    EXPECT_EQ(shown(field), "input words here");
}

TEST_F(TextFieldTest, EventsArriveOneFrameLaterInTheirOrder) {
    TextField* field = runningField();
    EXPECT_EQ(frameEvents(), std::vector<int>{});

    // A touch on the field raises the keyboard; the event comes with the next frame.
    touch.began(Vec2(8, 8));
    EXPECT_TRUE(events.empty());
    touch.ended(Vec2(8, 8));
    EXPECT_EQ(frameEvents(), std::vector<int>{0});

    // Several happenings in one frame: each kind once, in the fixed order.
    type("ab");
    type("c");
    backspace();
    backspace();
    EXPECT_EQ(field->getStringValue(), "a");
    EXPECT_EQ(frameEvents(), (std::vector<int>{2, 3}));
    EXPECT_EQ(frameEvents(), std::vector<int>{});

    // Touching the field that holds the keyboard: detached and attached again.
    touch.began(Vec2(9, 9));
    touch.ended(Vec2(9, 9));
    EXPECT_EQ(frameEvents(), (std::vector<int>{0, 1}));

    // A return lowers the keyboard: detach only.
    type("\n");
    EXPECT_EQ(field->getStringValue(), "a");
    EXPECT_EQ(frameEvents(), std::vector<int>{1});
    // Keys no longer reach the field; deleting from nothing raises nothing.
    type("z");
    EXPECT_EQ(field->getStringValue(), "a");
    field->setText("");
    field->attachWithIME();
    backspace();
    EXPECT_EQ(frameEvents(), std::vector<int>{0});

    // A touch elsewhere lowers it.
    touch.began(Vec2(15, 15));
    touch.ended(Vec2(15, 15));
    EXPECT_EQ(frameEvents(), std::vector<int>{1});

    // Text set with the mask on reports an insert; without it, nothing.
    field->setText("pw");
    EXPECT_EQ(frameEvents(), std::vector<int>{});
    field->setPasswordEnabled(true);
    field->setText("pw");
    EXPECT_EQ(frameEvents(), std::vector<int>{2});
}

TEST_F(TextFieldTest, ACallbackMayRemoveTheField) {
    TextField* field = runningField();
    field->addEventListener([this](Ref* sender, TextField::EventType e) {
        events.push_back(static_cast<int>(e));
        static_cast<Node*>(sender)->removeFromParent();
    });
    field->attachWithIME();
    type("a");
    // Both events of the frame still reach the callback.
    EXPECT_EQ(frameEvents(), (std::vector<int>{0, 2}));
    EXPECT_EQ(frameEvents(), std::vector<int>{});
}

TEST_F(TextFieldTest, TheCustomTouchAreaIsAnchoredLikeTheWidget) {
    TextField* field = runningField();
    field->setTouchSize(Size(4, 2));
    field->setTouchAreaEnabled(true);
    // Anchor (0.5, 0.5): the area spans (-2, -1)..(2, 1) in node space, that is world
    // x 1..5 and y 2..4 for a field whose lower-left corner is at (3, 3).
    struct Case {
        Vec2 world;
        bool hit;
    };
    const std::vector<Case> cases = {{{3, 3}, true}, {{1, 2}, true}, {{5, 4}, true}, {{5.1f, 4}, false},
                                     {{8, 8}, false}, {{3, 1.9f}, false}};
    for (const Case& c : cases) EXPECT_EQ(field->hitTest(c.world), c.hit) << c.world.x << "," << c.world.y;
    field->setTouchSize(Size(std::nanf(""), 1));
    EXPECT_TRUE(field->getTouchSize().equals(Size(4, 2)));
    field->setTouchAreaEnabled(false);
    EXPECT_TRUE(field->hitTest(Vec2(8, 8)));
}

TEST_F(TextFieldTest, CloneCarriesTextLimitsMaskAndCallback) {
    TextField* field = TextField::create("who", "Thonburi", 12);
    field->setMaxLengthEnabled(true);
    field->setMaxLength(4);
    field->setText("abcdef");
    field->setPasswordEnabled(true);
    field->setPasswordStyleText("#");
    std::vector<int> calls;
    field->addEventListener([&calls](Ref*, TextField::EventType e) { calls.push_back(static_cast<int>(e)); });
    field->setDeleteBackward(true);

    auto* copy = dynamic_cast<TextField*>(field->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getStringValue(), "abcd");
    EXPECT_EQ(copy->getPlaceHolder(), "who");
    EXPECT_EQ(copy->getFontSize(), 12);
    EXPECT_EQ(copy->getFontName(), "Thonburi");
    EXPECT_TRUE(copy->isMaxLengthEnabled());
    EXPECT_EQ(copy->getMaxLength(), 4);
    EXPECT_TRUE(copy->isPasswordEnabled());
    EXPECT_STREQ(copy->getPasswordStyleText(), "#");
    EXPECT_EQ(shown(copy), "####");
    // The pending flags and the callback came along.
    EXPECT_TRUE(copy->getDeleteBackward());
    copy->update(0);
    EXPECT_EQ(calls, std::vector<int>{3});
}

TEST_F(TextFieldTest, FontNamesOfFilesAreTrueTypeAndOthersSystemFonts) {
    TextField* field = TextField::create();
    field->setText("Hi");
    UISTTextField* label = field->getTextFieldRenderer();
    field->setFontSize(18);
    field->setFontName(SystemFont::systemFontFile());
    EXPECT_EQ(label->getLabelKind(), LabelKind::TRUETYPE);
    EXPECT_EQ(label->getTTFConfig().fontSize, 18);
    field->setFontSize(11);
    EXPECT_EQ(label->getTTFConfig().fontSize, 11);
    EXPECT_EQ(field->getFontSize(), 11);

    // A file that is not a font, and a name that is no file: system fonts of that name,
    // and the field still draws its text.
    TempDir dir;
    const std::string notAFont = dir.file("not-a-font.ttf");
    ASSERT_TRUE(writeFile(notAFont, "plain words, no glyphs"));
    for (const std::string& name : {notAFont, std::string("Sans")}) {
        field->setFontName(name);
        EXPECT_EQ(field->getFontName(), name);
        EXPECT_EQ(label->getSystemFontName(), name);
        field->setFontSize(13);
        EXPECT_FLOAT_EQ(label->getSystemFontSize(), 13.0f);
        field->setPosition(Vec2(8, 8));
        drawOn(field);
        EXPECT_GT(field->getContentSize().width, 0) << name;
    }
}

TEST_F(TextFieldTest, ACustomSizeBecomesTheLabelDimensions) {
    TextField* field = TextField::create();
    field->ignoreContentAdaptWithSize(false);
    field->setContentSize(Size(12.9f, 7.5f));
    drawOn(field);
    EXPECT_EQ(field->getTextFieldRenderer()->getDimensions().width, 12);
    EXPECT_EQ(field->getTextFieldRenderer()->getDimensions().height, 7);
    EXPECT_EQ(field->getTextFieldRenderer()->getPosition(), Vec2(6.45f, 3.75f));
    // Sizes past the unsigned range or below zero stay within it.
    field->setContentSize(Size(-5, 1e30f));
    drawOn(field);
    EXPECT_EQ(field->getTextFieldRenderer()->getDimensions().width, 0);
    EXPECT_GT(field->getTextFieldRenderer()->getDimensions().height, 1e9);
}

}  // namespace
}  // namespace stage::test

/*
 * Checks a text field from keyboard input to pixels. In the first fixture, text typed on a
 * headless view travels through the input-method dispatcher to whichever field is attached, and
 * the tests compare the entered string, the character count and what the label shows. A recording
 * delegate sits in that path to log the questions put to it and refuse chosen ones. The second
 * fixture draws the field and reads pixels back, calling the field directly without attaching it.
 * Both fixtures own their field through the reference from `new` and release it before the base
 * teardown.
 */
#include "LabelTestSupport.h"
#include "platform/PlatformTestSupport.h"

#include "stage/foundation/IMEDispatcher.h"
#include "stage/text/TextFieldDelegate.h"
#include "stage/text/TextFieldTTF.h"

#include <string>
#include <vector>

namespace stage {
namespace {

const Color4B kGrey(127, 127, 127, 255);
const std::string kEAcute = "\xC3\xA9";         // two bytes
const std::string kCJK = "\xE4\xB8\x80";         // three bytes
const std::string kBullet = "\xE2\x80\xA2";      // U+2022
const std::string kPlaceHolder = "name";

// Builds the expected secure-mode display; n is the byte count of the entered text, not its
// character count.
std::string bullets(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += kBullet;
    return s;
}

// A delegate that records every question and answers each with its own veto flag.
class RecordingDelegate : public TextFieldDelegate {
public:
    // Returning true from a callback refuses the action, so with these defaults the delegate
    // permits everything and just records.
    bool vetoAttach = false, vetoDetach = false, vetoInsert = false, vetoLineFeed = false, vetoDelete = false;
    bool drawsItself = false;
    std::vector<std::string> inserts, deletes;
    int visits = 0;

    bool onTextFieldAttachWithIME(TextFieldTTF*) override { return vetoAttach; }
    bool onTextFieldDetachWithIME(TextFieldTTF*) override { return vetoDetach; }
    // The text is logged before the answer is chosen, so refused inserts appear in the list too.
    // The line-feed flag applies when "\n" arrives on its own; any other text gets the general
    // insert flag.
    bool onTextFieldInsertText(TextFieldTTF*, const char* text, size_t length) override {
        inserts.emplace_back(text, length);
        return inserts.back() == "\n" ? vetoLineFeed : vetoInsert;
    }
    // Logs the bytes about to be removed, so a multi-byte character shows up as one entry.
    bool onTextFieldDeleteBackward(TextFieldTTF*, const char* text, size_t length) override {
        deletes.emplace_back(text, length);
        return vetoDelete;
    }
    // True tells the field that the delegate has done the drawing, which suppresses the label's
    // own output.
    bool onVisit(TextFieldTTF*, Renderer*, const Mat4&, uint32_t) override {
        ++visits;
        return drawsItself;
    }
};

// A field on a headless view installed on the director; keys arrive through the view,
// which hands them to the input-method dispatcher.
class TextFieldTTFTest : public test::HeadlessViewTest {
protected:
    void SetUp() override {
        makeView(160, 120);
        field = new TextFieldTTF;
        ASSERT_TRUE(field->initWithPlaceHolder(kPlaceHolder, "DejaVu Sans", 12));
    }
    void TearDown() override {
        field->release();
        test::HeadlessViewTest::TearDown();
        // The director's renderer was set up on the view's context: let it go, so that a
        // later test in this program starts on a fresh one.
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
        // Drops autoreleased objects still waiting in the pool, so they don't live on into the
        // next test.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Keys typed on the view reach the field only while it is the dispatcher's target.
    void type(const std::string& text) { eaglview->insertText(text); }
    void backspace() { eaglview->deleteBackward(); }
    bool keyboardShown() const { return eaglview->isFirstResponder(); }
    // What the label part shows.
    const std::string& shown() const { return field->Label::getString(); }
    // The placeholder is visible through the label part while the field's own getString() stays
    // empty, so both views are checked. It expects the default grey, so it does not fit a test
    // that has changed the placeholder colour.
    void expectPlaceHolderShown() {
        EXPECT_EQ(shown(), kPlaceHolder);
        EXPECT_EQ(field->getTextColor(), kGrey);
        EXPECT_EQ(field->getString(), "");
        EXPECT_EQ(field->getCharCount(), 0);
    }

    TextFieldTTF* field = nullptr;
};

TEST_F(TextFieldTTFTest, StartsDetachedShowingThePlaceHolderInGrey) {
    expectPlaceHolderShown();
    EXPECT_EQ(field->getSystemFontName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ(field->getSystemFontSize(), 12);
    EXPECT_EQ(field->getHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_EQ(field->getVerticalAlignment(), TextVAlignment::TOP);
    type("x");  // not attached: nothing arrives
    EXPECT_EQ(field->getString(), "");
    EXPECT_FALSE(keyboardShown());
}

TEST_F(TextFieldTTFTest, TypedTextIsTakenWhileAttachedAndShownInTheTextColour) {
    // Set while the placeholder is still showing; the colour must be kept and applied once text is
    // entered.
    field->setTextColor(Color4B(255, 0, 0, 255));
    ASSERT_TRUE(field->attachWithIME());
    EXPECT_TRUE(keyboardShown());
    type("h" + kEAcute);
    type(kCJK);
    EXPECT_EQ(field->getString(), "h" + kEAcute + kCJK);
    EXPECT_EQ(field->getContentText(), field->getString());
    EXPECT_EQ(shown(), field->getString());
    // Six bytes were typed (1 + 2 + 3), but the count is in characters.
    EXPECT_EQ(field->getCharCount(), 3);
    EXPECT_EQ(field->getTextColor(), Color4B(255, 0, 0, 255));

    ASSERT_TRUE(field->detachWithIME());
    EXPECT_FALSE(keyboardShown());
    type("z");
    EXPECT_EQ(field->getCharCount(), 3);
}

// Each backspace removes one whole character, whatever its byte count.
TEST_F(TextFieldTTFTest, BackspaceDeletesWholeCharacters) {
    ASSERT_TRUE(field->attachWithIME());
    type("a" + kEAcute + kCJK);
    // Expected text after successive backspaces. The expected count follows from the index: at i =
    // 0 it is 3 - 1 - 0 = 2, and at i = 2 it reaches 0.
    const std::vector<std::string> after = {"a" + kEAcute, "a", ""};
    for (size_t i = 0; i < after.size(); ++i) {
        backspace();
        EXPECT_EQ(field->getString(), after[i]) << i;
        EXPECT_EQ(field->getCharCount(), static_cast<int>(after.size() - 1 - i)) << i;
    }
    expectPlaceHolderShown();
    backspace();  // empty: nothing happens
    expectPlaceHolderShown();
}

TEST_F(TextFieldTTFTest, LineFeedEndsTheInputAndHidesTheKeyboard) {
    ASSERT_TRUE(field->attachWithIME());
    // The text before the line feed is kept, the line feed itself is not stored, and "cd" after it
    // is discarded.
    type("ab\ncd");
    EXPECT_EQ(field->getString(), "ab");
    EXPECT_EQ(field->getCharCount(), 2);
    EXPECT_FALSE(keyboardShown());
    type("e");  // detached
    EXPECT_EQ(field->getString(), "ab");
}

TEST_F(TextFieldTTFTest, DelegateSeesTheTextAndTheLineFeedSeparately) {
    RecordingDelegate delegate;
    delegate.vetoLineFeed = true;
    // The delegate lives on the stack while the field lasts until TearDown, so the test must clear
    // the pointer before returning.
    field->setDelegate(&delegate);
    ASSERT_TRUE(field->attachWithIME());
    type("ab\ncd");
    // "cd" is not offered, even though the line feed was refused and the field stayed attached.
    EXPECT_EQ(delegate.inserts, std::vector<std::string>({"ab", "\n"}));
    EXPECT_EQ(field->getString(), "ab");
    EXPECT_TRUE(keyboardShown());  // the refused line feed keeps the field attached
    type("\n");                   // a line feed alone is offered alone
    EXPECT_EQ(delegate.inserts.back(), "\n");
    // Three entries in total: "ab", the refused line feed, and the one typed alone.
    EXPECT_EQ(delegate.inserts.size(), 3u);

    backspace();
    EXPECT_EQ(delegate.deletes, std::vector<std::string>({"b"}));
    field->setDelegate(nullptr);
}

// Every veto leaves the field exactly as it was.
TEST_F(TextFieldTTFTest, VetoingDelegateLeavesTheFieldUnchanged) {
    RecordingDelegate delegate;
    field->setDelegate(&delegate);
    delegate.vetoAttach = true;
    EXPECT_FALSE(field->attachWithIME());
    EXPECT_FALSE(keyboardShown());
    // The refused attach left the field without the keyboard, so this key must not arrive.
    type("x");
    EXPECT_EQ(field->getString(), "");

    delegate.vetoAttach = false;
    ASSERT_TRUE(field->attachWithIME());
    type(kCJK);
    delegate.vetoInsert = true;
    type("ab\n");  // the refused text also keeps the line feed from detaching
    // The last question is the text, which shows that the line feed behind it was not offered at
    // all.
    EXPECT_EQ(delegate.inserts.back(), "ab");
    EXPECT_EQ(field->getString(), kCJK);
    EXPECT_TRUE(keyboardShown());

    delegate.vetoDelete = true;
    backspace();
    // The delegate is asked once with the whole three-byte character, not once per byte.
    EXPECT_EQ(delegate.deletes, std::vector<std::string>({kCJK}));
    EXPECT_EQ(field->getString(), kCJK);
    EXPECT_EQ(field->getCharCount(), 1);

    delegate.vetoDetach = true;
    EXPECT_FALSE(field->detachWithIME());
    EXPECT_TRUE(keyboardShown());
    // Lifting the veto lets the same call succeed, so the earlier refusal left the field properly
    // attached.
    delegate.vetoDetach = false;
    EXPECT_TRUE(field->detachWithIME());
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTTFTest, AnotherFieldAttachingTakesTheKeyboardInput) {
    TextFieldTTF* other = new TextFieldTTF;
    other->initWithPlaceHolder("", "DejaVu Sans", 12);
    ASSERT_TRUE(field->attachWithIME());
    // The second field takes over without the first being detached explicitly.
    ASSERT_TRUE(other->attachWithIME());
    type("q");
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(other->getString(), "q");
    other->release();  // unregisters: typing now reaches nobody
    type("r");
    EXPECT_EQ(field->getString(), "");
}

// Secure mode shows one bullet per byte; the entered text and the count stay the real ones.
TEST_F(TextFieldTTFTest, SecureModeShowsBullets) {
    ASSERT_TRUE(field->attachWithIME());
    field->setSecureTextEntry(true);
    EXPECT_TRUE(field->isSecureTextEntry());
    type("abc");
    EXPECT_EQ(shown(), bullets(3));
    EXPECT_EQ(field->getString(), "abc");
    field->setString(kCJK);
    // One character of three bytes gives three bullets, while the count below is 1.
    EXPECT_EQ(shown(), bullets(3));
    EXPECT_EQ(field->getCharCount(), 1);
    field->setSecureTextEntry(false);
    // Leaving secure mode brings the real text back, so the bullets replace what is displayed and
    // not what is stored.
    EXPECT_EQ(shown(), kCJK);
    field->setSecureTextEntry(true);
    // One backspace removes the single character and with it all three bullets. The placeholder
    // that returns is readable, not masked, although secure mode is still on.
    backspace();
    expectPlaceHolderShown();
}

TEST_F(TextFieldTTFTest, PlaceHolderAndItsColour) {
    field->setColorSpaceHolder(Color3B(0, 0, 255));
    EXPECT_EQ(field->getColorSpaceHolder(), Color4B(0, 0, 255, 255));
    field->setPlaceHolder("who?");  // shown at once, in the new colour
    EXPECT_EQ(field->getPlaceHolder(), "who?");
    EXPECT_EQ(shown(), "who?");
    EXPECT_EQ(field->getTextColor(), Color4B(0, 0, 255, 255));

    field->setString("me");
    // No text colour was set in this test, so entered text uses the default white.
    EXPECT_EQ(field->getTextColor(), Color4B::WHITE);
    field->setPlaceHolder("nobody");  // text entered: the placeholder waits
    EXPECT_EQ(shown(), "me");
    field->setColorSpaceHolder(Color4B(0, 255, 0, 128));
    // Emptying the field brings in both changes made while text was showing: the new placeholder
    // and its colour, including the alpha of 128.
    field->setString("");
    EXPECT_EQ(shown(), "nobody");
    EXPECT_EQ(field->getTextColor(), Color4B(0, 255, 0, 128));
    EXPECT_EQ(field->getString(), "");
}

// ---- bad input ----

TEST_F(TextFieldTTFTest, InvalidUTF8IsDroppedWhole) {
    ASSERT_TRUE(field->attachWithIME());
    type("a");
    // In order: a cut-off three-byte sequence, a lone continuation byte, a good letter followed by
    // an invalid byte, an overlong form and an encoded surrogate. The third shows that the valid
    // "b" is dropped along with the bad byte.
    for (const std::string& bad : {std::string("\xE4\xB8"), std::string("\x80"), std::string("b\xFF"),
                                   std::string("\xC0\xAF"), std::string("\xED\xA0\x80")}) {
        type(bad);
        EXPECT_EQ(field->getString(), "a") << testing::PrintToString(bad);
        EXPECT_EQ(field->getCharCount(), 1);
    }
    type("\xFF\n");  // the line feed after dropped text still ends the input
    EXPECT_FALSE(keyboardShown());
    EXPECT_EQ(field->getString(), "a");
}

TEST_F(TextFieldTTFTest, NullOrEmptyInsertChangesNothing) {
    ASSERT_TRUE(field->attachWithIME());
    // The length is non-zero on purpose, so the null pointer itself has to be handled. Calling the
    // field directly bypasses the view.
    field->insertText(nullptr, 4);
    field->insertText("", 0);
    expectPlaceHolderShown();
    EXPECT_TRUE(keyboardShown());
}

TEST_F(TextFieldTTFTest, VeryLongInputKeepsWholeCharacters) {
    ASSERT_TRUE(field->attachWithIME());
    std::string chunk;
    // A chunk is 3000 characters in 6000 bytes, so 30 of them make 90000 characters and 180000
    // bytes.
    for (int i = 0; i < 1000; ++i) chunk += "x" + kEAcute + kCJK;
    for (int i = 0; i < 30; ++i) type(chunk);
    EXPECT_EQ(field->getCharCount(), 90000);
    EXPECT_EQ(field->getString().size(), 180000u);
    // Removes the three-byte character, the two-byte one, "x" and another three-byte one. The text
    // then ends in "x" and the two-byte character, and the last six bytes are 3 + 1 + 2.
    for (int i = 0; i < 4; ++i) backspace();
    EXPECT_EQ(field->getCharCount(), 89996);
    const std::string& s = field->getString();
    EXPECT_EQ(s.substr(s.size() - 6), kCJK + "x" + kEAcute);
}

TEST_F(TextFieldTTFTest, SetStringWithoutDelegateQuestions) {
    RecordingDelegate delegate;
    // With this veto on, the string could not get in if setString() asked the delegate.
    delegate.vetoInsert = true;
    field->setDelegate(&delegate);
    field->setString("ok" + kEAcute);
    EXPECT_TRUE(delegate.inserts.empty());
    EXPECT_EQ(field->getCharCount(), 3);
    field->setDelegate(nullptr);
}

// ---- drawing ----

// The full block fills its cell, so colours can be read from the middle of the text.
const char* kBlock = u8"\u2588";

class TextFieldDrawTest : public test::LabelGLTest {
protected:
    void SetUp() override {
        test::LabelGLTest::SetUp();
        field = new TextFieldTTF;
        field->initWithPlaceHolder(kBlock, "DejaVu Sans", 12);
        // Puts the lower-left corner of the text at the node's position, which middle() relies on.
        field->setAnchorPoint(Vec2::ZERO);
    }
    void TearDown() override {
        field->release();
        test::LabelGLTest::TearDown();
    }
    // The content size is read at each call, so the sample point follows a change of text.
    test::Pixel middle() {
        const Size size = field->getContentSize();
        return readPixel(static_cast<int>(size.width / 2), static_cast<int>(size.height / 2));
    }
    TextFieldTTF* field = nullptr;
};

TEST_F(TextFieldDrawTest, PlaceHolderDrawsInItsColourAndTextInTheTextColour) {
    field->setColorSpaceHolder(Color3B(0, 0, 255));
    field->setPlaceHolder(kBlock);
    drawFrame(field);
    EXPECT_TRUE(test::PixelNear(middle(), test::Pixel{0, 0, 255, 255}, 8));

    field->setTextColor(Color4B(255, 0, 0, 255));
    // The length is in bytes, without the terminator.
    field->insertText(kBlock, std::string(kBlock).size());
    drawFrame(field);
    EXPECT_TRUE(test::PixelNear(middle(), test::Pixel{255, 0, 0, 255}, 8));
}

TEST_F(TextFieldDrawTest, DelegateThatDrawsItselfHidesTheLabel) {
    RecordingDelegate delegate;
    delegate.drawsItself = true;
    field->setDelegate(&delegate);
    drawFrame(field);
    EXPECT_EQ(delegate.visits, 1);
    // Pixels with non-zero alpha count as drawn, so a hidden label must leave none.
    EXPECT_EQ(countPixels([](const test::Pixel& p) { return p[3] != 0; }), 0);
    delegate.drawsItself = false;
    drawFrame(field);
    EXPECT_EQ(delegate.visits, 2);
    EXPECT_GT(countPixels([](const test::Pixel& p) { return p[3] != 0; }), 0);
    field->setDelegate(nullptr);
}

}  // namespace
}  // namespace stage

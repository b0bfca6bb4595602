/*
 * Drives a native text field on a headless view, both through typed input and through the picture
 * it draws. Typing goes into the view, which passes it to the focused field; the field asks its
 * delegate before a change and reports it afterwards. The delegate writes these calls to a log
 * whose order is compared as one string. The picture test reuses one picture object and compares
 * ink counts and serials between states.
 */
#include "PlatformTestSupport.h"
#include "stage/platform/linux/STCustomUITextField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage {
namespace {

// Counts the picture's pixels whose alpha is above half.
int inkedPixels(const STNativeSubview::Picture& picture) {
    // Four bytes make a pixel and the fourth is alpha, so faint edge pixels of 128 or less are not
    // counted.
    int n = 0;
    for (int i = 0; i < picture.width * picture.height; i++)
        if (picture.rgba[i * 4 + 3] > 128) n++;
    return n;
}

// Records the delegate's questions and answers from a table.
class ScriptedDelegate : public STTextFieldDelegate {
public:
    bool textFieldShouldBeginEditing(STCustomUITextField*) override {
        log.push_back("begin");
        return allowBegin;
    }
    bool textFieldShouldEndEditing(STCustomUITextField*) override {
        log.push_back("end");
        return true;
    }
    bool textFieldShouldReturn(STCustomUITextField*) override {
        log.push_back("return");
        return false;
    }
    bool shouldChangeCharactersInRange(STCustomUITextField*, size_t location, size_t length,
                                       const std::string& replacement) override {
        log.push_back("change " + std::to_string(location) + "," + std::to_string(length) + " '" + replacement + "'");
        return true;
    }
    void textChanged(STCustomUITextField*) override { log.push_back("changed"); }
    bool allowBegin = true;
    std::vector<std::string> log;
};

std::string joinedLog(const std::vector<std::string>& log) {
    std::string out;
    for (const std::string& entry : log) out += (out.empty() ? "" : "|") + entry;
    return out;
}

class STCustomUITextFieldTest : public test::HeadlessViewTest {
protected:
    void SetUp() override { makeView(160, 120); }
};

TEST_F(STCustomUITextFieldTest, TheDelegateHearsRangesInUtf16UnitsAndTheReturnKey) {
    STCustomUITextField field(Rect(0, 0, 100, 30));
    ScriptedDelegate delegate;
    field.setDelegate(&delegate);
    // The field refuses before it asks the delegate: the log below holds two "begin" entries for
    // three attempts.
    EXPECT_FALSE(field.becomeFirstResponder());  // not on a view
    field.addToView(eaglview);
    delegate.allowBegin = false;
    EXPECT_FALSE(field.becomeFirstResponder());
    delegate.allowBegin = true;
    ASSERT_TRUE(field.becomeFirstResponder());
    // This character takes four bytes in UTF-8 but two UTF-16 units, so the "a" after it goes in
    // at location 2. The second backspace must remove both units at once, as range 0,2.
    eaglview->insertText("\xF0\x9F\x98\x80");
    eaglview->insertText("a");
    eaglview->deleteBackward();
    eaglview->deleteBackward();
    // A line break is reported as the return key and not as a change, so the text stays empty and
    // the focus is kept.
    eaglview->insertText("\n");
    EXPECT_EQ(joinedLog(delegate.log),
              "begin|begin|change 0,0 '\xF0\x9F\x98\x80'|changed|change 2,0 'a'|changed|change 2,1 ''|changed|"
              "change 0,2 ''|changed|return");
    EXPECT_EQ(field.text(), "");
    EXPECT_TRUE(field.isFirstResponder());
    // Leaving the view also gives up the focus, so the view is not left pointing at a field that
    // is about to be destroyed.
    field.removeFromSuperview();
    EXPECT_FALSE(field.isFirstResponder());
    EXPECT_EQ(eaglview->textResponder(), nullptr);
    EXPECT_TRUE(eaglview->subviews().empty());
}

TEST_F(STCustomUITextFieldTest, ThePictureShowsTheTextBulletsOrThePlaceholderAndNothingWhenHidden) {
    STCustomUITextField field(Rect(10, 20, 120, 30));
    field.setFont("", 20);
    field.setTextColor(1, 0, 0, 1);
    STNativeSubview::Picture picture;
    EXPECT_FALSE(field.picture(eaglview->bounds(), picture));  // not on a view
    field.addToView(eaglview);
    ASSERT_TRUE(field.picture(eaglview->bounds(), picture));
    EXPECT_TRUE(picture.rect.equals(Rect(10, 20, 120, 30)));
    // With neither text nor placeholder the field still yields a picture, but nothing is inked in
    // it.
    EXPECT_EQ(inkedPixels(picture), 0);

    field.setPlaceholder("name");
    ASSERT_TRUE(field.picture(eaglview->bounds(), picture));
    const int placeholderInk = inkedPixels(picture);
    EXPECT_GT(placeholderInk, 0);

    field.setText("iii");
    ASSERT_TRUE(field.picture(eaglview->bounds(), picture));
    // Saved now because the same picture object is filled again below.
    const uint64_t textSerial = picture.serial;
    const int textInk = inkedPixels(picture);
    EXPECT_GT(textInk, 0);
    // Red text: the most inked pixel is red.
    bool red = false;
    for (int i = 0; i < picture.width * picture.height; i++)
        if (picture.rgba[i * 4 + 3] > 200 && picture.rgba[i * 4] > 200 && picture.rgba[i * 4 + 1] < 50) red = true;
    EXPECT_TRUE(red);

    field.setSecureTextEntry(true);
    ASSERT_TRUE(field.picture(eaglview->bounds(), picture));
    // The text itself has not changed, only the way it is shown, and that alone must give the
    // picture a new serial.
    EXPECT_NE(picture.serial, textSerial);
    // A different amount of ink than the three narrow letters shows that something else is drawn
    // in their place.
    EXPECT_NE(inkedPixels(picture), textInk);

    field.setHidden(true);
    EXPECT_FALSE(field.picture(eaglview->bounds(), picture));
}

}  // namespace
}  // namespace stage

/*
 * Drives text fields directly and through the shared WindowServer, and checks which edits a
 * delegate can stop, where the focus goes and when keyboard notifications are sent. The window
 * tests tap a field to focus it, and the server then passes typed text to that first responder.
 * The notice that the keyboard is shown waits for the main loop, while the one for hiding arrives
 * as the field resigns. The notification centre is shared by the process, so tests that add
 * observers remove them again. The last two tests cover the centre itself and check that typed
 * secrets stay out of the log.
 */
#include "ComPlatfrom/kit/TextField.h"
#include "ComPlatfrom/kit/Window.h"
#include "stage/foundation/Log.h"

#include "AccountKitFixture.h"

namespace stage::account::test {

using TextFieldTest = AccountKitTest;

namespace {
// Allows at most `limit` UTF-16 units, like the account screens' fields.
class LimitDelegate : public TextFieldDelegate {
public:
    explicit LimitDelegate(uint64_t limit) : limit_(limit) {}
    bool shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& text) override {
        // Recorded before the decision, so refused changes are in the list too.
        ranges.push_back(range);
        // The length after the change, in UTF-16 units: current minus replaced plus new. With
        // "abcd" and a limit of 6, adding "efg" gives 4 - 0 + 3 = 7 and is refused. This relies on
        // the range lying within the field's text.
        return utf16Length(field.text()) - range.length + utf16Length(text) <= limit_;
    }
    bool textFieldShouldReturn(TextField&) override {
        ++returns;
        return true;
    }
    bool textFieldShouldBeginEditing(TextField&) override { return allowEditing; }
    std::vector<TextRange> ranges;
    int returns = 0;
    bool allowEditing = true;

private:
    uint64_t limit_;
};
}  // namespace

TEST_F(TextFieldTest, DelegateRefusesAPasteWholeWhileAnInputMethodCommitGoesThrough) {
    auto field = TextField::create(Rect(0, 0, 200, 30));
    auto delegate = std::make_shared<LimitDelegate>(6);
    field->setDelegate(delegate);
    int changes = 0;
    field->addEditingChangedTarget([&](TextField&) { ++changes; });
    EXPECT_TRUE(field->insertText("abcd"));
    EXPECT_FALSE(field->insertText("efg"));  // a paste of three: refused as one change
    EXPECT_EQ(field->text(), "abcd");
    ASSERT_EQ(delegate->ranges.size(), 2u);
    // An insertion at the end: the range starts behind the four units already there and replaces
    // none.
    EXPECT_EQ(delegate->ranges[1].location, 4u);
    EXPECT_EQ(delegate->ranges[1].length, 0u);
    // Takes the field to 4 + 3 = 7 units although the limit is 6, because committed text is not
    // held to the delegate's answer.
    field->commitText("中文字");
    EXPECT_EQ(field->text(), "abcd中文字");
    // One for "abcd" and one for the commit; the refused paste reports no change.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text(), "abcd中文");
    // A deletion is put to the delegate as well, here as the seventh unit. It passes because 7 - 1
    // + 0 = 6 is within the limit.
    EXPECT_EQ(delegate->ranges.back().location, 6u);
    EXPECT_EQ(delegate->ranges.back().length, 1u);
    EXPECT_TRUE(field->pressReturn());
    EXPECT_EQ(delegate->returns, 1);
}

TEST_F(TextFieldTest, DeletingASurrogatePairRemovesBothUnits) {
    auto field = TextField::create(Rect(0, 0, 200, 30));
    auto delegate = std::make_shared<LimitDelegate>(100);
    field->setDelegate(delegate);
    // The four bytes are one character outside the basic plane, which takes two UTF-16 units, so
    // the text has 1 + 2 = 3. Deleting a single unit would leave half a pair, so the range has to
    // be two units from position 1.
    field->setText("a\xF0\x9F\x98\x80");
    EXPECT_EQ(utf16Length(field->text()), 3u);
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(delegate->ranges.back().location, 1u);
    EXPECT_EQ(delegate->ranges.back().length, 2u);
}

TEST_F(TextFieldTest, FirstResponderGetsKeyboardTextAndTheNotificationsCarryTheEndFrame) {
    auto window = Window::create(Rect(0, 0, 667, 375));
    auto field = TextField::create(Rect(100, 100, 200, 30));
    window->addSubview(field);
    window->makeKeyAndVisible();
    WindowServer& server = WindowServer::shared();
    server.setKeyboardHeight(162);
    // Only its address is used, as the key under which the observers are added and later removed.
    const int owner = 0;
    std::vector<std::pair<std::string, std::vector<double>>> heard;
    for (const char* name : {kKeyboardDidShowNotification, kKeyboardWillHideNotification})
        PlatformNotificationCenter::defaultCenter().addObserver(&owner, name, [&heard, name](const BridgeValue& info) {
            std::vector<double> frame;
            // Reads the four values by key from either notification, so both have to carry the
            // full frame.
            for (const char* key : {"x", "y", "width", "height"}) frame.push_back(info.get(key)->number);
            heard.push_back({name, frame});
        });
    // No field has the focus yet, so there is nothing to take the text and the server reports
    // false.
    EXPECT_FALSE(server.insertText("x"));
    // Inside the field, which covers 100 to 300 across and 100 to 130 down.
    EXPECT_TRUE(server.tap(Point(150, 110)));
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(server.firstResponder(), field);
    EXPECT_TRUE(heard.empty());  // posted from the loop
    MainLoop::main().runPending();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, kKeyboardDidShowNotification);
    // The keyboard sits at the bottom over the full width: its top is 375 - 162 = 213.
    EXPECT_EQ(heard[0].second, (std::vector<double>{0, 375 - 162, 667, 162}));
    EXPECT_TRUE(server.insertText("ab"));
    EXPECT_TRUE(server.deleteBackward());
    EXPECT_EQ(field->text(), "a");
    // A refusing delegate stops typed text but not an input method's commit.
    auto refuse = std::make_shared<LimitDelegate>(1);
    field->setDelegate(refuse);
    // True here means that a field received the input, not that its text changed. The limit is 1
    // and the field already holds "a", so the "b" is refused, as the text checked below confirms.
    EXPECT_TRUE(server.insertText("b"));
    EXPECT_TRUE(server.commitText("中文"));
    EXPECT_EQ(field->text(), "a中文");
    field->resignFirstResponder();
    // Heard without running the loop, unlike the show notification.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].first, kKeyboardWillHideNotification);
    EXPECT_EQ(server.firstResponder(), nullptr);
    // The observers hold references to the local vector, so they have to be gone before it is.
    PlatformNotificationCenter::defaultCenter().removeObserver(&owner);
}

TEST_F(TextFieldTest, AFocusMovingBetweenFieldsKeepsTheKeyboardUp) {
    auto window = Window::create(Rect(0, 0, 667, 375));
    auto first = TextField::create(Rect(100, 100, 200, 30));
    auto second = TextField::create(Rect(100, 200, 200, 30));
    window->addSubview(first);
    window->addSubview(second);
    window->makeKeyAndVisible();
    WindowServer& server = WindowServer::shared();
    server.setKeyboardHeight(162);
    const int owner = 0;
    std::vector<std::string> heard;
    for (const char* name : {kKeyboardDidShowNotification, kKeyboardWillHideNotification})
        PlatformNotificationCenter::defaultCenter().addObserver(
            &owner, name, [&heard, name](const BridgeValue&) { heard.push_back(name); });
    EXPECT_TRUE(server.tap(Point(150, 110)));
    MainLoop::main().runPending();
    // Tapped, then focused by code: each move shows the keyboard again and never hides it.
    EXPECT_TRUE(server.tap(Point(150, 210)));
    // Focusing the second field ends editing in the first; one field at a time is the first
    // responder.
    EXPECT_FALSE(first->isEditing());
    EXPECT_TRUE(second->isEditing());
    EXPECT_TRUE(first->becomeFirstResponder());
    EXPECT_FALSE(second->isEditing());
    EXPECT_EQ(server.firstResponder(), first);
    // Both moves are waiting by now, and each posts its own show notification; they are not merged
    // into one.
    MainLoop::main().runPending();
    const std::string show = kKeyboardDidShowNotification;
    // One show for the first tap, one for the second and one for the focus set by code, with no
    // hide between them.
    EXPECT_EQ(heard, (std::vector<std::string>{show, show, show}));
    first->resignFirstResponder();
    EXPECT_EQ(heard.back(), kKeyboardWillHideNotification);
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_EQ(server.firstResponder(), nullptr);
    PlatformNotificationCenter::defaultCenter().removeObserver(&owner);
}

TEST_F(TextFieldTest, DelegateCanRefuseEditing) {
    auto field = TextField::create(Rect(0, 0, 200, 30));
    auto delegate = std::make_shared<LimitDelegate>(6);
    delegate->allowEditing = false;
    field->setDelegate(delegate);
    // The delegate is asked before the focus is taken, so a refusal leaves the field not editing
    // and the call returns false.
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
}

TEST_F(TextFieldTest, SecureEntryDrawsBulletsNotTheText) {
    auto shown = TextField::create(Rect(0, 0, 200, 30));
    auto secret = TextField::create(Rect(0, 0, 200, 30));
    auto bullets = TextField::create(Rect(0, 0, 200, 30));
    shown->setText("pass12");
    secret->setText("pass12");
    secret->setSecureTextEntry(true);
    // Six bullets in UTF-8, one for each character of "pass12", as plain text in an ordinary
    // field.
    bullets->setText("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_TRUE(secret->isSecureTextEntry());
    EXPECT_EQ(secret->renderToBitmap(1, true)->rgba(), bullets->renderToBitmap(1, true)->rgba());
    // Guards the comparison above: if nothing were drawn at all, the secure field and the bullets
    // would also match.
    EXPECT_NE(secret->renderToBitmap(1, true)->rgba(), shown->renderToBitmap(1, true)->rgba());
}

}  // namespace stage::account::test

namespace stage::account::test {

TEST(NotificationCenterTest, RemovesByOwnerAndNameAndCounts) {
    PlatformNotificationCenter& center = PlatformNotificationCenter::defaultCenter();
    // Two separate variables with equal values; the centre tells owners apart by address.
    const int a = 0, b = 0;
    int heard = 0;
    center.addObserver(&a, "KitTestOne", [&](const BridgeValue&) { ++heard; });
    center.addObserver(&a, "KitTestTwo", [&](const BridgeValue&) { ++heard; });
    center.addObserver(&b, "KitTestOne", [&](const BridgeValue&) { ++heard; });
    EXPECT_EQ(center.observerCount("KitTestOne"), 2u);
    // Removes one owner's entry for one name. The other owner keeps KitTestOne and the same owner
    // keeps KitTestTwo.
    center.removeObserver(&a, "KitTestOne");
    EXPECT_EQ(center.observerCount("KitTestOne"), 1u);
    EXPECT_EQ(center.observerCount("KitTestTwo"), 1u);
    center.post("KitTestOne", BridgeValue());
    // Already counted here, so post() calls the remaining observer before it returns.
    EXPECT_EQ(heard, 1);
    // Without a name, everything the owner still has is removed. The lambdas refer to the local
    // counter and must not outlive it.
    center.removeObserver(&a);
    center.removeObserver(&b);
    EXPECT_EQ(center.observerCount("KitTestOne") + center.observerCount("KitTestTwo"), 0u);
}

}  // namespace stage::account::test

namespace stage::account::test {

using TextFieldLogTest = AccountKitTest;

// Typing into a secure field, moving the keyboard and drawing the screen log nothing that
// holds the text.
TEST_F(TextFieldLogTest, NoLogLineCarriesAFieldText) {
    // Static, so that the forwarder lambda can use it without a capture. It keeps its contents
    // between runs in one process, hence the clear.
    static std::vector<std::string> lines;
    lines.clear();
    stage::setLogForwarder([](const char* line) { lines.emplace_back(line); });
    // Turned on so that anything logged only in debug mode is searched as well.
    VADedAdedivuz::sharedVADedAdedivuz()->setGameDebugMode(true);
    auto window = Window::create(Rect(0, 0, 667, 375));
    auto field = TextField::create(Rect(10, 10, 200, 30));
    field->setSecureTextEntry(true);
    window->addSubview(field);
    window->makeKeyAndVisible();
    WindowServer::shared().tap(Point(20, 20));
    WindowServer::shared().insertText("Secret99");
    // A newline goes in as typed text but is not stored: the field still holds exactly "Secret99"
    // afterwards.
    WindowServer::shared().insertText("\n");
    MainLoop::main().runPending();
    WindowServer::shared().renderScreen(1);
    field->resignFirstResponder();
    // Stops the capture before the collected lines are read, so the vector no longer changes.
    stage::setLogForwarder(nullptr);
    // Shows that the text really reached the field; otherwise a log without it would prove
    // nothing.
    EXPECT_EQ(field->text(), "Secret99");
    for (const std::string& line : lines) EXPECT_EQ(line.find("Secret99"), std::string::npos) << line;
}

}  // namespace stage::account::test

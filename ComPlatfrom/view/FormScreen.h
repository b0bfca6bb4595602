#pragma once
// What the account platform's form screens share: a full-screen view holding a scroll
// view with one centred panel (back button, title, fields, OK button), keyboard avoidance
// for the lowest input, the passport request with its reply classification, the tips, and
// the stacking of a child screen over its opener with a slide.
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/TextField.h"
#include "ComPlatfrom/kit/View.h"
#include "ComPlatfrom/load/LoadData.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stage::account {

class ScrollView;

class FormScreen : public View, public TextFieldDelegate, public LoadDataDelegate {
public:
    // The single field of a one-field screen, found by this tag in the panel.
    static constexpr int kSingleFieldTag = 5076;
    static constexpr int64_t kNetworkFailureTip = 403;
    // Nicknames: at most this display width.
    static constexpr uint64_t kNicknameWidth = 16;
    static constexpr uint64_t kPasswordLimit = 12;
    static constexpr uint64_t kPhoneLimit = 11;
    static constexpr uint64_t kCodeLimit = 6;

    ~FormScreen() override;

    const std::shared_ptr<View>& mMainView() const { return mainView_; }
    const std::shared_ptr<ScrollView>& scrollView() const { return scroll_; }

    // Back button: resigns every field and, when a delegate is set, hands control back.
    void clickBack();
    void tapShadeView();
    // Keyboard avoidance; the notifications call these with the keyboard's height in the
    // current orientation.
    void keyboardDidShow(double keyboardHeight);
    void keyboardWillHide();
    // The opener reports a rotation: full-screen frame, offset back to zero, re-centred;
    // an open child screen follows.
    virtual void runOrientation(int64_t orientation, Size size);

    // Classifies the reply: other types are ignored; none or empty shows the screen's
    // failure text, a refusal its tip (both on the panel); success goes to the screen.
    void finishLoadDataWithType(int64_t type, const BridgeValue* receiveDic) override;

    bool textFieldShouldBeginEditing(TextField& field) override;
    bool textFieldShouldReturn(TextField& field) override;
    bool shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) override;
    void touchEnded(intptr_t id, Point point) override;
    void touchBegan(intptr_t, Point) override {}
    void touchMoved(intptr_t, Point) override {}
    void touchCancelled(intptr_t) override {}

    // Opening a child screen over `opener`: keyboard observation is the opener's business;
    // the child is centred, tagged, added and slid in from the right.
    static void presentChild(View& opener, View& openerPanel, const std::shared_ptr<FormScreen>& child, int tag);
    // The child with `tag`, if present, slides back out and is removed.
    static void dismissChild(View& opener, View& openerPanel, int tag);
    // A screen's open child with `tag` follows a rotation.
    static void rotateChild(View& opener, int tag, int64_t orientation, Size size);

protected:
    explicit FormScreen(const Rect& frame) : View(frame) {}
    static Rect screenFrame();
    template <class Screen>
    std::shared_ptr<Screen> selfAs() {
        return std::static_pointer_cast<Screen>(shared_from_this());
    }
    template <class Screen>
    Button::Action action(void (Screen::*method)()) {
        std::weak_ptr<Screen> weak = selfAs<Screen>();
        return [weak, method](Button&) {
            if (std::shared_ptr<Screen> screen = weak.lock()) ((*screen).*method)();
        };
    }

    // ---- building, in the order the views are added ----
    // Screen view, scroll view and panel with its back button and title.
    void buildFrame(double panelHeight, const std::string& title);
    // A field with the form's text style, this screen as its delegate; resigned by
    // endEditing. `filled` gives it the grey rounded background of a first field.
    std::shared_ptr<TextField> makeField(const Rect& frame, const std::string& placeholder, ReturnKeyType key,
                                         bool secure, bool filled);
    // The first field at (15, 59, 320, 45) in the panel.
    std::shared_ptr<TextField> addFirstField(const std::string& placeholder, ReturnKeyType key, bool secure);
    // The password box at y with its separator and two secure fields.
    void addPasswordBox(double y, const std::string& upperPlaceholder, const std::string& lowerPlaceholder);
    // The OK button centred, its bottom `bottomGap` above the panel's bottom.
    std::shared_ptr<Button> addOkButton(double bottomGap, Button::Action onClick);

    void initKeyboardNotification();
    void closeKeyboardNotification();
    void endEditing();

    // Hands control to the opener: stops observing the keyboard and makes the delegate
    // call; false (and nothing done) when no delegate is set any more.
    template <class Delegate, class Call>
    bool handOver(const std::weak_ptr<Delegate>& delegate, Call call) {
        std::shared_ptr<Delegate> opener = delegate.lock();
        if (!opener) return false;
        closeKeyboardNotification();
        call(*opener);
        return true;
    }

    // Stops observing the keyboard and opens `child` (its delegate already set) over this
    // screen; nothing when a child with that tag is already open.
    void openChild(const std::shared_ptr<FormScreen>& child, int tag);
    // A child's report: none brings this screen back (keyboard observed again, the child
    // slid out); a finished flow's panel goes up unchanged through passUp.
    void childReturned(const ViewPtr& view);
    virtual void passUp(const ViewPtr& view);

    // The phone number field of the two phone screens (tag 5076, number pad, 11 units).
    std::shared_ptr<TextField> addPhoneField();
    // Checks the phone number (tip 1 on the screen) and sends it as "acc" with `type`.
    void sendPhoneNumber(int64_t type);

    // Checks the two box fields as a new password typed twice (tips 5, 5, 15 on the
    // screen); true when they pass.
    bool newPasswordAccepted();

    // Sends one request with this screen as its delegate and the overlay over the screen.
    bool sendRequest(int64_t type, const std::string& extra, const std::optional<std::string>& title);
    // Input errors on the screen view; reply errors on the panel.
    void showInputTip(int64_t code);
    void showReplyTip(int64_t code, const std::optional<std::string>& extra);

    // Text-change limits.
    static bool fitsUnits(const TextField& field, TextRange range, const std::string& replacement, uint64_t limit);
    static bool fitsNicknameWidth(const TextField& field, TextRange range, const std::string& replacement);
    // Editing-changed of a nickname field: clears the check flag and cuts any text wider
    // than the limit, whatever the flag said.
    static void limitNickname(TextField& field, bool& checkedFlag);

    // What each screen fills in.
    virtual bool answersType(int64_t type) const = 0;
    virtual std::string failureText(int64_t type) const = 0;
    virtual void replySucceeded(int64_t type, const BridgeValue& reply) = 0;
    // The delegate's value for going back; false when no delegate is set.
    virtual bool reportBack() = 0;
    // The default holds a field to the UTF-16 length given by setUnitLimit, if any.
    virtual bool changeAllowed(TextField& field, TextRange range, const std::string& replacement);
    void setUnitLimit(const TextField& field, uint64_t units) { unitLimits_[&field] = units; }

    std::shared_ptr<View> mainView_;
    std::shared_ptr<ScrollView> scroll_;
    std::shared_ptr<TextField> firstField_;
    std::shared_ptr<View> passwordBox_;
    std::shared_ptr<TextField> upperField_;
    std::shared_ptr<TextField> lowerField_;
    std::vector<std::weak_ptr<TextField>> fields_;
    // The tag of the child screen this one opens, 0 for none.
    int childTag_ = 0;
    // Set when a success has ended the screen's task: later replies change nothing.
    bool finished_ = false;

private:
    std::map<const TextField*, uint64_t> unitLimits_;
    double bottomOf(const View& view) const;
    double bottomOfField(const TextField& field) const;
    double keyboardTop(double keyboardHeight) const;
};

}  // namespace stage::account

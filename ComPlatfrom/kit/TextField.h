#pragma once
// A one-line text field: placeholder, font, colour, a left view, secure entry (one bullet
// per character, the text never drawn nor logged), return-key and keyboard kinds, a
// delegate and editing-changed targets. Typed text (insertText) is checked by the
// delegate, a paste as one change; text committed by an input method (commitText) is not.
// Lengths and ranges count UTF-16 units.
#include "ComPlatfrom/kit/Utf16.h"
#include "ComPlatfrom/kit/View.h"

namespace stage::account {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField& field) {
        (void)field;
        return true;
    }
    virtual bool shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) {
        (void)field;
        (void)range;
        (void)replacement;
        return true;
    }
    virtual bool textFieldShouldReturn(TextField& field) {
        (void)field;
        return true;
    }
};

class TextField : public View {
public:
    using Action = std::function<void(TextField&)>;
    static std::shared_ptr<TextField> create(const Rect& frame);
    // `text` with the UTF-16 range replaced; a range past the end stops at the end and
    // never splits a character.
    static std::string changedText(const std::string& text, TextRange range, const std::string& replacement);

    const std::string& text() const { return text_; }
    // Sets the text as it stands (no delegate, no targets).
    void setText(const std::string& text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& placeholder);
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return color_; }
    void setTextColor(const Color& color);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure);
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setReturnKeyType(ReturnKeyType type) { returnKey_ = type; }
    KeyboardType keyboardType() const { return keyboard_; }
    void setKeyboardType(KeyboardType type) { keyboard_ = type; }
    // A 10 x 10 view at the left edge by default; the text starts after it.
    void setLeftView(const std::shared_ptr<View>& view);
    std::shared_ptr<View> leftView() const { return leftView_; }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
    void addEditingChangedTarget(Action action) { changed_.push_back(std::move(action)); }

    // Typed or pasted text at the end, if the delegate agrees.
    bool insertText(const std::string& text);
    // Text an input method committed: not offered to the delegate.
    void commitText(const std::string& text);
    // Removes the last character, if the delegate agrees.
    bool deleteBackward();
    // The return key: asks the delegate.
    bool pressReturn();

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isEditing() const { return editing_; }

    void touchEnded(intptr_t id, Point point) override;
    void touchBegan(intptr_t, Point) override {}
    void touchMoved(intptr_t, Point) override {}
    void touchCancelled(intptr_t) override {}

protected:
    explicit TextField(const Rect& frame) : View(frame) {}
    void drawContent(Canvas& canvas) const override;
    void didMoveToWindow() override;

private:
    void changed();
    bool offer(TextRange range, const std::string& replacement);
    std::string text_;
    std::string placeholder_;
    Font font_ = Font::system(17);
    Color color_ = Color::black();
    bool secure_ = false;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    KeyboardType keyboard_ = KeyboardType::Default;
    std::shared_ptr<View> leftView_;
    std::weak_ptr<TextFieldDelegate> delegate_;
    std::vector<Action> changed_;
    bool editing_ = false;
};

}  // namespace stage::account

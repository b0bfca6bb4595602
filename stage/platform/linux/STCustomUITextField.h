#pragma once

// Stand-in for the phone's native one-line text field that the edit box puts over the GL
// view while the user types.
// Replaces: the platform text field subclass with its text rectangle inset, its delegate
//   answers (should begin, should end, should return, should change characters) and its
//   editing-changed action, the keyboard and return-key types, secure entry,
//   autocapitalisation and autocorrection.
// Supports: text typed through the GL view (SDL text input, insertText, deleteBackward)
//   appended at the end or deleted from the end; "\n" as the return key; its picture
//   (text or one bullet per character, else the placeholder) drawn with the system font.
// Does not support: a caret, selection, editing inside the text, copy and paste menus,
//   keyboard types other than as stored values, autocapitalisation or autocorrection
//   being applied (they are stored only).

#include "stage/platform/linux/STEAGLView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace stage {

class STCustomUITextField;

// The field's delegate; every answer is asked on the main thread.
class STTextFieldDelegate {
public:
    virtual ~STTextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(STCustomUITextField* field) = 0;
    virtual bool textFieldShouldEndEditing(STCustomUITextField* field) = 0;
    virtual bool textFieldShouldReturn(STCustomUITextField* field) = 0;
    // The range is in UTF-16 units of the current text.
    virtual bool shouldChangeCharactersInRange(STCustomUITextField* field, size_t location, size_t length,
                                               const std::string& replacement) = 0;
    // After every edit (the editing-changed action).
    virtual void textChanged(STCustomUITextField* field) = 0;
};

class STCustomUITextField : public STNativeSubview {
public:
    // The platform's enumeration values.
    static constexpr int kKeyboardTypeDefault = 0;
    static constexpr int kReturnKeyDefault = 0;

    explicit STCustomUITextField(const Rect& frame);
    ~STCustomUITextField() override;

    // ---- STNativeSubview ----
    const char* className() const override { return "STCustomUITextField"; }
    bool isFirstResponder() const override { return _firstResponder; }
    // Asks the delegate; false when it refuses. The view's keyboard hide notices follow.
    bool resignFirstResponder() override;
    bool picture(const Rect& viewBounds, Picture& out) override;
    // Appends UTF-8 text at the end; "\n" is the return key. Text that is not valid
    // UTF-8 is refused whole.
    void insertText(const std::string& text) override;
    // Deletes the last character.
    void deleteBackward() override;

    // Needs a superview; asks the delegate. The view's keyboard show notices follow.
    bool becomeFirstResponder();
    // Adds the field to the view's subviews (retaining the view) / takes it out (resigning
    // first, without asking the delegate).
    void addToView(STEAGLView* view);
    void removeFromSuperview();
    STEAGLView* superview() const { return _superview; }

    void setDelegate(STTextFieldDelegate* delegate) { _delegate = delegate; }

    const std::string& text() const { return _text; }
    // Sets the text as it is (no delegate asked).
    void setText(const std::string& text);
    const std::string& placeholder() const { return _placeholder; }
    void setPlaceholder(const std::string& placeholder);
    // View points, origin top left.
    const Rect& frame() const { return _frame; }
    void setFrame(const Rect& frame);
    // The text rectangle: the bounds inset by `inset` points on every side.
    void setTextInset(float inset);
    Rect textRectForBounds(const Rect& bounds) const;
    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden);
    bool isSecureTextEntry() const { return _secure; }
    void setSecureTextEntry(bool secure);
    int keyboardType() const { return _keyboardType; }
    void setKeyboardType(int type) { _keyboardType = type; }
    int returnKeyType() const { return _returnKeyType; }
    void setReturnKeyType(int type) { _returnKeyType = type; }
    int autocapitalizationType() const { return _autocapitalization; }
    void setAutocapitalizationType(int type) { _autocapitalization = type; }
    int autocorrectionType() const { return _autocorrection; }
    void setAutocorrectionType(int type) { _autocorrection = type; }
    // An empty or unknown name means the system font.
    void setFont(const std::string& name, float size);
    const std::string& fontName() const { return _fontName; }
    float fontSize() const { return _fontSize; }
    // Components 0..1.
    void setTextColor(float r, float g, float b, float a);

    // UTF-16 units of a UTF-8 text; false (length 0) when it is not valid UTF-8.
    static bool utf16Length(const std::string& utf8, size_t& length);

private:
    void changed();

    STTextFieldDelegate* _delegate = nullptr;
    STEAGLView* _superview = nullptr;
    bool _firstResponder = false;
    std::string _text;
    size_t _textUtf16 = 0;
    std::string _placeholder;
    Rect _frame;
    float _inset = 0;
    bool _hidden = false;
    bool _secure = false;
    int _keyboardType = kKeyboardTypeDefault;
    int _returnKeyType = kReturnKeyDefault;
    int _autocapitalization = 0;
    int _autocorrection = 0;
    std::string _fontName;
    float _fontSize = 12;
    float _color[4] = {0, 0, 0, 1};
    // The drawn picture, made again when the serial moved on.
    std::vector<uint8_t> _pixels;
    uint64_t _serial = 1;
    uint64_t _drawnSerial = 0;
    int _pixelWidth = 0;
    int _pixelHeight = 0;
};

}  // namespace stage

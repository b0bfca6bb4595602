#pragma once

#include "stage/extension/EditBoxImpl.h"
#include "stage/platform/linux/STCustomUITextField.h"

#include <memory>
#include <string>

namespace stage {
class Label;
}

namespace stage::extension {

// The edit box's platform half: two labels in the box show the text (or its mask) and the
// placeholder while the user is not typing; a native text field over the GL view takes
// the typing, and this object answers as the field's delegate.
class EditBoxImplLinux : public EditBoxImpl, public STTextFieldDelegate {
public:
    explicit EditBoxImplLinux(EditBox* editBox);
    // Takes the field off the view (resigning it without asking) before anything goes.
    ~EditBoxImplLinux() override;

    bool initWithSize(const Size& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const Color3B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color3B& color) override;
    void setInputMode(EditBox::InputMode inputMode) override;
    void setInputFlag(EditBox::InputFlag inputFlag) override;
    void setMaxLength(int maxLength) override;
    int getMaxLength() override;
    void setReturnType(EditBox::KeyboardReturnType returnType) override;
    bool isEditing() override;
    void setText(const char* text) override;
    // The field's text without object replacement characters (U+FFFC).
    const char* getText() override;
    void setPlaceHolder(const char* text) override;
    // Only while editing, or for a negative distance (the view going back).
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const Vec2& pos) override;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void updatePosition(float dt) override;
    void visit() override;
    void onEnter() override;

    void refreshInactiveText();
    void onEndEditing();

    // ---- the field's delegate ----
    bool textFieldShouldBeginEditing(STCustomUITextField* field) override;
    bool textFieldShouldEndEditing(STCustomUITextField* field) override;
    bool textFieldShouldReturn(STCustomUITextField* field) override;
    bool shouldChangeCharactersInRange(STCustomUITextField* field, size_t location, size_t length,
                                       const std::string& replacement) override;
    void textChanged(STCustomUITextField* field) override;

    STCustomUITextField* textField() const { return _textField.get(); }
    Label* label() const { return _label; }
    Label* placeholderLabel() const { return _labelPlaceHolder; }

private:
    void setInactiveText(const std::string& text);
    void adjustTextFieldPosition();
    // The GL view's scale, halved in retina mode.
    Size nativeSize(const Size& size) const;

    Label* _label = nullptr;
    Label* _labelPlaceHolder = nullptr;
    Size _contentSize;
    Vec2 _position;
    Vec2 _anchorPoint{0.5f, 0.5f};
    std::unique_ptr<STCustomUITextField> _textField;
    int _maxTextLength = -1;
    bool _inRetinaMode = false;
    bool _editState = false;
    std::string _text;
};

}  // namespace stage::extension

#pragma once

#include "stage/foundation/IMEDelegate.h"
#include "stage/foundation/Types.h"
#include "stage/text/Label.h"

#include <cstddef>
#include <string>

namespace stage {

class TextFieldDelegate;

// An editable label. While attached to the input method it takes typed text and
// backspaces, whole UTF-8 characters at a time, and shows the entered text (bullets in
// secure mode) in the text colour, or, while nothing is entered, the placeholder in the
// placeholder colour. A line feed ends the input: the field detaches and the keyboard
// closes. Constructing the field registers it with the IMEDispatcher; destroying it
// unregisters it.
class TextFieldTTF : public Label, public IMEDelegate {
public:
    // The bullet shown per byte of entered text in secure mode (U+2022).
    static const char* const bulletString;

    TextFieldTTF();
    ~TextFieldTTF() override;

    // Selects the system font and size and shows the placeholder. Returns true.
    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);

    // Not owned; null for none.
    TextFieldDelegate* getDelegate() const { return _delegate; }
    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
    // UTF-8 characters in the entered text.
    int getCharCount() const { return _charCount; }

    // Becomes (stops being) the input target; on success the director's GL view, if any,
    // shows (hides) the keyboard.
    bool attachWithIME() override;
    bool detachWithIME() override;

    virtual const Color4B& getColorSpaceHolder() const { return _colorSpaceHolder; }
    // The placeholder colour (alpha 255 for the three-component form); used the next time
    // the placeholder is shown.
    virtual void setColorSpaceHolder(const Color3B& color);
    virtual void setColorSpaceHolder(const Color4B& color);
    // Shown at once while nothing is entered.
    virtual void setPlaceHolder(const std::string& text);
    virtual const std::string& getPlaceHolder() const { return _placeHolder; }
    // Switching re-applies the entered text, so the display changes at once.
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry() const { return _secureTextEntry; }

    // Without a delegate true, else what the delegate does not veto.
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    // `length` bytes of UTF-8; the input ends at a line feed. Text that is not valid UTF-8
    // is dropped with a log line (a line feed after it still ends the input).
    void insertText(const char* text, size_t length) override;
    // Removes the last whole UTF-8 character; nothing when the field is empty.
    void deleteBackward() override;
    // The entered text (never the placeholder or the bullets).
    const std::string& getContentText() override { return _inputText; }

    // The entered text := text; the label shows it, or the placeholder when it is empty.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _inputText; }
    // Stored and applied to the label at once.
    void setTextColor(const Color4B& color) override;
    // The delegate's onVisit may take over drawing.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

private:
    void showPlaceHolder();

    TextFieldDelegate* _delegate = nullptr;
    int _charCount = 0;
    std::string _inputText;
    std::string _placeHolder;
    Color4B _colorSpaceHolder{127, 127, 127, 255};
    Color4B _colorText = Color4B::WHITE;
    bool _secureTextEntry = false;
};

}  // namespace stage

#pragma once

#include "stage/text/TextFieldDelegate.h"
#include "stage/text/TextFieldTTF.h"

#include <cstddef>
#include <string>

namespace stage::ui {

// The inner field of TextField: a text field that is its own delegate, limits its length
// in UTF-8 characters, can show a mask character per character instead of the text, and
// only raises a pending flag for each input-method happening (attach, detach, insert,
// delete); the widget reports the raised flags from its per-frame update.
class UISTTextField : public TextFieldTTF, public TextFieldDelegate {
public:
    // Autoreleased; an empty placeholder keeps the field's own (empty) one.
    static UISTTextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);

    UISTTextField() = default;
    ~UISTTextField() override;

    // Installs this field as its own delegate.
    void onEnter() override;

    // Cuts text beyond the maximum length at a character boundary (drops it all when the
    // field is full), then inserts as the text field does; re-applies the mask.
    void insertText(const char* text, size_t length) override;
    void deleteBackward() override;

    void setMaxLengthEnabled(bool enable) { _maxLengthEnabled = enable; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    // In UTF-8 characters.
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }
    // The display follows at the next text change.
    void setPasswordEnabled(bool enable) { _passwordEnabled = enable; }
    bool isPasswordEnabled() const { return _passwordEnabled; }
    // Taken only when it is one printable ASCII byte other than space (33..126); anything
    // else is ignored.
    void setPasswordStyleText(const std::string& styleText);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }
    // Shows the mask once per character of `text` (at most max length times while the
    // limit is on); the entered text does not change.
    void setPasswordText(const std::string& text);

    void setAttachWithIME(bool attach) { _attachWithIME = attach; }
    bool getAttachWithIME() const { return _attachWithIME; }
    void setDetachWithIME(bool detach) { _detachWithIME = detach; }
    bool getDetachWithIME() const { return _detachWithIME; }
    void setInsertText(bool insert) { _insertText = insert; }
    bool getInsertText() const { return _insertText; }
    void setDeleteBackward(bool deleteBackward) { _deleteBackward = deleteBackward; }
    bool getDeleteBackward() const { return _deleteBackward; }

    // UTF-8 characters of `text`: its bytes that are not continuation bytes (10xxxxxx).
    static int characterCount(const char* text, size_t length);
    static int characterCount(const std::string& text) { return characterCount(text.data(), text.size()); }
    // The first `count` characters of `text` (all of it when it has no more).
    static std::string firstCharacters(const std::string& text, int count);

    bool onTextFieldAttachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(TextFieldTTF* sender) override;
    // A lone line feed raises nothing; other text raises insert pending and is refused
    // while the field is full.
    bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t length) override;
    bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* text, size_t length) override;

private:
    bool _maxLengthEnabled = false;
    int _maxLength = 0;
    bool _passwordEnabled = false;
    std::string _passwordStyleText = "*";
    bool _attachWithIME = false;
    bool _detachWithIME = false;
    bool _insertText = false;
    bool _deleteBackward = false;
};

}  // namespace stage::ui

#include "stage/ui/UISTTextField.h"

#include "stage/foundation/UTFConvert.h"

#include <new>

namespace stage::ui {

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

UISTTextField* UISTTextField::create(const std::string& placeholder, const std::string& fontName, float fontSize) {
    auto* field = new (std::nothrow) UISTTextField();
    if (!field) return nullptr;
    if (!field->initWithPlaceHolder("", fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    if (!placeholder.empty()) field->setPlaceHolder(placeholder);
    return field;
}

UISTTextField::~UISTTextField() = default;

void UISTTextField::onEnter() {
    TextFieldTTF::onEnter();
    setDelegate(this);
}

// --- counting

int UISTTextField::characterCount(const char* text, size_t length) {
    int count = 0;
    for (size_t i = 0; i < length; ++i)
        if (!isContinuationByte(text[i])) ++count;
    return count;
}

std::string UISTTextField::firstCharacters(const std::string& text, int count) {
    if (count <= 0) return std::string();
    int seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isContinuationByte(text[i])) continue;
        // A lead byte past the last kept character: cut before it.
        if (seen == count) return text.substr(0, i);
        ++seen;
    }
    return text;
}

// --- input

void UISTTextField::insertText(const char* text, size_t length) {
    if (text == nullptr) return;
    const std::string input(text, length);
    // The text field keeps only the bytes before a first line feed (the feed lowers the
    // keyboard and what follows it is dropped), so those bytes are what the limit counts.
    const size_t feed = input.find('\n');
    std::string typed = input.substr(0, feed);
    // Text that is not valid UTF-8 goes on whole, for the text field to drop it: a cut
    // could turn it into valid-looking text.
    if (input != "\n" && _maxLengthEnabled && isLegalUTF8String(typed)) {
        const int current = characterCount(getString());
        if (current >= _maxLength) {
            // An empty field (maximum 0) keeps showing its placeholder.
            if (_passwordEnabled && current > 0) setPasswordText(getString());
            return;
        }
        if (current + characterCount(typed) > _maxLength) typed = firstCharacters(typed, _maxLength - current);
    }
    if (feed != std::string::npos) typed += '\n';
    TextFieldTTF::insertText(typed.data(), typed.size());
    if (_passwordEnabled && getCharCount() > 0) setPasswordText(getString());
}

void UISTTextField::deleteBackward() {
    TextFieldTTF::deleteBackward();
    if (getCharCount() > 0 && _passwordEnabled) setPasswordText(getString());
}

// --- mask

void UISTTextField::setPasswordStyleText(const std::string& styleText) {
    if (styleText.size() > 1) return;
    const int byte = styleText.empty() ? 0 : static_cast<unsigned char>(styleText[0]);
    if (byte < 33 || byte > 126) return;
    _passwordStyleText = styleText;
}

void UISTTextField::setPasswordText(const std::string& text) {
    int count = characterCount(text);
    if (_maxLengthEnabled && count > _maxLength) count = _maxLength;
    std::string mask;
    for (int i = 0; i < count; ++i) mask += _passwordStyleText;
    Label::setString(mask);
}

// --- delegate: raise the flags the widget reports at its next update

bool UISTTextField::onTextFieldAttachWithIME(TextFieldTTF*) {
    _attachWithIME = true;
    return false;
}

bool UISTTextField::onTextFieldDetachWithIME(TextFieldTTF*) {
    _detachWithIME = true;
    return false;
}

bool UISTTextField::onTextFieldInsertText(TextFieldTTF*, const char* text, size_t length) {
    if (length == 1 && text[0] == '\n') return false;
    _insertText = true;
    return _maxLengthEnabled && getCharCount() >= _maxLength;
}

bool UISTTextField::onTextFieldDeleteBackward(TextFieldTTF*, const char*, size_t) {
    _deleteBackward = true;
    return false;
}

}  // namespace stage::ui

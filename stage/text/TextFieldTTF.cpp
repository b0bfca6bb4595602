/*
 * Keeps the entered text in _inputText, apart from what the label displays: the text itself,
 * bullets or the placeholder. Typed bytes pass through insertText, which checks the encoding, asks
 * the delegate and hands the joined text to setString; deleteBackward works the same way from the
 * other end. The overrides reach the label through qualified Label:: calls, so displaying
 * something does not change the entered text.
 */
#include "stage/text/TextFieldTTF.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/UTFConvert.h"
#include "stage/platform/GLView.h"
#include "stage/scene/Director.h"
#include "stage/text/TextFieldDelegate.h"

#include <cstring>

namespace stage {

namespace {

// The cast matters where char is signed: byte 0x80 would then be -128 and fail the range test.
bool isContinuationByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 && byte <= 0xBF;
}

// Lead bytes, that is characters in valid UTF-8.
int countUTF8Characters(const char* text, size_t length) {
    int count = 0;
    for (size_t i = 0; i < length; ++i)
        if (!isContinuationByte(text[i])) ++count;
    return count;
}

bool isValidUTF8(const char* text, size_t length) {
    const auto* source = reinterpret_cast<const UTF8*>(text);
    return isLegalUTF8String(&source, source + length);
}

void setKeyboardState(bool open) {
    if (GLView* view = Director::getInstance()->getOpenGLView()) view->setIMEKeyboardState(open);
}

}  // namespace

const char* const TextFieldTTF::bulletString = "\xE2\x80\xA2";

TextFieldTTF::TextFieldTTF() : Label(nullptr, TextHAlignment::LEFT, TextVAlignment::TOP) {}

TextFieldTTF::~TextFieldTTF() = default;

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                       float fontSize) {
    _placeHolder = placeholder;
    setSystemFontName(fontName);
    setSystemFontSize(fontSize);
    showPlaceHolder();
    return true;
}

// ---- input method ----

bool TextFieldTTF::attachWithIME() {
    if (!IMEDelegate::attachWithIME()) return false;
    setKeyboardState(true);
    return true;
}

bool TextFieldTTF::detachWithIME() {
    if (!IMEDelegate::detachWithIME()) return false;
    setKeyboardState(false);
    return true;
}

// The delegate answers whether to refuse, so its answer is inverted here.
bool TextFieldTTF::canAttachWithIME() {
    return _delegate == nullptr || !_delegate->onTextFieldAttachWithIME(this);
}

bool TextFieldTTF::canDetachWithIME() {
    return _delegate == nullptr || !_delegate->onTextFieldDetachWithIME(this);
}

void TextFieldTTF::insertText(const char* text, size_t length) {
    if (text == nullptr) return;
    // Only the bytes before a first line feed are text; the line feed ends the input.
    const auto* lineFeed = static_cast<const char*>(std::memchr(text, '\n', length));
    // For "ab\ncd" this keeps "ab"; the bytes after the line feed are dropped.
    std::string insert(text, lineFeed != nullptr ? static_cast<size_t>(lineFeed - text) : length);

    if (!insert.empty()) {
        if (!isValidUTF8(insert.data(), insert.size())) {
            // Stored, it would leave half characters behind for backspace and the label.
            log("TextFieldTTF: typed text is not valid UTF-8 and is dropped");
        } else {
            // A refusal leaves the whole call, so a line feed behind the refused text does not end
            // the input either.
            if (_delegate != nullptr && _delegate->onTextFieldInsertText(this, insert.data(), insert.size()))
                return;
            _charCount += countUTF8Characters(insert.data(), insert.size());
            setString(_inputText + insert);
        }
    }

    if (lineFeed == nullptr) return;
    if (_delegate != nullptr && _delegate->onTextFieldInsertText(this, "\n", 1)) return;
    detachWithIME();
}

void TextFieldTTF::deleteBackward() {
    if (_inputText.empty()) return;
    // Back from the end over continuation bytes to the last character's lead byte.
    size_t start = _inputText.size() - 1;
    while (start > 0 && isContinuationByte(_inputText[start])) --start;
    // For "a" followed by the three-byte bullet, start moves from 3 to 1 and count is 3, so the
    // bullet goes as a whole.
    const size_t count = _inputText.size() - start;

    // The delegate is asked before the text changes, because the pointer it gets leads into
    // _inputText.
    if (_delegate != nullptr && _delegate->onTextFieldDeleteBackward(this, _inputText.data() + start, count))
        return;

    if (start == 0) {
        _inputText.clear();
        _charCount = 0;
        showPlaceHolder();
        return;
    }
    setString(_inputText.substr(0, start));
}

// ---- display ----

void TextFieldTTF::setString(const std::string& text) {
    _inputText = text;
    if (_inputText.empty()) {
        showPlaceHolder();
    } else {
        std::string display;
        if (_secureTextEntry) {
            // One bullet per byte, as the count of bytes is all a watcher may learn.
            display.reserve(_inputText.size() * std::strlen(bulletString));
            for (size_t i = 0; i < _inputText.size(); ++i) display += bulletString;
        } else {
            display = _inputText;
        }
        // The calls must stay qualified: the overrides in this class would overwrite the entered
        // text with bullets and call themselves again.
        Label::setTextColor(_colorText);
        Label::setString(display);
    }
    // Counted from the entered text, not the display: a two-byte character counts once although
    // secure mode shows two bullets for it.
    _charCount = countUTF8Characters(_inputText.data(), _inputText.size());
}

void TextFieldTTF::setPlaceHolder(const std::string& text) {
    _placeHolder = text;
    if (_inputText.empty()) showPlaceHolder();
}

void TextFieldTTF::setColorSpaceHolder(const Color3B& color) {
    _colorSpaceHolder = Color4B(color);
}

void TextFieldTTF::setColorSpaceHolder(const Color4B& color) {
    _colorSpaceHolder = color;
}

void TextFieldTTF::setTextColor(const Color4B& color) {
    _colorText = color;
    Label::setTextColor(color);
}

void TextFieldTTF::setSecureTextEntry(bool value) {
    // Returning early saves laying out the same display again.
    if (_secureTextEntry == value) return;
    _secureTextEntry = value;
    setString(_inputText);
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (_delegate != nullptr && _delegate->onVisit(this, renderer, parentTransform, parentFlags)) return;
    Label::visit(renderer, parentTransform, parentFlags);
}

// Leaves _inputText and _colorText alone, so the next non-empty setString can restore the text
// colour.
void TextFieldTTF::showPlaceHolder() {
    Label::setTextColor(_colorSpaceHolder);
    Label::setString(_placeHolder);
}

}  // namespace stage

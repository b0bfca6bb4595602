/*
 * Keeps the text of a one-line input field and paints it into an RGBA bitmap for the view to show.
 * Typed text and deletions get in only while the field is first responder and its delegate, if
 * there is one, agrees; the UTF-8 text and its UTF-16 length then change together. Whatever alters
 * the look raises a serial number, and picture() repaints only when that serial or the pixel size
 * differs from the last drawing. Focus needs a superview, and leaving the view gives it up.
 */
#include "stage/platform/linux/STCustomUITextField.h"

#include "stage/foundation/Log.h"
#include "stage/platform/linux/SystemFont.h"

#include <algorithm>
#include <cmath>

namespace stage {

namespace {

constexpr const char* kSecureBullet = "\xE2\x97\x8F";  // U+25CF

// The length of the UTF-8 sequence starting with `lead`, 0 for a byte that cannot start one.
size_t sequenceLength(unsigned char lead) {
    // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only start overlong forms, and
    // 0xF5 upwards would pass U+10FFFF, so these all fall through to 0.
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Bytes of the last character of a valid UTF-8 text.
size_t lastCharacterBytes(const std::string& text) {
    // Walks back over continuation bytes (10xxxxxx) to the lead byte: a text ending in E2 97 8F
    // gives 3. For an empty text the min turns the starting 1 into 0.
    size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[text.size() - n]) & 0xC0) == 0x80) n++;
    return std::min(n, text.size());
}

}  // namespace

bool STCustomUITextField::utf16Length(const std::string& utf8, size_t& length) {
    // Set first, so that every failing return leaves 0.
    length = 0;
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t n = sequenceLength(lead);
        if (n == 0 || i + n > utf8.size()) return false;
        // The mask keeps the payload bits of the lead byte, 0x0F for three bytes. E2 97 8F gives
        // 0x2, then 0x97, then 0x25CF.
        uint32_t code = n == 1 ? lead : lead & (0xFF >> (n + 1));
        for (size_t k = 1; k < n; k++) {
            const auto c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            code = (code << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        // Characters from U+10000 up take a surrogate pair in UTF-16.
        units += code >= 0x10000 ? 2 : 1;
        i += n;
    }
    length = units;
    return true;
}

STCustomUITextField::STCustomUITextField(const Rect& frame) : _frame(frame) {}

STCustomUITextField::~STCustomUITextField() {
    // No delegate is asked while the field goes.
    _delegate = nullptr;
    // The view keeps a plain pointer to the field, which must not outlive it.
    removeFromSuperview();
}

void STCustomUITextField::addToView(STEAGLView* view) {
    // The same view again changes nothing, not even the retain count; null only takes the field
    // off.
    if (_superview == view) return;
    removeFromSuperview();
    _superview = view;
    if (_superview) {
        // Held while the field is on it: the view may otherwise go first.
        _superview->retain();
        _superview->addSubview(this);
    }
}

void STCustomUITextField::removeFromSuperview() {
    if (!_superview) return;
    if (_firstResponder) {
        // Cleared before the view is told. The view then drops the field as its text responder, so
        // removeSubview() below does not post the hide notices a second time.
        _firstResponder = false;
        _superview->nativeSubviewResignedFirstResponder(this);
    }
    STEAGLView* view = _superview;
    // Cleared before the calls, so a nested removal returns at the top. The release comes last
    // because it may delete the view.
    _superview = nullptr;
    view->removeSubview(this);
    view->release();
}

bool STCustomUITextField::becomeFirstResponder() {
    if (!_superview) return false;
    if (_firstResponder) return true;
    if (_delegate && !_delegate->textFieldShouldBeginEditing(this)) return false;
    _firstResponder = true;
    _superview->nativeSubviewBecameFirstResponder(this);
    return true;
}

bool STCustomUITextField::resignFirstResponder() {
    if (!_firstResponder) return true;
    if (_delegate && !_delegate->textFieldShouldEndEditing(this)) return false;
    _firstResponder = false;
    if (_superview) _superview->nativeSubviewResignedFirstResponder(this);
    return true;
}

void STCustomUITextField::insertText(const std::string& text) {
    if (!_firstResponder) return;
    // Only a text that is exactly "\n" is the return key. Nothing is appended, and the delegate's
    // answer does not change what happens here.
    if (text == "\n") {
        if (_delegate) _delegate->textFieldShouldReturn(this);
        return;
    }
    size_t units = 0;
    if (!utf16Length(text, units)) {
        log("STCustomUITextField: typed text is not valid UTF-8; refused\n");
        return;
    }
    if (text.empty()) return;
    // Location at the end and length 0 describe a pure insertion, asked before anything is
    // altered.
    if (_delegate && !_delegate->shouldChangeCharactersInRange(this, _textUtf16, 0, text)) return;
    _text += text;
    _textUtf16 += units;
    changed();
}

void STCustomUITextField::deleteBackward() {
    if (!_firstResponder || _text.empty()) return;
    const size_t bytes = lastCharacterBytes(_text);
    size_t units = 0;
    // Cannot fail, because _text only takes text that has passed this check. A four-byte character
    // counts as 2 units, so the delegate hears of a range of length 2 that starts 2 before the
    // end.
    utf16Length(_text.substr(_text.size() - bytes), units);
    if (_delegate && !_delegate->shouldChangeCharactersInRange(this, _textUtf16 - units, units, "")) return;
    _text.erase(_text.size() - bytes);
    _textUtf16 -= units;
    changed();
}

void STCustomUITextField::changed() {
    _serial++;
    if (_delegate) _delegate->textChanged(this);
}

void STCustomUITextField::setText(const std::string& text) {
    size_t units = 0;
    // Refused text leaves the old text, its length and the serial as they were.
    if (!utf16Length(text, units)) {
        log("STCustomUITextField: text is not valid UTF-8; refused\n");
        return;
    }
    _text = text;
    _textUtf16 = units;
    _serial++;
}

void STCustomUITextField::setPlaceholder(const std::string& placeholder) {
    _placeholder = placeholder;
    _serial++;
}

void STCustomUITextField::setFrame(const Rect& frame) {
    // An equal frame keeps the drawn picture valid.
    if (frame.equals(_frame)) return;
    _frame = frame;
    _serial++;
}

void STCustomUITextField::setTextInset(float inset) {
    _inset = inset;
    _serial++;
}

Rect STCustomUITextField::textRectForBounds(const Rect& bounds) const {
    return Rect(bounds.origin.x + _inset, bounds.origin.y + _inset, bounds.size.width - 2 * _inset,
                bounds.size.height - 2 * _inset);
}

void STCustomUITextField::setHidden(bool hidden) {
    _hidden = hidden;
    _serial++;
}

void STCustomUITextField::setSecureTextEntry(bool secure) {
    _secure = secure;
    _serial++;
}

void STCustomUITextField::setFont(const std::string& name, float size) {
    _fontName = name;
    // NaN, infinite, zero and negative sizes become 12 points.
    _fontSize = std::isfinite(size) && size > 0 ? size : 12.0f;
    _serial++;
}

void STCustomUITextField::setTextColor(float r, float g, float b, float a) {
    _color[0] = r;
    _color[1] = g;
    _color[2] = b;
    _color[3] = a;
    _serial++;
}

bool STCustomUITextField::picture(const Rect&, Picture& out) {
    if (_hidden || !_superview) return false;
    const float scale = _superview->contentScaleFactor();
    const int width = static_cast<int>(std::lround(_frame.size.width * scale));
    const int height = static_cast<int>(std::lround(_frame.size.height * scale));
    // Checked before the buffer is allocated: at four bytes a pixel, 8192 x 8192 already takes 256
    // MiB.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
    // The view's content scale can change without raising the serial, so the pixel size is
    // compared too.
    if (_drawnSerial != _serial || width != _pixelWidth || height != _pixelHeight) {
        _pixelWidth = width;
        _pixelHeight = height;
        _pixels.assign(static_cast<size_t>(width) * height * 4, 0);
        std::string shown = _text;
        float r = _color[0], g = _color[1], b = _color[2];
        if (_secure && !_text.empty()) {
            shown.clear();
            // Steps from lead byte to lead byte, one bullet each: "a" plus a two-byte letter gives
            // two bullets. The minimum step of 1 keeps the loop moving.
            for (size_t i = 0; i < _text.size(); i += std::max<size_t>(1, sequenceLength(_text[i]))) shown += kSecureBullet;
        } else if (_text.empty()) {
            shown = _placeholder;
            r = g = b = 0.7f;
        }
        SystemFont font;
        if (!shown.empty() && font.load(_fontName, _fontSize * scale)) {
            const Rect textRect = textRectForBounds(Rect(0, 0, width / scale, height / scale));
            const SystemFont::Layout layout = font.layout(shown.c_str(), 1e6f);
            SystemFont::Canvas canvas{_pixels.data(), width, height};
            // Centred on the full height; the inset only sets the left edge and the width.
            const float top = (height - layout.height) / 2;
            font.drawFill(canvas, layout, textRect.origin.x * scale, top, textRect.size.width * scale,
                          SystemFont::HAlign::Left, r, g, b);
        }
        _drawnSerial = _serial;
    }
    // Points into the field's own buffer, so it holds only until the next repaint or the field's
    // end.
    out.rgba = _pixels.data();
    out.width = width;
    out.height = height;
    out.serial = _serial;
    out.rect = _frame;
    return true;
}

}  // namespace stage

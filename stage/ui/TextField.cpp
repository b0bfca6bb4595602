/*
 * Builds an input field on one UISTTextField child, which holds the text, the length limit, the
 * password mode and the pending event flags; the widget adds the choice of font, touch handling
 * and sizing. A touch that hits the field attaches the child to the IME, and one that misses
 * detaches it. Once the field has entered the scene, update looks at the pending flags on each
 * pass, calls the event callback for those that are set and clears them. Changes of text or font
 * end in textChanged, which takes over the child's size and marks the layout for adaptRenderers.
 */
#include "stage/ui/TextField.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/UTFConvert.h"
#include "stage/platform/FileUtils.h"
#include "stage/ui/UISTTextField.h"
#include "stage/ui/WidgetRenderers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace stage::ui {

namespace {
using detail::kRendererZ;
using detail::kRendererTag;

const char* const kDefaultPlaceHolder = "input words here";
const char* const kDefaultFont = "Thonburi";
// Only the size the child is built with; _fontSize is a separate member and is not set from it.
constexpr float kDefaultRendererFontSize = 20;

// A label dimension from a content length: truncated; lengths below 0 (or not finite)
// give 0 and lengths beyond the unsigned range its largest value.
unsigned int dimension(float length) {
    // Written as a negated comparison so that NaN, which compares false with everything, gives 0
    // as well.
    if (!(length > 0)) return 0;
    constexpr auto largest = static_cast<float>(std::numeric_limits<unsigned int>::max());
    // A float cannot hold 4294967295, the largest 32-bit value, and rounds it to 4294967296. The
    // test is therefore >=, since a length equal to that is already out of range and converting it
    // would be undefined. Positive infinity ends here too.
    if (length >= largest) return std::numeric_limits<unsigned int>::max();
    return static_cast<unsigned int>(length);
}

}  // namespace

ObjectFactory::TInfo TextField::__Type("TextField", &TextField::createInstance);

TextField::~TextField() = default;

TextField* TextField::create() {
    auto* field = new (std::nothrow) TextField();
    if (field && field->init()) {
        field->autorelease();
        return field;
    }
    delete field;
    return nullptr;
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize) {
    auto* field = new (std::nothrow) TextField();
    if (!field || !field->init()) {
        delete field;
        return nullptr;
    }
    // Goes straight to the child, so it relies on a successful init having built it; textChanged
    // then does what setPlaceHolder would have done.
    field->_textFieldRenderer->setPlaceHolder(placeholder);
    field->textChanged();
    field->setFontName(fontName);
    field->setFontSize(fontSize);
    field->autorelease();
    return field;
}

Ref* TextField::createInstance() { return create(); }

bool TextField::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    return true;
}

void TextField::initRenderer() {
    _textFieldRenderer = UISTTextField::create(kDefaultPlaceHolder, kDefaultFont, kDefaultRendererFontSize);
    addProtectedChild(_textFieldRenderer, kRendererZ, kRendererTag);
}

void TextField::onEnter() {
    Widget::onEnter();
    // update is what turns pending flags into events, so without this call the callback would not
    // hear of them.
    scheduleUpdate();
}

void TextField::textChanged() {
    if (!_textFieldRenderer) return;
    _textFieldRendererAdaptDirty = true;
    updateContentSizeWithTextureSize(_textFieldRenderer->getContentSize());
}

// --- text and fonts

void TextField::setPlaceHolder(const std::string& value) {
    if (!_textFieldRenderer) return;
    _textFieldRenderer->setPlaceHolder(value);
    textChanged();
}

const std::string& TextField::getPlaceHolder() const { static const std::string kNone; return _textFieldRenderer ? _textFieldRenderer->getPlaceHolder() : kNone; }

void TextField::setFontName(const std::string& name) {
    if (!_textFieldRenderer) return;
    // Starts from the system font, and only a config the child accepts changes that to 1. A file
    // that exists but is no font therefore ends in the system font branch below, under the same
    // name.
    _fontType = 0;
    if (FileUtils::getInstance()->isFileExist(name)) {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontFilePath = name;
        // Brings in the stored size, because a setFontSize made under a system font does not reach
        // the TrueType config.
        config.fontSize = _fontSize;
        if (_textFieldRenderer->setTTFConfig(config)) {
            _fontType = 1;
        } else {
            log("TextField: '%s' is not a font file; the system font is used", name.c_str());
        }
    }
    if (_fontType == 0) _textFieldRenderer->setSystemFontName(name);
    _fontName = name;
    textChanged();
}

void TextField::setFontSize(int size) {
    if (!_textFieldRenderer) return;
    if (_fontType == 1) {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontSize = size;
        _textFieldRenderer->setTTFConfig(config);
    } else {
        _textFieldRenderer->setSystemFontSize(static_cast<float>(size));
    }
    _fontSize = size;
    textChanged();
}

void TextField::setText(const std::string& text) {
    if (!_textFieldRenderer) return;
    // Checked before the text is cut or handed on; on failure the field keeps its previous text.
    if (!isLegalUTF8String(text)) {
        log("TextField: the text is not valid UTF-8 and is ignored");
        return;
    }
    // The limit applies only while it is enabled: with a maximum of 3, "hello" goes on as "hel".
    // The result is a copy, which matters because setMaxLength and setPasswordStyleText pass in a
    // reference to the child's own string, and the calls below replace that string.
    const std::string kept = _textFieldRenderer->isMaxLengthEnabled()
                                 ? UISTTextField::firstCharacters(text, _textFieldRenderer->getMaxLength())
                                 : text;
    if (_textFieldRenderer->isPasswordEnabled()) {
        _textFieldRenderer->setPasswordText(kept);
        // The qualified name calls the TextFieldTTF version directly, bypassing any override in
        // UISTTextField. Emptying the field first makes the insertion below start from nothing and
        // not from the old text.
        _textFieldRenderer->TextFieldTTF::setString("");
        _textFieldRenderer->insertText(kept.c_str(), kept.size());
    } else {
        _textFieldRenderer->TextFieldTTF::setString(kept);
    }
    textChanged();
}

const std::string& TextField::getStringValue() const { static const std::string kNone; return _textFieldRenderer ? _textFieldRenderer->getString() : kNone; }

int TextField::getStringLength() const { return _textFieldRenderer ? _textFieldRenderer->getStringLength() : 0; }

void TextField::setTextHorizontalAlignment(TextHAlignment alignment) {
    if (!_textFieldRenderer) return;
    _textFieldRenderer->setAlignment(alignment, _textFieldRenderer->getVerticalAlignment());
}

void TextField::setTextVerticalAlignment(TextVAlignment alignment) {
    if (!_textFieldRenderer) return;
    _textFieldRenderer->setAlignment(_textFieldRenderer->getHorizontalAlignment(), alignment);
}

// --- limits and mask

void TextField::setMaxLengthEnabled(bool enable) {
    // Unlike setMaxLength, this does not send the current text through setText again.
    if (_textFieldRenderer) _textFieldRenderer->setMaxLengthEnabled(enable);
}
bool TextField::isMaxLengthEnabled() const { return _textFieldRenderer ? _textFieldRenderer->isMaxLengthEnabled() : false; }

void TextField::setMaxLength(int length) {
    if (!_textFieldRenderer) return;
    _textFieldRenderer->setMaxLength(length);
    // Sends the current text through setText again, so that a lower limit also cuts what is
    // already there.
    setText(getStringValue());
}

int TextField::getMaxLength() const { return _textFieldRenderer ? _textFieldRenderer->getMaxLength() : 0; }

void TextField::setPasswordEnabled(bool enable) {
    if (_textFieldRenderer) _textFieldRenderer->setPasswordEnabled(enable);
}
bool TextField::isPasswordEnabled() const { return _textFieldRenderer ? _textFieldRenderer->isPasswordEnabled() : false; }

void TextField::setPasswordStyleText(const char* styleText) {
    if (!_textFieldRenderer) return;
    // Null counts as an empty style; building a std::string from a null pointer would be
    // undefined.
    const std::string style = styleText ? styleText : "";
    _textFieldRenderer->setPasswordStyleText(style);
    // Kept in the widget as well, because copySpecialProperties reads the style from here.
    _passwordStyleText = style;
    setText(getStringValue());
}

// --- pending flags and events

void TextField::setAttachWithIME(bool attach) {
    // Only marks an event as pending for the next update; starting input is the work of
    // attachWithIME. The three flag setters that follow work the same way.
    if (_textFieldRenderer) _textFieldRenderer->setAttachWithIME(attach);
}
bool TextField::getAttachWithIME() const { return _textFieldRenderer ? _textFieldRenderer->getAttachWithIME() : false; }
void TextField::setDetachWithIME(bool detach) {
    if (_textFieldRenderer) _textFieldRenderer->setDetachWithIME(detach);
}
bool TextField::getDetachWithIME() const { return _textFieldRenderer ? _textFieldRenderer->getDetachWithIME() : false; }
void TextField::setInsertText(bool insert) {
    if (_textFieldRenderer) _textFieldRenderer->setInsertText(insert);
}
bool TextField::getInsertText() const { return _textFieldRenderer ? _textFieldRenderer->getInsertText() : false; }
void TextField::setDeleteBackward(bool deleteBackward) {
    if (_textFieldRenderer) _textFieldRenderer->setDeleteBackward(deleteBackward);
}
bool TextField::getDeleteBackward() const { return _textFieldRenderer ? _textFieldRenderer->getDeleteBackward() : false; }

void TextField::emit(EventType type) {
    // The callback may drop the last outside reference to the field, so one is held until it
    // returns.
    retain();
    if (_eventCallback) _eventCallback(this, type);
    release();
}

void TextField::attachWithIMEEvent() { emit(EventType::ATTACH_WITH_IME); }
void TextField::detachWithIMEEvent() { emit(EventType::DETACH_WITH_IME); }
void TextField::insertTextEvent() { emit(EventType::INSERT_TEXT); }
void TextField::deleteBackwardEvent() { emit(EventType::DELETE_BACKWARD); }

void TextField::update(float) {
    // A callback may remove the field; it stays alive until this pass is done.
    retain();
    // Each of the four flags is cleared after its callback, so the getter still gives true when
    // the callback starts.
    if (getAttachWithIME()) {
        attachWithIMEEvent();
        setAttachWithIME(false);
    }
    if (getDetachWithIME()) {
        detachWithIMEEvent();
        setDetachWithIME(false);
    }
    if (getInsertText()) {
        insertTextEvent();
        setInsertText(false);
        // Typed text reaches the child without passing through setText, so the new size is taken
        // over here. Coming after the callback, it also covers changes made there.
        textChanged();
    }
    if (getDeleteBackward()) {
        deleteBackwardEvent();
        setDeleteBackward(false);
        textChanged();
    }
    release();
}

// --- touch

void TextField::setTouchSize(const Size& size) {
    // One bad side rejects the whole size, and the previous touch area stays.
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) return;
    _touchWidth = size.width;
    _touchHeight = size.height;
}

bool TextField::hitTest(const Vec2& worldPoint) const {
    if (!_useTouchArea) return Widget::hitTest(worldPoint);
    const Vec2 point = convertToNodeSpace(worldPoint);
    // The rectangle is laid out around the node's origin by the anchor. A touch size of 200 by 60
    // with anchor (0.5, 0.5) gives the origin (-100, -30), so x from -100 to 100 and y from -30 to
    // 30 count as hits, edges included.
    const Vec2 origin(-_touchWidth * _anchorPoint.x, -_touchHeight * _anchorPoint.y);
    return point.x >= origin.x && point.x <= origin.x + _touchWidth && point.y >= origin.y &&
           point.y <= origin.y + _touchHeight;
}

bool TextField::onTouchBegan(Touch* touch, Event* event) {
    // The base handler runs before _hitted is read. Its result is what the caller gets, whether or
    // not the field attaches to the IME.
    const bool taken = Widget::onTouchBegan(touch, event);
    if (_hitted && _textFieldRenderer)
        _textFieldRenderer->attachWithIME();
    else
        didNotSelectSelf();
    return taken;
}

void TextField::didNotSelectSelf() {
    if (_textFieldRenderer) _textFieldRenderer->detachWithIME();
}

void TextField::attachWithIME() {
    if (_textFieldRenderer) _textFieldRenderer->attachWithIME();
}

// --- fitting

Node* TextField::getVirtualRenderer() { return _textFieldRenderer; }

Size TextField::getVirtualRendererSize() const {
    return _textFieldRenderer ? _textFieldRenderer->getContentSize() : Size::ZERO;
}

void TextField::onSizeChanged() {
    Widget::onSizeChanged();
    _textFieldRendererAdaptDirty = true;
}

void TextField::adaptRenderers() {
    if (!_textFieldRenderer) return;
    if (!_textFieldRendererAdaptDirty) return;
    // With a custom size the child gets a box to lay its text out in and, unlike the label in
    // Text, is not scaled. A content size of 200.8 by 50 gives the dimensions 200 and 50, and the
    // position below becomes (100.4, 25).
    if (!_ignoreSize) _textFieldRenderer->setDimensions(dimension(_contentSize.width), dimension(_contentSize.height));
    _textFieldRenderer->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
    _textFieldRendererAdaptDirty = false;
}

// --- cloning

Widget* TextField::createCloneInstance() { return TextField::create(); }

void TextField::copySpecialProperties(Widget* widget) {
    if (!_textFieldRenderer) return;
    auto* model = dynamic_cast<TextField*>(widget);
    if (!model) return;
    UISTTextField* from = model->_textFieldRenderer;
    // The text goes in first; setMaxLength and setPasswordStyleText below send it through setText
    // again, under the copied limit and mode.
    setText(from->getString());
    setPlaceHolder(from->getPlaceHolder());
    // Size before name: setFontSize stores the size, and setFontName then writes it into the
    // config if the name is a TrueType file. For a system font the size has already been passed on
    // directly.
    setFontSize(model->_fontSize);
    setFontName(model->_fontName);
    // The switch is copied before the length, so that the setText inside setMaxLength already
    // obeys it.
    _textFieldRenderer->setMaxLengthEnabled(from->isMaxLengthEnabled());
    setMaxLength(from->getMaxLength());
    // Switched before the style is set, so that the setText inside setPasswordStyleText takes the
    // password branch when the model does.
    _textFieldRenderer->setPasswordEnabled(from->isPasswordEnabled());
    setPasswordStyleText(model->_passwordStyleText.c_str());
    // Pending flags are copied too, so events still waiting in the model are also reported by the
    // copy, to the callback copied below.
    setAttachWithIME(from->getAttachWithIME());
    setDetachWithIME(from->getDetachWithIME());
    setInsertText(from->getInsertText());
    setDeleteBackward(from->getDeleteBackward());
    _eventCallback = model->_eventCallback;
}

}  // namespace stage::ui

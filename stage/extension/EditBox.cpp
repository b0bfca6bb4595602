/*
 * Pairs a button, which supplies the background and the touch handling, with an implementation
 * object that owns the native text field. Setters pass their values on to that object, and several
 * also keep a copy here for getters or for later calls. Position, size, anchor and visibility go
 * to the button first and then to the field, so that the two stay together. Releasing a touch on
 * the box opens the keyboard, and keyboard notifications shift the view when the keyboard would
 * cover the box. Script handlers are kept as a number, with 0 for none.
 */
#include "stage/extension/EditBox.h"

#include "stage/extension/EditBoxImpl.h"
#include "stage/extension/Scale9Sprite.h"
#include "stage/foundation/ScriptEngine.h"

#include <new>

namespace stage::extension {

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite,
                         Scale9Sprite* disabledSprite) {
    auto* box = new (std::nothrow) EditBox();
    if (!box) return nullptr;
    if (!box->initWithSizeAndBackgroundSprite(size, normalSprite)) {
        // Not yet autoreleased, so this is the sole reference and a plain delete is right.
        delete box;
        return nullptr;
    }
    if (pressedSprite) box->setBackgroundSpriteForState(pressedSprite, Control::State::HIGHLIGHTED);
    if (disabledSprite) box->setBackgroundSpriteForState(disabledSprite, Control::State::DISABLED);
    box->autorelease();
    return box;
}

EditBox::EditBox() = default;

// The implementation takes its native field off the view before it goes, so that the
// field never calls into a freed box.
EditBox::~EditBox() {
    delete _editBoxImpl;
    _editBoxImpl = nullptr;
    // Gives the script handler back to the engine, which would otherwise keep it after the box is
    // gone.
    unregisterScriptEditBoxHandler();
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normal9SpriteBg) {
    if (!ControlButton::initWithBackgroundSprite(normal9SpriteBg)) return false;
    delete _editBoxImpl;  // a second init replaces the first one's field
    // Has to exist before the size and position are set below, because the overrides forward only
    // to a field that is there.
    _editBoxImpl = __createSystemEditBox(this);
    _editBoxImpl->initWithSize(size);
    _editBoxImpl->setInputMode(InputMode::ANY);
    setZoomOnTouchDown(false);
    setPreferredSize(size);
    setPosition(Vec2(0, 0));
    // Despite its name, touchDownAction is bound to TOUCH_UP_INSIDE, so the keyboard opens on that
    // event and not on the press.
    addTargetWithActionForControlEvent(this, STAGE_CONTROL_SELECTOR(EditBox::touchDownAction),
                                       Control::EventType::TOUCH_UP_INSIDE);
    return true;
}

void EditBox::touchDownAction(Ref*, Control::EventType) {
    if (_editBoxImpl) _editBoxImpl->openKeyboard();
}

void EditBox::setText(const char* text) {
    // Null leaves the current text as it is; an empty string is passed on.
    if (text && _editBoxImpl) _editBoxImpl->setText(text);
}

// Never null: without a field or a text it gives an empty string. The pointer otherwise comes from
// the implementation, so copy the text to keep it.
const char* EditBox::getText() {
    if (_editBoxImpl) {
        if (const char* text = _editBoxImpl->getText()) return text;
    }
    return "";
}

// A null name stores just the size and leaves the field alone; the size is then used by the next
// setFontName.
void EditBox::setFont(const char* fontName, int fontSize) {
    if (fontName) _fontName = fontName;
    _fontSize = fontSize;
    if (fontName && _editBoxImpl) _editBoxImpl->setFont(fontName, fontSize);
}

void EditBox::setFontName(const char* fontName) {
    if (!fontName) return;
    _fontName = fontName;
    // The field takes name and size together, so the call waits until both are known; -1 stands
    // for no size. After setFontSize(20) with no name yet, only the number is stored, and a later
    // setFontName passes the name with 20.
    if (_editBoxImpl && _fontSize != -1) _editBoxImpl->setFont(fontName, _fontSize);
}

void EditBox::setFontSize(int fontSize) {
    _fontSize = fontSize;
    if (_editBoxImpl && !_fontName.empty()) _editBoxImpl->setFont(_fontName.c_str(), _fontSize);
}

void EditBox::setFontColor(const Color3B& color) {
    if (_editBoxImpl) _editBoxImpl->setFontColor(color);
}

// Follows the same pairing rule as setFont, with its own stored name and size, so the placeholder
// can differ from the text.
void EditBox::setPlaceholderFont(const char* fontName, int fontSize) {
    if (fontName) _placeholderFontName = fontName;
    _placeholderFontSize = fontSize;
    if (fontName && _editBoxImpl) _editBoxImpl->setPlaceholderFont(fontName, fontSize);
}

void EditBox::setPlaceholderFontName(const char* fontName) {
    if (!fontName) return;
    _placeholderFontName = fontName;
    if (_editBoxImpl && _placeholderFontSize != -1) _editBoxImpl->setPlaceholderFont(fontName, _placeholderFontSize);
}

void EditBox::setPlaceholderFontSize(int fontSize) {
    _placeholderFontSize = fontSize;
    if (_editBoxImpl && !_placeholderFontName.empty()) {
        _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), _placeholderFontSize);
    }
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
    if (_editBoxImpl) _editBoxImpl->setPlaceholderFontColor(color);
}

void EditBox::setPlaceHolder(const char* text) {
    if (!text) return;
    _placeHolder = text;
    if (_editBoxImpl) _editBoxImpl->setPlaceHolder(text);
}

// Answers from the box's own copy; the pointer holds until the placeholder is next set or the box
// is destroyed.
const char* EditBox::getPlaceHolder() { return _placeHolder.c_str(); }

void EditBox::setInputMode(InputMode inputMode) {
    _editBoxInputMode = inputMode;
    if (_editBoxImpl) _editBoxImpl->setInputMode(inputMode);
}

void EditBox::setMaxLength(int maxLength) {
    _maxLength = maxLength;
    if (_editBoxImpl) _editBoxImpl->setMaxLength(maxLength);
}

// Reports the last value given to setMaxLength without asking the field.
int EditBox::getMaxLength() { return _maxLength; }

void EditBox::setInputFlag(InputFlag inputFlag) {
    _editBoxInputFlag = inputFlag;
    if (_editBoxImpl) _editBoxImpl->setInputFlag(inputFlag);
}

void EditBox::setReturnType(KeyboardReturnType returnType) {
    // Passed on without a copy here, so a call made before the field exists has no effect.
    if (_editBoxImpl) _editBoxImpl->setReturnType(returnType);
}

void EditBox::setPosition(const Vec2& pos) {
    ControlButton::setPosition(pos);
    if (_editBoxImpl) _editBoxImpl->setPosition(pos);
}

void EditBox::setVisible(bool visible) {
    ControlButton::setVisible(visible);
    if (_editBoxImpl) _editBoxImpl->setVisible(visible);
}

void EditBox::setContentSize(const Size& size) {
    ControlButton::setContentSize(size);
    if (_editBoxImpl) _editBoxImpl->setContentSize(size);
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint) {
    ControlButton::setAnchorPoint(anchorPoint);
    if (_editBoxImpl) _editBoxImpl->setAnchorPoint(anchorPoint);
}

void EditBox::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    ControlButton::visit(renderer, parentTransform, parentFlags);
    // The field is visited after the button and its children have been handled for this frame.
    if (_editBoxImpl) _editBoxImpl->visit();
}

void EditBox::onEnter() {
    ControlButton::onEnter();
    if (_editBoxImpl) _editBoxImpl->onEnter();
    // A moved ancestor calls none of this box's setters, so the field is also prompted every 0.1 s
    // through updatePosition.
    schedule(STAGE_SCHEDULE_SELECTOR(EditBox::updatePosition), 0.1f);
}

void EditBox::updatePosition(float dt) {
    if (_editBoxImpl) _editBoxImpl->updatePosition(dt);
}

void EditBox::onExit() {
    ControlButton::onExit();
    // Leaving the scene closes the keyboard, as the box can no longer be edited there.
    if (_editBoxImpl) _editBoxImpl->closeKeyboard();
}

// The content rectangle taken through every ancestor's transform, for comparison with the
// keyboard's rectangle. A box of 100 by 30 with its lower left corner at world 50, 20 and no
// scaling gives 50, 20, 100, 30.
Rect EditBox::worldRect() {
    const Size size = getContentSize();
    return RectApplyAffineTransform(Rect(0, 0, size.width, size.height), getNodeToWorldAffineTransform());
}

void EditBox::keyboardWillShow(IMEKeyboardNotificationInfo& info) {
    Rect rectTracked = worldRect();
    // Some room between the box and the keyboard.
    rectTracked.origin.y -= 4;
    // A keyboard that does not reach the box moves nothing.
    if (!rectTracked.intersectsRect(info.end)) return;
    // The distance from the lowered bottom edge of the box up to the keyboard's top: a bottom at
    // 100 becomes 96, and a keyboard reaching 250 gives 154. It is stored because keyboardWillHide
    // passes the same distance negated.
    _adjustHeight = info.end.getMaxY() - rectTracked.getMinY();
    if (_editBoxImpl) _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, _adjustHeight);
}

void EditBox::keyboardDidShow(IMEKeyboardNotificationInfo&) {}

void EditBox::keyboardWillHide(IMEKeyboardNotificationInfo& info) {
    if (_editBoxImpl) _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, -_adjustHeight);
}

void EditBox::keyboardDidHide(IMEKeyboardNotificationInfo&) {}

void EditBox::registerScriptEditBoxHandler(int handler) {
    // Releases the previous handler first, so the box holds one at a time.
    unregisterScriptEditBoxHandler();
    _scriptEditBoxHandler = handler;
}

void EditBox::unregisterScriptEditBoxHandler() {
    if (_scriptEditBoxHandler == 0) return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
        engine->removeScriptHandler(_scriptEditBoxHandler);
    }
    // Cleared even when there is no engine, so a second call, such as the destructor's, returns
    // early.
    _scriptEditBoxHandler = 0;
}

// Does nothing for a null box, a box without a handler or a missing engine, so callers need no
// checks of their own. The data and the event live on the stack and are valid only during
// sendEvent.
void sendEditBoxScriptEvent(EditBox* box, const char* eventName) {
    if (!box || box->getScriptEditBoxHandler() == 0) return;
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) return;
    CommonScriptData data(box->getScriptEditBoxHandler(), eventName, box);
    ScriptEvent event(kCommonEvent, &data);
    engine->sendEvent(&event);
}

}  // namespace stage::extension

/*
 * Lets the user type into a native field laid over the GL view and shows the result through two
 * scene labels the rest of the time. initWithSize builds the field and labels and must run before
 * the setters, many of which use those pointers unchecked. openKeyboard hides the labels and
 * reveals the field; the delegate methods then track _editState, send script events and finally
 * swap the labels back in. The field holds the text itself, and its hidden flag decides whether a
 * text change touches the labels. Sizes arrive in design units and are converted for the field.
 */
#include "stage/extension/linux/EditBoxImplLinux.h"

#include "stage/foundation/Scheduler.h"
#include "stage/platform/GLView.h"
#include "stage/scene/Director.h"
#include "stage/text/Label.h"

#include <cmath>

namespace stage::extension {

namespace {

constexpr int kLabelZOrder = 9999;
// In design units: the labels start this far from the left edge, and setInactiveText takes it off
// both sides.
constexpr float kLabelMargin = 5;
constexpr const char* kPasswordBullet = "\xE2\x97\x8F";      // U+25CF, one per byte of the text
constexpr const char* kObjectReplacement = "\xEF\xBF\xBC";  // U+FFFC

GLView* editBoxGLView() { return Director::getInstance()->getOpenGLView(); }

// Null while there is no GL view, so callers test the result before using it.
STEAGLView* editBoxPlatformView() {
    GLView* view = editBoxGLView();
    return view ? view->getEAGLView() : nullptr;
}

// Falls back to 1 without a GL view, so sizes stay unscaled instead of collapsing to zero.
float editBoxScaleX() {
    GLView* view = editBoxGLView();
    return view ? view->getScaleX() : 1.0f;
}

float editBoxScaleY() {
    GLView* view = editBoxGLView();
    return view ? view->getScaleY() : 1.0f;
}

}  // namespace

EditBoxImpl* __createSystemEditBox(EditBox* editBox) { return new EditBoxImplLinux(editBox); }

EditBoxImplLinux::EditBoxImplLinux(EditBox* editBox) : EditBoxImpl(editBox) {
    GLView* view = editBoxGLView();
    // Only a factor of exactly 2 counts. It is read once here, so a later change of the view's
    // factor does not reach this object.
    _inRetinaMode = view && view->getContentScaleFactor() == 2.0f;
}

EditBoxImplLinux::~EditBoxImplLinux() {
    if (_textField) {
        // The delegate goes first, so that nothing set off by the removal can call back into an
        // object being destroyed.
        _textField->setDelegate(nullptr);
        _textField->removeFromSuperview();
        _textField.reset();
    }
}

// Converts design units to the field's units. With a scale of 1.5 on both axes, 200 x 60 becomes
// 300 x 90, and retina mode halves that to 150 x 45.
Size EditBoxImplLinux::nativeSize(const Size& size) const {
    Size native(size.width * editBoxScaleX(), size.height * editBoxScaleY());
    if (_inRetinaMode) {
        native.width /= 2.0f;
        native.height /= 2.0f;
    }
    return native;
}

bool EditBoxImplLinux::initWithSize(const Size& size) {
    const Size native = nativeSize(size);
    _textField = std::make_unique<STCustomUITextField>(Rect(0, 0, native.width, native.height));
    _textField->setTextColor(1, 1, 1, 1);
    _textField->setFont("", native.height * 2 / 3);
    _textField->setDelegate(this);
    _textField->setHidden(true);
    _textField->setReturnKeyType(0);
    GLView* view = editBoxGLView();
    const float contentScale = view ? view->getContentScaleFactor() : 1.0f;
    // The same 5 design units as kLabelMargin, so typed text starts where the label's text does. A
    // scale of 1.5 and a content factor of 2 give 3.75; a factor of zero or less is replaced by 1
    // to keep the division valid.
    _textField->setTextInset(editBoxScaleX() * 5 / (contentScale > 0 ? contentScale : 1.0f));

    // The labels take the name the field reports, so that the text keeps its font when the two are
    // swapped.
    const std::string fontName = _textField->fontName();
    _label = Label::create();
    _label->setSystemFontName(fontName);
    _label->setAnchorPoint(Vec2(0, 0.5f));
    _label->setColor(Color3B::WHITE);
    _label->setVisible(false);
    _editBox->addChild(_label, kLabelZOrder);

    _labelPlaceHolder = Label::create();
    _labelPlaceHolder->setSystemFontName(fontName);
    _labelPlaceHolder->setAnchorPoint(Vec2(0, 0.5f));
    _labelPlaceHolder->setColor(Color3B::GRAY);
    _editBox->addChild(_labelPlaceHolder, kLabelZOrder);

    // Design units, cut to a whole number: a height of 60 gives 40. setFont scales it again for
    // the field, where 1.5 in retina mode makes it 30.
    const int fontSize = static_cast<int>(size.height * 2 / 3);
    setFont(fontName.c_str(), fontSize);
    setPlaceholderFont(fontName.c_str(), fontSize);
    // Comes after the labels and the field are built, because it positions and resizes them
    // without checking.
    setContentSize(size);
    return true;
}

// fontSize is in design units. The labels use it as it is, being scaled with the scene, while the
// field needs it converted. The placeholder label gets the same font, and a null name is treated
// as empty.
void EditBoxImplLinux::setFont(const char* fontName, int fontSize) {
    const std::string name = fontName ? fontName : "";
    const float retina = _inRetinaMode ? 2.0f : 1.0f;
    // An unknown name draws with the system font.
    if (_textField) _textField->setFont(name, fontSize * editBoxScaleX() / retina);
    if (_label) {
        _label->setSystemFontName(name);
        _label->setSystemFontSize(static_cast<float>(fontSize));
    }
    if (_labelPlaceHolder) {
        _labelPlaceHolder->setSystemFontName(name);
        _labelPlaceHolder->setSystemFontSize(static_cast<float>(fontSize));
    }
}

void EditBoxImplLinux::setFontColor(const Color3B& color) {
    _textField->setTextColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f);
    _label->setColor(color);
}

void EditBoxImplLinux::setPlaceholderFont(const char*, int) {}

void EditBoxImplLinux::setPlaceholderFontColor(const Color3B& color) { _labelPlaceHolder->setColor(color); }

void EditBoxImplLinux::setInputMode(EditBox::InputMode inputMode) {
    static constexpr int kKeyboardTypes[] = {0, 7, 8, 5, 3, 8, 0};
    const int mode = static_cast<int>(inputMode);
    // The mode's numeric value is the table index, so the table must stay in the enum's order. A
    // value outside it leaves the keyboard type as it was.
    if (mode >= 0 && mode < static_cast<int>(sizeof(kKeyboardTypes) / sizeof(kKeyboardTypes[0]))) {
        _textField->setKeyboardType(kKeyboardTypes[mode]);
    }
}

void EditBoxImplLinux::setInputFlag(EditBox::InputFlag inputFlag) {
    switch (inputFlag) {
        case EditBox::InputFlag::PASSWORD: _textField->setSecureTextEntry(true); break;
        case EditBox::InputFlag::SENSITIVE: _textField->setAutocorrectionType(1); break;
        case EditBox::InputFlag::INITIAL_CAPS_WORD: _textField->setAutocapitalizationType(1); break;
        case EditBox::InputFlag::INITIAL_CAPS_SENTENCE: _textField->setAutocapitalizationType(2); break;
        case EditBox::InputFlag::INTIAL_CAPS_ALL_CHARACTERS: _textField->setAutocapitalizationType(3); break;
        default: break;
    }
}

// Any negative value means no limit, and -1 is the initial state. Text already in the field is not
// shortened.
void EditBoxImplLinux::setMaxLength(int maxLength) { _maxTextLength = maxLength; }

int EditBoxImplLinux::getMaxLength() { return _maxTextLength; }

void EditBoxImplLinux::setReturnType(EditBox::KeyboardReturnType returnType) {
    switch (returnType) {
        case EditBox::KeyboardReturnType::DONE: _textField->setReturnKeyType(9); break;
        case EditBox::KeyboardReturnType::SEND: _textField->setReturnKeyType(7); break;
        case EditBox::KeyboardReturnType::SEARCH: _textField->setReturnKeyType(6); break;
        case EditBox::KeyboardReturnType::GO: _textField->setReturnKeyType(1); break;
        default: _textField->setReturnKeyType(0); break;
    }
}

bool EditBoxImplLinux::isEditing() { return _editState; }

void EditBoxImplLinux::setText(const char* text) {
    // Unchanged text is not written again, but the labels are refreshed either way.
    if (_textField->text() != text) _textField->setText(text);
    refreshInactiveText();
}

// The pointer refers to _text, which the next call overwrites; copy the string if it must last
// longer.
const char* EditBoxImplLinux::getText() {
    _text = _textField->text();
    // The character takes three bytes in UTF-8. The search resumes at the same index after an
    // erase, so adjacent ones are caught too.
    for (size_t at = _text.find(kObjectReplacement); at != std::string::npos; at = _text.find(kObjectReplacement, at)) {
        _text.erase(at, 3);
    }
    return _text.c_str();
}

void EditBoxImplLinux::setPlaceHolder(const char* text) {
    _textField->setPlaceholder(text);
    _labelPlaceHolder->setString(text);
}

void EditBoxImplLinux::doAnimationWhenKeyboardMove(float duration, float distance) {
    if (!_editState && !(distance < 0)) return;
    if (STEAGLView* view = editBoxPlatformView()) view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

void EditBoxImplLinux::openKeyboard() {
    _label->setVisible(false);
    _labelPlaceHolder->setVisible(false);
    // From here until onEndEditing hides the field again, refreshInactiveText leaves the labels
    // alone.
    _textField->setHidden(false);
    STEAGLView* view = editBoxPlatformView();
    if (!view) return;
    _textField->addToView(view);
    _textField->becomeFirstResponder();
}

void EditBoxImplLinux::closeKeyboard() {
    _textField->resignFirstResponder();
    _textField->removeFromSuperview();
}

void EditBoxImplLinux::setPosition(const Vec2& pos) {
    _position = pos;
    // The frame is computed from the edit box's world transform, so the box itself must already
    // have moved when this runs.
    adjustTextFieldPosition();
}

void EditBoxImplLinux::setVisible(bool) {}

void EditBoxImplLinux::setContentSize(const Size& size) {
    _contentSize = size;
    _label->setPosition(Vec2(kLabelMargin, size.height / 2));
    _labelPlaceHolder->setPosition(Vec2(kLabelMargin, size.height / 2));
    const Size native = nativeSize(size);
    Rect frame = _textField->frame();
    // Only the size changes here; the origin belongs to adjustTextFieldPosition.
    frame.size = native;
    _textField->setFrame(frame);
}

void EditBoxImplLinux::setAnchorPoint(const Vec2& anchorPoint) {
    _anchorPoint = anchorPoint;
    setPosition(_position);
}

void EditBoxImplLinux::updatePosition(float) {
    if (_textField) adjustTextFieldPosition();
}

void EditBoxImplLinux::visit() {}

void EditBoxImplLinux::onEnter() {
    adjustTextFieldPosition();
    setInactiveText(getText());
}

// The field's top-left corner in the platform view's points.
void EditBoxImplLinux::adjustTextFieldPosition() {
    GLView* glview = editBoxGLView();
    STEAGLView* view = editBoxPlatformView();
    const Rect rect = RectApplyAffineTransform(Rect(0, 0, _contentSize.width, _contentSize.height),
                                               _editBox->getNodeToWorldAffineTransform());
    // Scene y grows upwards, so the top edge is the origin plus the height.
    const Vec2 design(rect.origin.x, rect.origin.y + rect.size.height);
    const Rect viewport = glview ? glview->getViewPortRect() : Rect::ZERO;
    const float height = view ? static_cast<float>(view->getHeight()) : 0.0f;
    // Platform y grows downwards, hence the subtraction from the view height. With a height of
    // 640, scale 1 and no viewport offset, a top edge at 140 lands at 500, or 250 in retina mode.
    Vec2 screen(design.x * editBoxScaleX() + viewport.origin.x,
                height - (design.y * editBoxScaleY() + viewport.origin.y));
    if (_inRetinaMode) screen = screen * 0.5f;
    Rect frame = _textField->frame();
    frame.origin = screen;
    _textField->setFrame(frame);
}

void EditBoxImplLinux::setInactiveText(const std::string& text) {
    if (_textField->isSecureTextEntry()) {
        std::string mask;
        // One bullet is three bytes in UTF-8.
        mask.reserve(text.size() * 3);
        for (size_t i = 0; i < text.size(); i++) mask += kPasswordBullet;
        _label->setString(mask);
    } else {
        _label->setString(getText());
    }
    // Cut to the box, less the margins.
    const float maxWidth = _contentSize.width - 2 * kLabelMargin;
    const Size labelSize = _label->getContentSize();
    // A box 200 wide leaves 190, so a label 250 wide is limited to 190 at its own height. The test
    // for a positive width keeps a tiny box from turning a negative number into a huge unsigned
    // one.
    if (labelSize.width > maxWidth && maxWidth > 0) {
        _label->setDimensions(static_cast<unsigned int>(maxWidth), static_cast<unsigned int>(labelSize.height));
    }
}

void EditBoxImplLinux::refreshInactiveText() {
    // A visible field means the user is typing, and labels shown now would be drawn along with it.
    if (!_textField->isHidden()) return;
    const std::string text = getText();
    setInactiveText(text);
    _label->setVisible(!text.empty());
    _labelPlaceHolder->setVisible(text.empty());
}

void EditBoxImplLinux::onEndEditing() {
    _textField->setHidden(true);
    const std::string text = getText();
    if (!text.empty()) {
        _label->setVisible(true);
        _labelPlaceHolder->setVisible(false);
        setInactiveText(text);
    } else {
        _label->setVisible(false);
        _labelPlaceHolder->setVisible(true);
    }
}

bool EditBoxImplLinux::textFieldShouldBeginEditing(STCustomUITextField*) {
    // Set before anything else, because doAnimationWhenKeyboardMove ignores upward moves for a box
    // that is not editing.
    _editState = true;
    STEAGLView* view = editBoxPlatformView();
    if (view && view->isKeyboardShown()) {
        // Another box was being edited: the keyboard is up already, so the move for this
        // box is asked for again on the next pass.
        view->retain();
        // The function runs later and holds a bare pointer, so the retain above keeps the view
        // alive until the release inside.
        Director::getInstance()->getScheduler()->performFunctionInMainThread([view] {
            view->doAnimationWhenAnotherEditBeClicked();
            view->release();
        });
    }
    sendEditBoxScriptEvent(_editBox, "began");
    return true;
}

void EditBoxImplLinux::textChanged(STCustomUITextField*) { sendEditBoxScriptEvent(_editBox, "changed"); }

bool EditBoxImplLinux::textFieldShouldReturn(STCustomUITextField* field) {
    if (field == _textField.get()) field->resignFirstResponder();
    return false;
}

// Whatever ended the editing, "ended" and then "return".
bool EditBoxImplLinux::textFieldShouldEndEditing(STCustomUITextField*) {
    _editState = false;
    refreshInactiveText();
    sendEditBoxScriptEvent(_editBox, "ended");
    sendEditBoxScriptEvent(_editBox, "return");
    // Follows the events and reads the field afresh, so the labels show any text a handler has set
    // by then.
    onEndEditing();
    return true;
}

bool EditBoxImplLinux::shouldChangeCharactersInRange(STCustomUITextField* field, size_t, size_t length,
                                                     const std::string& replacement) {
    if (_maxTextLength < 0) return true;
    size_t oldLength = 0;
    size_t replacementLength = 0;
    // Lengths are in UTF-16 units, so a character outside the basic plane counts as two.
    STCustomUITextField::utf16Length(field->text(), oldLength);
    // A replacement whose length cannot be measured is refused.
    if (!STCustomUITextField::utf16Length(replacement, replacementLength)) return false;
    // With a limit of 10 and 9 units present, replacing 2 with 3 gives 10 and is allowed;
    // replacing 2 with 4 is not.
    return oldLength - length + replacementLength <= static_cast<size_t>(_maxTextLength);
}

}  // namespace stage::extension

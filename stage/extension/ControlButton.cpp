/*
 * A push button that keeps a title, title colour, label and background sprite per control state
 * and shows the set of the current state. The setters fill the tables and call needsLayout(),
 * which picks the entries for getState(), falls back to those of NORMAL, and sizes the button
 * around them. Touches drive the highlighted flag and the state, which swaps the visible parts and
 * starts a short zoom, and are then reported through sendActionsForControlEvents(). Layout does
 * nothing until initWithLabelAndBackgroundSprite() has passed its checks and set _parentInited.
 */
#include "stage/extension/ControlButton.h"

#include "stage/actions/Scale.h"
#include "stage/extension/ControlCreation.h"
#include "stage/extension/ControlUtils.h"
#include "stage/extension/Scale9Sprite.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/text/Label.h"
#include "stage/text/LabelProtocol.h"


namespace stage::extension {

namespace {

constexpr float kZoomSeconds = 0.05f;

int keyOf(Control::State state) { return static_cast<int>(state); }

// The font getters return a reference, so their "no label" answer needs a string that outlives the
// call.
const std::string& noFontName() {
    static const std::string empty;
    return empty;
}

// The state's own entry, else the one for NORMAL, else null when neither is set. With only a
// NORMAL label stored, asking for HIGHLIGHTED returns that same NORMAL node, so changing the
// result changes what both states show.
template <typename T>
T* entryOrNormal(const Map<int, T*>& table, Control::State state) {
    if (T* entry = table.at(keyOf(state))) return entry;
    return table.at(keyOf(Control::State::NORMAL));
}

// Puts `node` into the state's entry as a hidden child anchored at its centre, after
// taking the entry's previous node out of the button; null only empties the entry.
template <typename T>
void replaceStateChild(ControlButton* button, Map<int, T*>& table, T* node, Control::State state, int zOrder) {
    // The table may hold the only reference to a node set again.
    STAGE_SAFE_RETAIN(node);
    // The old node leaves both the children and the table before the new one enters, so a replaced
    // label cannot linger as a hidden child.
    if (T* previous = table.at(keyOf(state))) {
        button->removeChild(previous, true);
        table.erase(keyOf(state));
    }
    if (node) {
        table.insert(keyOf(state), node);
        // Stays hidden until needsLayout() finds its state current; otherwise the parts of several
        // states would be drawn over each other.
        node->setVisible(false);
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        button->addChild(node, zOrder);
        // Balances the retain at the top; from here the table and the child list keep the node
        // alive.
        node->release();
    }
}

}  // namespace

ControlButton* ControlButton::create() {
    return createOrNull<ControlButton>([](ControlButton* b) { return b->init(); });
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize) {
    return createKeepingHalfMade<ControlButton>([&](ControlButton* b) { return b->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize); });
}

ControlButton* ControlButton::create(Node* label, Scale9Sprite* backgroundSprite) {
    return createKeepingHalfMade<ControlButton>([&](ControlButton* b) { return b->initWithLabelAndBackgroundSprite(label, backgroundSprite); });
}

ControlButton* ControlButton::create(Scale9Sprite* backgroundSprite) {
    return createKeepingHalfMade<ControlButton>([&](ControlButton* b) { return b->initWithBackgroundSprite(backgroundSprite); });
}

ControlButton::ControlButton() = default;

ControlButton::~ControlButton() {
    // These are the references the two current-part members hold for themselves, separate from
    // those of the per-state tables.
    STAGE_SAFE_RELEASE(_titleLabel);
    STAGE_SAFE_RELEASE(_backgroundSprite);
}

bool ControlButton::init() {
    // The empty label is there because the shared init refuses a button without one; a title set
    // later supplies its text.
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Helvetica", 12), Scale9Sprite::create());
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                        float fontSize) {
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont(title, fontName, fontSize),
                                            Scale9Sprite::create());
}

bool ControlButton::initWithBackgroundSprite(Scale9Sprite* sprite) {
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Arial", 30), sprite);
}

bool ControlButton::initWithLabelAndBackgroundSprite(Node* label, Scale9Sprite* backgroundSprite) {
    if (!Control::init()) return false;
    // A Node need not be a label, so the cast tests for the text interface that needsLayout()
    // later writes the title through.
    auto* text = dynamic_cast<LabelProtocol*>(label);
    if (!text || !backgroundSprite) {
        // Without both the button never lays out: it shows and does nothing.
        log("ControlButton: %s", !text ? "the title node is not a label" : "no background sprite");
        return false;
    }
    _isPushed = false;
    // Opens the gate in needsLayout(). The setters that Control::init() called before this point
    // returned from it without laying anything out.
    _parentInited = true;
    setAdjustBackgroundImage(true);
    setPreferredSize(Size::ZERO);
    _zoomOnTouchDown = true;
    _scaleRatio = 1.1f;
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setTitleLabel(label);
    setBackgroundSprite(backgroundSprite);
    // The tables are still empty, so this colours the button only; the label keeps its own colour,
    // which is read below as the NORMAL title colour.
    setColor(Color3B::WHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);
    setTitleForState(text->getString(), State::NORMAL);
    setTitleColorForState(label->getColor(), State::NORMAL);
    // Layouts run so far found no table entries and reset the current label and sprite to null.
    // Once this call and the next have stored both for NORMAL, each layout finds them again.
    setTitleLabelForState(label, State::NORMAL);
    setBackgroundSpriteForState(backgroundSprite, State::NORMAL);
    setLabelAnchorPoint(Vec2(0.5f, 0.5f));
    needsLayout();
    return true;
}

// ---- per-state tables ----

std::string ControlButton::getTitleForState(State state) {
    auto found = _titleDispatchTable.find(keyOf(state));
    if (found != _titleDispatchTable.end()) return found->second;
    // A state without a title of its own borrows the NORMAL one; with neither, the result is an
    // empty string.
    found = _titleDispatchTable.find(keyOf(State::NORMAL));
    return found != _titleDispatchTable.end() ? found->second : std::string();
}

void ControlButton::setTitleForState(const std::string& title, State state) {
    _titleDispatchTable.erase(keyOf(state));
    // An empty title is not stored, so setting "" for HIGHLIGHTED makes that state fall back to
    // the NORMAL title again.
    if (!title.empty()) _titleDispatchTable[keyOf(state)] = title;
    // Only the state on show needs a new layout; for the others the table entry waits until the
    // state becomes current.
    if (getState() == state) needsLayout();
}

Color3B ControlButton::getTitleColorForState(State state) const {
    auto found = _titleColorDispatchTable.find(keyOf(state));
    if (found != _titleColorDispatchTable.end()) return found->second;
    found = _titleColorDispatchTable.find(keyOf(State::NORMAL));
    return found != _titleColorDispatchTable.end() ? found->second : Color3B::WHITE;
}

void ControlButton::setTitleColorForState(const Color3B& color, State state) {
    _titleColorDispatchTable[keyOf(state)] = color;
    if (getState() == state) needsLayout();
}

Node* ControlButton::getTitleLabelForState(State state) { return entryOrNormal(_titleLabelDispatchTable, state); }

// No label or sprite: refused, the state keeps what it has.
void ControlButton::setTitleLabelForState(Node* label, State state) {
    if (!label) return;
    replaceStateChild(this, _titleLabelDispatchTable, label, state, 1);
    if (getState() == state) needsLayout();
}

void ControlButton::setTitleTTFForState(const std::string& fontName, State state) {
    // Replaces the state's label by a new one of size 12, so a size set earlier is lost: choose
    // the font first, then call setTitleTTFSizeForState().
    setTitleLabelForState(Label::createWithSystemFont(getTitleForState(state), fontName, 12), state);
}

const std::string& ControlButton::getTitleTTFForState(State state) {
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getSystemFontName() : noFontName();
}

void ControlButton::setTitleTTFSizeForState(float size, State state) {
    // For a state without a label this resizes the NORMAL label it falls back to. The new size
    // enters the button's measurements at the next layout.
    if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state))) label->setSystemFontSize(size);
}

float ControlButton::getTitleTTFSizeForState(State state) {
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getSystemFontSize() : 0;
}

void ControlButton::setTitleBMFontForState(const std::string& fntFile, State state) {
    // The new label starts with the state's current title, or the NORMAL one, so changing the font
    // keeps the text.
    setTitleLabelForState(
        Label::createWithBMFont(fntFile, getTitleForState(state), TextHAlignment::LEFT, 0, Vec2::ZERO), state);
}

const std::string& ControlButton::getTitleBMFontForState(State state) {
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getBMFontFilePath() : noFontName();
}

Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state) {
    return entryOrNormal(_backgroundSpriteDispatchTable, state);
}

void ControlButton::setBackgroundSpriteForState(Scale9Sprite* sprite, State state) {
    if (!sprite) return;
    const Size preferred = _preferredSize;
    replaceStateChild(this, _backgroundSpriteDispatchTable, sprite, state, sprite->getLocalZOrder());
    // A sprite that arrives after setPreferredSize() still has to take on the button's size; with
    // no preferred size it keeps its own.
    if (!preferred.equals(Size::ZERO)) {
        // One unit larger first, so that the second call is a real change even if the sprite
        // already had the wanted size: for 100 x 40 it gets 101 x 41, then 100 x 40.
        sprite->setPreferredSize(Size(preferred.width + 1, preferred.height + 1));
        sprite->setPreferredSize(preferred);
    }
    if (getState() == state) needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state) {
    setBackgroundSpriteForState(Scale9Sprite::createWithSpriteFrame(spriteFrame), state);
}

// ---- sizes and parts ----

void ControlButton::setPreferredSize(const Size& size) {
    // Zero means "no preferred size" and makes the background follow the title again. Any other
    // size turns that off, so a call to setAdjustBackgroundImage() holds only until the next call
    // here.
    if (size.equals(Size::ZERO)) {
        _doesAdjustBackgroundImage = true;
    } else {
        _doesAdjustBackgroundImage = false;
        // Sprites of every state are resized, not just the visible one, so the button does not
        // change size when its state does.
        for (auto& entry : _backgroundSpriteDispatchTable) entry.second->setPreferredSize(size);
    }
    _preferredSize = size;
    needsLayout();
}

void ControlButton::setAdjustBackgroundImage(bool adjust) {
    _doesAdjustBackgroundImage = adjust;
    needsLayout();
}

void ControlButton::setMargins(int marginH, int marginV) {
    // Margins count only while the background follows the title; with a preferred size set they
    // are stored but have no effect on the layout.
    _marginH = marginH;
    _marginV = marginV;
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& point) {
    _labelAnchorPoint = point;
    if (_titleLabel) _titleLabel->setAnchorPoint(point);
}

void ControlButton::setTitleLabel(Node* label) { assignRetained(_titleLabel, label); }

void ControlButton::setBackgroundSprite(Scale9Sprite* sprite) { assignRetained(_backgroundSprite, sprite); }

// ---- colour and opacity reach every table entry, shown or not ----

void ControlButton::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->setOpacity(opacity);
    for (auto& entry : _titleLabelDispatchTable) entry.second->setOpacity(opacity);
}

void ControlButton::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _titleLabelDispatchTable) entry.second->updateDisplayedOpacity(parentOpacity);
}

void ControlButton::setColor(const Color3B& color) {
    Node::setColor(color);
    // On the title this lasts only until the next layout, which applies the state's title colour
    // again; a lasting title colour goes through setTitleColorForState().
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->setColor(color);
    for (auto& entry : _titleLabelDispatchTable) entry.second->setColor(color);
}

void ControlButton::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->updateDisplayedColor(parentColor);
    for (auto& entry : _titleLabelDispatchTable) entry.second->updateDisplayedColor(parentColor);
}

// ---- flags ----

void ControlButton::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    needsLayout();
}

void ControlButton::setSelected(bool selected) {
    Control::setSelected(selected);
    needsLayout();
}

void ControlButton::setHighlighted(bool highlighted) {
    // The state has to change before the base call, because that call already runs needsLayout(),
    // which picks the parts by state.
    _state = highlighted ? State::HIGHLIGHTED : State::NORMAL;
    Control::setHighlighted(highlighted);
    // A zoom still running from the previous change would pull towards its own target scale, so it
    // is stopped by its tag before a new one starts.
    stopActionByTag(kZoomActionTag);
    needsLayout();
    if (_zoomOnTouchDown) {
        // Reads the flag the base call has just stored. The target is absolute, 1.1 by default for
        // a highlighted, enabled and unselected button and 1 otherwise, so repeated presses do not
        // add up.
        const float scale = (isHighlighted() && isEnabled() && !isSelected()) ? _scaleRatio : 1.0f;
        Action* zoom = ScaleTo::create(kZoomSeconds, scale);
        zoom->setTag(kZoomActionTag);
        runAction(zoom);
    }
}

// ---- layout ----

void ControlButton::needsLayout() {
    if (!_parentInited) return;
    // Hides the parts of the state shown so far while the members still point to them; after the
    // look-ups below they may point to other nodes.
    if (_titleLabel) _titleLabel->setVisible(false);
    if (_backgroundSprite) _backgroundSprite->setVisible(false);
    setLabelAnchorPoint(_labelAnchorPoint);

    const State state = getState();
    _currentTitle = getTitleForState(state);
    _currentTitleColor = getTitleColorForState(state);
    setTitleLabel(getTitleLabelForState(state));
    // With no title stored, the label keeps the text it was made with. The text goes in before the
    // measuring below, which depends on it.
    if (auto* text = dynamic_cast<LabelProtocol*>(_titleLabel); text && !_currentTitle.empty())
        text->setString(_currentTitle);
    // Both parts are put at one common point first, so the union taken later reflects their sizes
    // and not where an earlier layout left them.
    const Vec2 middle(_contentSize.width / 2, _contentSize.height / 2);
    if (_titleLabel) {
        _titleLabel->setColor(_currentTitleColor);
        _titleLabel->setPosition(middle);
    }
    setBackgroundSprite(getBackgroundSpriteForState(state));
    if (_backgroundSprite) _backgroundSprite->setPosition(middle);

    const Size titleSize = _titleLabel ? _titleLabel->getBoundingBox().size : Size::ZERO;
    if (_backgroundSprite) {
        // The background wraps the title with the margin on both sides: a title of 80 x 20 with
        // margins 10 and 5 gives 100 x 30.
        if (_doesAdjustBackgroundImage) {
            _backgroundSprite->setContentSize(
                Size(titleSize.width + 2.0f * _marginH, titleSize.height + 2.0f * _marginV));
        } else {
            Size size = _backgroundSprite->getPreferredSize();
            // A dimension without a preferred value takes the title's: a sprite preferring 120 x 0
            // around a title of 80 x 20 becomes 120 x 20.
            if (size.width <= 0) size.width = titleSize.width;
            if (size.height <= 0) size.height = titleSize.height;
            _backgroundSprite->setContentSize(size);
        }
    }

    const Rect titleRect = _titleLabel ? _titleLabel->getBoundingBox() : Rect::ZERO;
    const Rect backgroundRect = _backgroundSprite ? _backgroundSprite->getBoundingBox() : Rect::ZERO;
    // The button is as large as title and background together, so a title wider than its
    // background still counts for isTouchInside().
    setContentSize(ControlUtils::RectUnion(titleRect, backgroundRect).size);

    // The content size has just changed, so the middle used above is out of date and both parts
    // are centred again before they are shown.
    const Vec2 newMiddle(_contentSize.width / 2, _contentSize.height / 2);
    if (_titleLabel) {
        _titleLabel->setPosition(newMiddle);
        _titleLabel->setVisible(true);
    }
    if (_backgroundSprite) {
        _backgroundSprite->setPosition(newMiddle);
        _backgroundSprite->setVisible(true);
    }
}

// ---- touches ----

bool ControlButton::onTouchBegan(Touch* touch, Event*) {
    // Refusing the touch here also means no moved or ended handling for it. hasVisibleParents()
    // starts at the parent, which is why isVisible() is tested separately.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    _isPushed = true;
    // Highlighted before the event goes out, so receivers of TOUCH_DOWN already see the pressed
    // state.
    setHighlighted(true);
    sendActionsForControlEvents(EventType::TOUCH_DOWN);
    return true;
}

void ControlButton::onTouchMoved(Touch* touch, Event*) {
    // A button disabled or selected in mid-touch drops its highlight and reports no drag events
    // while that lasts.
    if (!isEnabled() || !isPushed() || isSelected()) {
        if (isHighlighted()) setHighlighted(false);
        return;
    }
    const bool inside = isTouchInside(touch);
    // The highlighted flag remembers whether the last move was inside. Sliding out gives DRAG_EXIT
    // once, then DRAG_OUTSIDE for each further move; sliding back in gives DRAG_ENTER once, then
    // DRAG_INSIDE.
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(EventType::DRAG_ENTER);
    } else if (inside) {
        sendActionsForControlEvents(EventType::DRAG_INSIDE);
    } else if (isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(EventType::DRAG_EXIT);
    } else {
        sendActionsForControlEvents(EventType::DRAG_OUTSIDE);
    }
}

void ControlButton::onTouchEnded(Touch* touch, Event*) {
    _isPushed = false;
    setHighlighted(false);
    // The position is tested before the send starts, and no member is used afterwards, since a
    // receiver may release the button and the send's own retain ends with it.
    sendActionsForControlEvents(isTouchInside(touch) ? EventType::TOUCH_UP_INSIDE : EventType::TOUCH_UP_OUTSIDE);
}

void ControlButton::onTouchCancelled(Touch*, Event*) {
    // Clears the same press state as a normal end, but reports one event wherever the touch was,
    // so a receiver can tell an aborted press from a click.
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(EventType::TOUCH_CANCEL);
}

}  // namespace stage::extension

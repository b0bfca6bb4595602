/*
 * Holds a menu item's callback with its enabled and selected flags, and reports changes to the
 * script engine. The menu drives it through selected(), unselected() and activate(), which share
 * sendScriptEvent. That call does nothing for an item without a script type or when no engine is
 * set.
 */
#include "stage/scene/MenuItem.h"

#include "stage/foundation/ScriptEngine.h"
#include "stage/foundation/StringUtils.h"

#include <new>

namespace stage {

MenuItem* MenuItem::create() {
    return create(ccMenuCallback());
}

MenuItem* MenuItem::create(const ccMenuCallback& callback) {
    auto* item = new (std::nothrow) MenuItem();
    if (item != nullptr && item->initWithCallback(callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

MenuItem::~MenuItem() = default;

bool MenuItem::initWithCallback(const ccMenuCallback& callback) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _selected = false;
    _enabled = true;
    return true;
}

void MenuItem::sendScriptEvent(const char* name) {
    if (_scriptType == kScriptTypeNone) return;
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (engine == nullptr) return;
    // The cast only fits the parameter type: callers pass string literals, so the text must not be
    // written to. Both objects live on the stack and end with this call.
    BasicScriptData data(this, const_cast<char*>(name));
    ScriptEvent event(kMenuClickedEvent, &data);
    engine->sendEvent(&event);
}

void MenuItem::activate() {
    if (!_enabled) return;
    // A callback that removes the item from its menu may drop its last reference.
    retain();
    if (_callback) _callback(this);
    sendScriptEvent("clicked");
    release();
}

void MenuItem::selected() {
    // Set before the event, so a handler that asks isSelected() sees the new state.
    _selected = true;
    sendScriptEvent("selected");
}

void MenuItem::unselected() {
    _selected = false;
    sendScriptEvent("unselected");
}

Rect MenuItem::rect() const {
    // Position (100, 50), size 40 x 20 and anchor (0.5, 0.5) give the box (80, 40, 40, 20). Scale
    // is not counted.
    return Rect(_position.x - _contentSize.width * _anchorPoint.x, _position.y - _contentSize.height * _anchorPoint.y,
                _contentSize.width, _contentSize.height);
}

std::string MenuItem::getDescription() const {
    return StringUtils::format("<MenuItem | tag = %d>", _tag);
}

}  // namespace stage

/*
 * Forwards a component's enter, exit and update calls to the script engine when that engine is
 * JavaScript. The constructor records the engine type, and each callback checks it before building
 * an event.
 */
#include "stage/foundation/Component.h"

#include "stage/foundation/ScriptEngine.h"

namespace stage {

namespace {

void sendComponentEventToJS(Component* component, int action) {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) return;
    // The call came from a script: the script side already knows.
    if (engine->isCalledFromScript()) {
        // Clearing the flag makes it suppress a single event; the next one goes through.
        engine->setCalledFromScript(false);
        return;
    }
    // The data points at the local action, so it is valid only during sendEvent.
    BasicScriptData data(component, &action);
    ScriptEvent event(kComponentEvent, &data);
    engine->sendEvent(&event);
}

}  // namespace

Component::Component() {
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        _scriptType = engine->getScriptType();
}

Component::~Component() = default;

bool Component::init() { return true; }

void Component::onEnter() {
    if (_scriptType == kScriptTypeJavascript) sendComponentEventToJS(this, kComponentOnEnter);
}

void Component::onExit() {
    if (_scriptType == kScriptTypeJavascript) sendComponentEventToJS(this, kComponentOnExit);
}

void Component::update(float delta) {
    if (_scriptType == kScriptTypeJavascript) sendComponentEventToJS(this, kComponentOnUpdate);
}

bool Component::serialize(void* r) { return true; }

}  // namespace stage

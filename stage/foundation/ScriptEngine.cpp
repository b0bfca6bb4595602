/*
 * Holds the single installed script engine and passes node events and handler releases to it.
 * Events travel as stack records through a synchronous sendEvent, and with no engine installed
 * nothing is sent. Handler entries take a serial id when built and give their function id back
 * when destroyed.
 */
#include "stage/foundation/ScriptEngine.h"

#include <cstring>

namespace stage {

namespace {
ScriptEngineManager* s_scriptEngineManager = nullptr;

void copyName(char (&dst)[64], const char* src) {
    dst[0] = '\0';
    if (src) {
        // strncpy adds no terminator once the name reaches 63 characters, so the next line writes
        // it; longer names are cut to 63.
        std::strncpy(dst, src, sizeof(dst) - 1);
        dst[sizeof(dst) - 1] = '\0';
    }
}

int sendNodeEvent(Node* node, int action) {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) return 0;
    BasicScriptData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    return engine->sendEvent(&event);
}
}  // namespace

CommonScriptData::CommonScriptData(int h, const char* name, Ref* source, const char* className)
    : handler(h), eventSource(source) {
    copyName(eventName, name);
    copyName(eventSourceClassName, className);
}

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (!s_scriptEngineManager) s_scriptEngineManager = new ScriptEngineManager();
    return s_scriptEngineManager;
}

void ScriptEngineManager::destroyInstance() {
    // Cleared only after the delete: Refs dying with the engine may call getInstance(), which
    // would build a second manager if it found null.
    delete s_scriptEngineManager;
    s_scriptEngineManager = nullptr;
}

ScriptEngineManager::~ScriptEngineManager() { removeScriptEngine(); }

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    // Reinstalling the current engine must stop here, or the removal below would delete the object
    // about to be stored.
    if (_scriptEngine == engine) return;
    removeScriptEngine();
    _scriptEngine = engine;
}

void ScriptEngineManager::removeScriptEngine() {
    // Clear the field first: deleting the engine may destroy Refs, whose destructors
    // ask for the engine.
    ScriptEngineProtocol* old = _scriptEngine;
    _scriptEngine = nullptr;
    delete old;
}

void ScriptEngineManager::sendNodeEventToLua(Node* node, int action) { sendNodeEvent(node, action); }

bool ScriptEngineManager::sendNodeEventToJS(Node* node, int action) {
    ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
    if (engine && engine->isCalledFromScript()) {
        // Resetting the flag limits the suppression to this one event.
        engine->setCalledFromScript(false);
        return false;
    }
    return sendNodeEvent(node, action) != 0;
}

// Unlike sendNodeEventToJS, this leaves the called-from-script flag as it was.
bool ScriptEngineManager::sendNodeEventToJSExtended(Node* node, int action) {
    ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
    if (engine && !engine->isCalledFromScript()) return sendNodeEvent(node, action) != 0;
    return false;
}

namespace {
int newEntryId = 0;
}

ScriptHandlerEntry* ScriptHandlerEntry::create(int handler) {
    auto* entry = new ScriptHandlerEntry(handler);
    entry->autorelease();
    return entry;
}

// Ids start at 1, and two entries for the same handler get different ones.
ScriptHandlerEntry::ScriptHandlerEntry(int handler) : _handler(handler) { _entryId = ++newEntryId; }

ScriptHandlerEntry::~ScriptHandlerEntry() {
    if (_handler != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptHandler(_handler);
        _handler = 0;
    }
}

}  // namespace stage

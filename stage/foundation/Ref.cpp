/*
 * Numbers each object, deletes it when its count falls to zero, and tells the script engine when
 * it goes.
 */
#include "stage/foundation/Ref.h"

#include <atomic>

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/ScriptEngine.h"

namespace stage {

Ref::Ref() {
    // Editor descriptions are built on the armature loader thread too.
    static std::atomic<unsigned int> uObjectCount{0};
    _ID = ++uObjectCount;
}

Ref::~Ref() {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    // An object with a script id is reported to whichever engine is set; one without is reported
    // only to a JavaScript engine.
    if (_luaID != 0) {
        if (engine) engine->removeScriptObjectByObject(this);
    } else if (engine && engine->getScriptType() == kScriptTypeJavascript) {
        engine->removeScriptObjectByObject(this);
    }
}

void Ref::release() {
    --_referenceCount;
    // The object may be gone after this line, so nothing may use its members afterwards.
    if (_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

}  // namespace stage

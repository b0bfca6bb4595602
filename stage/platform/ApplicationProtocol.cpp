#include "stage/platform/ApplicationProtocol.h"

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/ScriptEngine.h"

namespace stage {

ApplicationProtocol::~ApplicationProtocol() {
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

}  // namespace stage

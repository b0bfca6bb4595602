#include "GameStart.h"

#include "Analytics.h"
#include "GameModules.h"
#include "IAP.h"
#include "User.h"
#include "Utils.h"

#include "stage/ScriptKey.h"
#include "stage/extension/AssetsManager.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/StartupPhases.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/platform/FileUtils.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"

#include <cstring>
#include <string>

namespace stage {

const char* const kGameDataFolder = "__data__/";
const char* const kGameDeprecatedScripts[3] = {
    "stage/DeprecatedEnum.lua",
    "stage/DeprecatedClass.lua",
    "stage/Deprecated.lua",
};
const char* const kGameStartScript = "src/main.lua";

namespace {

// Runs one start-up script through require and logs what became of it: ran, missing, or
// failed with the error's text. The start goes on in every case.
void runStartScript(LuaStack* stack, const char* script) {
    std::string error;
    if (stack->runScriptFile(script, &error)) {
        log("start: ran %s", script);
        return;
    }
    // Every searcher came back empty-handed and no file of that name exists: missing.
    // A file that is there but cannot be loaded is a failure with the loader's reason.
    const std::string notFound = std::string("module '") + script + "' not found:";
    if (error.compare(0, notFound.size(), notFound) == 0 && !FileUtils::getInstance()->isFileExist(script))
        log("start: %s is missing", script);
    else
        log("start: %s failed: %s", script, error.c_str());
}

}  // namespace

bool runGameStart(int targetPlatform) {
    FileUtils* files = FileUtils::getInstance();
    const std::string dataFolder = files->getWritablePath() + kGameDataFolder;
    // An update installed into the data folder and cut short (a crash, a kill) is settled
    // before any script is read from it: wholly the old version or wholly the new.
    extension::AssetsManager::recoverStorageFolder(dataFolder);
    files->addSearchPath(dataFolder, true);
    log("start: search path %s first", dataFolder.c_str());

    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    StartupPhases::mark("script-stack");
    log("start: script engine installed");

    LuaStack* stack = engine->getLuaStack();
    if (targetPlatform != 0) {
        stack->setXXTEAKeyAndSign(STAGE_SCRIPT_KEY, static_cast<int>(std::strlen(STAGE_SCRIPT_KEY)), nullptr, 0);
        log("start: script key set");
    }

    lua_State* L = stack->getLuaState();
    for (const char* script : kGameDeprecatedScripts) runStartScript(stack, script);

    // The native classes scripts reach through c_bridge and LuaObjcBridge.
    Utils::registerClass();
    User::registerClass();
    IAP::registerClass();
    Analytics::registerClass();
    openGameModules(L);

    log("start: running %s", kGameStartScript);
    runStartScript(stack, kGameStartScript);
    StartupPhases::mark("start-script");
    // A require statement has no result: the frames start whatever the start script did.
    return true;
}

}  // namespace stage

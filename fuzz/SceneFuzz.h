#pragma once
// Scene files: any bytes are written as a scene file in the scratch folder and read by the
// scene reader on a headless GL context without a script engine, so the trigger section
// builds native triggers of a registered condition and action (the classes the seeds
// name). Everything read is released after each input: the node tree, the triggers, the
// reader and the audio engine (on a loopback device).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ScratchFolder.h"
#include "UiFileFuzz.h"
#include "stage/audio/linux/CDSoundEngine.h"
#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/editor/scene/SceneReader.h"
#include "stage/editor/scene/TriggerBase.h"
#include "stage/editor/scene/TriggerMng.h"
#include "stage/foundation/ObjectFactory.h"

namespace stage::fuzz {

class SceneFuzzCondition : public editor::BaseTriggerCondition {
public:
    static Ref* createInstance() {
        auto* c = new SceneFuzzCondition();
        c->autorelease();
        return c;
    }
};

class SceneFuzzAction : public editor::BaseTriggerAction {
public:
    static Ref* createInstance() {
        auto* a = new SceneFuzzAction();
        a->autorelease();
        return a;
    }
};

inline int readSceneInput(const uint8_t* data, size_t size, bool packed) {
    static const bool ready = [] {
        if (!uiContextReady()) return false;
        sound::CDSoundEngine::useLoopbackDevice(44100);
        ObjectFactory::TInfo("SceneTestCondition", &SceneFuzzCondition::createInstance);
        ObjectFactory::TInfo("SceneTestAction", &SceneFuzzAction::createInstance);
        return true;
    }();
    if (!ready) std::abort();
    const std::string path = std::string(scratchFolder()) + (packed ? "/scene.csb" : "/scene.json");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    for (int attach : {0, 1}) {
        editor::SceneReader::getInstance()->createNodeWithSceneFile(path, attach);
        stage::PoolManager::getInstance()->getCurrentPool()->clear();
        editor::TriggerMng::getInstance()->removeAll();
    }
    editor::SceneReader::destroyInstance();
    editor::GUIReader::destroyInstance();
    editor::ArmatureDataManager::destroyInstance();
    return 0;
}

}  // namespace stage::fuzz

/*
 * Reads a scene object's sound from its description and forwards playback calls to one shared
 * audio engine. The serialize method takes the file and the loop flag, then goes by the class
 * name: background music is preloaded and started at once, while an effect is only preloaded. Both
 * kinds of preload record the file in the component and clear its loop flag, and the play
 * overloads without arguments work from that pair. Leaving the scene stops the sound through the
 * same engine.
 */
#include "stage/editor/scene/ComAudio.h"

#include <cstdlib>

#include "stage/audio/SimpleAudioEngine.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/editor/scene/SceneComponentFields.h"
#include "stage/editor/scene/SceneCsb.h"
#include "stage/editor/scene/SceneReader.h"

namespace editor {

namespace {
constexpr int kAudioFileDataPosition = 4;
// Used for packed descriptions only, where the loop flag is the child right after the file data;
// JSON descriptions give it by the key "loop".
constexpr int kAudioLoopPosition = 5;

sound::SimpleAudioEngine* sceneAudio() { return sound::SimpleAudioEngine::getInstance(); }
}  // namespace

// The factory name "ComAudio" differs from "STComAudio", which is the default component name and
// the class name serialize compares with.
stage::ObjectFactory::TInfo ComAudio::__Type("ComAudio", &ComAudio::createInstance);

ComAudio::ComAudio() { _name = "STComAudio"; }

ComAudio* ComAudio::create() {
    auto* component = new ComAudio();
    component->init();
    // The caller gets an autoreleased object and must retain it, or give it to something that
    // does, to keep it.
    component->autorelease();
    return component;
}

stage::Ref* ComAudio::createInstance() { return create(); }

bool ComAudio::init() { return true; }

void ComAudio::onEnter() {}

void ComAudio::onExit() {
    // Passes true for releaseData, unlike the stopBackgroundMusic overload without arguments,
    // which passes false.
    stopBackgroundMusic(true);
    stopAllEffects();
}

bool ComAudio::isEnabled() const { return _enabled; }

// Only stores the flag: none of the play methods here looks at it, so disabling the component does
// not silence it.
void ComAudio::setEnabled(bool enabled) { _enabled = enabled; }

// The pointer must really be a ComponentSerializeData, since the cast from void* checks nothing.
// Without a path, or with a resource type other than 0, the read fails before the component is
// named or any sound is touched.
bool ComAudio::serialize(void* r) {
    auto* data = static_cast<ComponentSerializeData*>(r);
    SceneComponentFields fields;
    if (!fields.read(data, kAudioFileDataPosition)) return false;
    if (!fields.hasPath || fields.resourceType != 0) return false;
    fields.nameComponent(this);
    bool loop = false;
    // Packed descriptions are accepted without audio; JSON ones are not.
    bool result = false;
    if (data->jsonValue != nullptr) {
        loop = DictionaryHelper::getInstance()->getIntValue_json(*data->jsonValue, "loop") != 0;
    } else {
        // The packed flag is text: "1" gives atoi 1 and so true, while "0", text that is no
        // number, or a missing value gives false.
        const char* loopText = sceneCsbValue(data->loader, SceneCsbRun{data->packedNode, data->packedCount}.at(kAudioLoopPosition));
        loop = loopText != nullptr && std::atoi(loopText) != 0;
        result = true;
    }
    // With an empty path nothing is loaded and the stored file stays as it was; the answer is true
    // for a packed description and false for a JSON one.
    if (fields.path.empty()) return result;
    if (fields.className == "SBackgroundAudio") {
        preloadBackgroundMusic(fields.path.c_str());
        // Must come after the preload, which sets _loop to false. The other way round, looping
        // music would start looped here, but a later playBackgroundMusic() would play it only
        // once.
        _loop = loop;
        playBackgroundMusic(fields.path.c_str(), loop);
        return true;
    }
    // An effect is made ready but not started; it sounds when playEffect is called.
    if (fields.className == "STComAudio") {
        preloadEffect(fields.path.c_str());
        return true;
    }
    return result;
}

void ComAudio::end() { sound::SimpleAudioEngine::end(); }

// Besides preloading, makes this the file that the overloads without arguments play. A null path
// is stored as empty text but goes to the engine unchanged.
void ComAudio::preloadBackgroundMusic(const char* filePath) {
    sceneAudio()->preloadBackgroundMusic(filePath);
    setFile(filePath);
    _loop = false;
}

// The overloads that take a path leave _filePath and _loop alone, so a one-off sound does not
// change what the overload without arguments plays next.
void ComAudio::playBackgroundMusic(const char* filePath, bool loop) { sceneAudio()->playBackgroundMusic(filePath, loop); }
void ComAudio::playBackgroundMusic(const char* filePath) { sceneAudio()->playBackgroundMusic(filePath, false); }
void ComAudio::playBackgroundMusic() { sceneAudio()->playBackgroundMusic(_filePath.c_str(), _loop); }
void ComAudio::stopBackgroundMusic(bool releaseData) { sceneAudio()->stopBackgroundMusic(releaseData); }
void ComAudio::stopBackgroundMusic() { sceneAudio()->stopBackgroundMusic(false); }
void ComAudio::pauseBackgroundMusic() { sceneAudio()->pauseBackgroundMusic(); }
void ComAudio::resumeBackgroundMusic() { sceneAudio()->resumeBackgroundMusic(); }
void ComAudio::rewindBackgroundMusic() { sceneAudio()->rewindBackgroundMusic(); }
bool ComAudio::willPlayBackgroundMusic() { return sceneAudio()->willPlayBackgroundMusic(); }
bool ComAudio::isBackgroundMusicPlaying() { return sceneAudio()->isBackgroundMusicPlaying(); }
float ComAudio::getBackgroundMusicVolume() { return sceneAudio()->getBackgroundMusicVolume(); }
void ComAudio::setBackgroundMusicVolume(float volume) { sceneAudio()->setBackgroundMusicVolume(volume); }
float ComAudio::getEffectsVolume() { return sceneAudio()->getEffectsVolume(); }
void ComAudio::setEffectsVolume(float volume) { sceneAudio()->setEffectsVolume(volume); }
unsigned int ComAudio::playEffect(const char* filePath, bool loop) {
    return sceneAudio()->playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}
unsigned int ComAudio::playEffect(const char* filePath) {
    return sceneAudio()->playEffect(filePath, false, 1.0f, 0.0f, 1.0f);
}
// Plays the stored pair: after preloadEffect("hit.wav") and setLoop(true) it plays "hit.wav"
// looped.
unsigned int ComAudio::playEffect() { return sceneAudio()->playEffect(_filePath.c_str(), _loop, 1.0f, 0.0f, 1.0f); }
void ComAudio::pauseEffect(unsigned int soundId) { sceneAudio()->pauseEffect(soundId); }
void ComAudio::pauseAllEffects() { sceneAudio()->pauseAllEffects(); }
void ComAudio::resumeEffect(unsigned int soundId) { sceneAudio()->resumeEffect(soundId); }
void ComAudio::resumeAllEffects() { sceneAudio()->resumeAllEffects(); }
void ComAudio::stopEffect(unsigned int soundId) { sceneAudio()->stopEffect(soundId); }
void ComAudio::stopAllEffects() { sceneAudio()->stopAllEffects(); }
// Writes the same two fields as preloadBackgroundMusic, so the later of the two preloads decides
// what the overloads without arguments play.
void ComAudio::preloadEffect(const char* filePath) {
    sceneAudio()->preloadEffect(filePath);
    setFile(filePath);
    _loop = false;
}
void ComAudio::unloadEffect(const char* filePath) { sceneAudio()->unloadEffect(filePath); }

}  // namespace editor

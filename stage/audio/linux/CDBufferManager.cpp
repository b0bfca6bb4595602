/*
 * Maps effect file paths to the engine's buffer ids. bufferForFile answers from the map or has the
 * engine load the file; releaseBufferForFile unloads it and puts the id up for reuse.
 */
#include "stage/audio/linux/CDBufferManager.h"

#include "stage/audio/linux/CDConfig.h"
#include "stage/audio/linux/CDSoundEngine.h"

namespace sound {

bool CDBufferManager::initWithEngine(CDSoundEngine* engine) {
    _soundEngine = engine;
    _loadedBuffers.clear();
    _freedBuffers.clear();
    _nextBufferId = 0;
    return engine != nullptr;
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    auto it = _loadedBuffers.find(filePath);
    if (it != _loadedBuffers.end()) return it->second;
    if (!create || !_soundEngine) return kCDNoBuffer;
    int soundId;
    // Freed ids go first, which keeps the engine's buffer table small: with files on 0 and 1,
    // releasing 0 gives the next file 0, not 2.
    if (!_freedBuffers.empty()) {
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        soundId = _nextBufferId++;
    }
    if (_soundEngine->loadBuffer(soundId, filePath)) {
        _loadedBuffers[filePath] = soundId;
        return soundId;
    }
    // A failed load hands its id back, so the next new file takes it.
    _freedBuffers.push_back(soundId);
    return kCDNoBuffer;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
    auto it = _loadedBuffers.find(filePath);
    if (it == _loadedBuffers.end()) return;
    const int soundId = it->second;
    if (_soundEngine) _soundEngine->unloadBuffer(soundId);
    _loadedBuffers.erase(it);
    _freedBuffers.push_back(soundId);
}

}  // namespace sound

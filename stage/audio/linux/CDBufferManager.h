#pragma once
// Sound ids for effect files: one per path, freed ids reused, -1 for a file without a buffer.
#include "stage/foundation/Ref.h"

#include <map>
#include <string>
#include <vector>

namespace sound {

class CDSoundEngine;

class CDBufferManager : public stage::Ref {
public:
    bool initWithEngine(CDSoundEngine* engine);
    // The file's sound id; with create, loads it first when needed. -1 when it has none.
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

private:
    std::map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    CDSoundEngine* _soundEngine = nullptr;  // not retained
    int _nextBufferId = 0;
};

}  // namespace sound

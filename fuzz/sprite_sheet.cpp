// Sprite-sheet reader: any property list, whatever its shape, adds frames or nothing and
// can be removed again without a crash.
#include <cstddef>
#include <cstdint>

#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/PropertyList.h"
#include "stage/scene/SpriteFrameCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stage::ValueMap dict;
    if (stage::PropertyList::readDictionary(reinterpret_cast<const char*>(data), size, dict) !=
        stage::PropertyList::Result::OK)
        return 0;
    stage::SpriteFrameCache* cache = stage::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithDictionary(dict, nullptr);
    cache->removeSpriteFramesFromDictionary(dict);
    cache->removeSpriteFrames();
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

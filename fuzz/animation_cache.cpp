// Animation property lists (formats 1 and 2): any dictionary adds animations or nothing,
// and every animation stored can be read back frame by frame.
#include <cstddef>
#include <cstdint>

#include "stage/actions/Animation.h"
#include "stage/actions/AnimationCache.h"
#include "stage/actions/AnimationFrame.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/PropertyList.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"

namespace {

// Sprite sheets named by the input resolve under /dev/null, where no file can exist, so
// no input makes the target read files; the sheet reader has a target of its own.
const char kPlistName[] = "/dev/null/animations.plist";

// The frames the seeds' animations name; other names are skipped as unknown.
void addKnownFrames() {
    stage::SpriteFrameCache* frames = stage::SpriteFrameCache::getInstance();
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        if (frames->getSpriteFrameByName(name)) continue;
        frames->addSpriteFrame(stage::SpriteFrame::create("sheet.png", stage::Rect(0, 0, 8, 8), false,
                                                          stage::Vec2::ZERO, stage::Size(8, 8)),
                               name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stage::ValueMap dict;
    if (stage::PropertyList::readDictionary(reinterpret_cast<const char*>(data), size, dict) !=
        stage::PropertyList::Result::OK)
        return 0;
    addKnownFrames();
    stage::AnimationCache* cache = stage::AnimationCache::getInstance();
    cache->addAnimationsWithDictionary(dict, kPlistName);

    auto animations = dict.find("animations");
    if (animations != dict.end()) {
        for (const auto& entry : animations->second.asValueMap()) {
            stage::Animation* animation = cache->getAnimation(entry.first);
            if (!animation) continue;
            volatile float sink = animation->getDuration() + animation->getTotalDelayUnits();
            for (stage::AnimationFrame* frame : animation->getFrames())
                sink = sink + frame->getDelayUnits() + float(frame->getUserInfo().size());
            (void)sink;
        }
    }
    stage::AnimationCache::destroyInstance();
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

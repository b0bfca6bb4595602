/*
 * Forwards sprite sheet loads to the shared sprite frame cache through one instance made on first
 * use. The instance has no state, so purging it drops no loaded frames, but pointers obtained
 * before the purge become invalid.
 */
#include "stage/editor/armature/SpriteFrameCacheHelper.h"

#include "stage/scene/SpriteFrameCache.h"

namespace editor {

namespace {
SpriteFrameCacheHelper* s_spriteFrameCacheHelper = nullptr;
}  // namespace

SpriteFrameCacheHelper* SpriteFrameCacheHelper::getInstance() {
    if (s_spriteFrameCacheHelper == nullptr) s_spriteFrameCacheHelper = new SpriteFrameCacheHelper();
    return s_spriteFrameCacheHelper;
}

void SpriteFrameCacheHelper::purge() {
    delete s_spriteFrameCacheHelper;
    s_spriteFrameCacheHelper = nullptr;
}

void SpriteFrameCacheHelper::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath) {
    stage::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
}

}  // namespace editor

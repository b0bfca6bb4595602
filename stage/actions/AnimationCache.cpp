/*
 * Loads named animations from property lists and hands them out by name. A file is read into a
 * dictionary, the sprite sheets it lists go into the sprite frame cache, and one of two parsers
 * then builds an Animation from each description by looking up its frames in that cache. The
 * parsers store through getInstance(), so results land in the shared cache whichever object does
 * the parsing.
 */
#include "stage/actions/AnimationCache.h"

#include "stage/actions/Animation.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/SpriteFrameCache.h"

#include <new>

namespace stage {

AnimationCache* AnimationCache::s_sharedAnimationCache = nullptr;

namespace {

// Gives a reference to the shared null value for an absent key, so callers can chain a conversion
// without testing first. Otherwise the reference points into the map and is good only while that
// map lives.
const Value& valueOf(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it != map.end() ? it->second : Value::Null;
}

}  // namespace

AnimationCache* AnimationCache::getInstance() {
    if (s_sharedAnimationCache == nullptr) {
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
        if (s_sharedAnimationCache != nullptr) s_sharedAnimationCache->init();
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance() {
    if (s_sharedAnimationCache == nullptr) return;
    AnimationCache* cache = s_sharedAnimationCache;
    // Cleared before the release, so that code running during the teardown cannot reach the dying
    // object through getInstance(). The next call to getInstance() starts again with an empty
    // cache.
    s_sharedAnimationCache = nullptr;
    cache->release();
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (animation == nullptr) return;
    _animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name) {
    if (name.empty()) return;
    _animations.erase(name);
}

Animation* AnimationCache::getAnimation(const std::string& name) {
    return _animations.at(name);
}

void AnimationCache::addAnimationsWithFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(plist);
    const ValueMap dictionary = files->getValueMapFromFile(path);
    // Hands on the name as it was given, not the resolved path, as the base for the sprite sheet
    // names.
    addAnimationsWithDictionary(dictionary, plist);
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist) {
    auto animations = dictionary.find("animations");
    if (animations == dictionary.end()) return;

    // Format 1 is assumed when there is no properties entry. When there is one, its format value
    // decides, and a number other than 1 or 2 adds no animations, although the listed sheets have
    // been loaded by then.
    int format = 1;
    auto properties = dictionary.find("properties");
    if (properties != dictionary.end()) {
        const ValueMap& props = properties->second.asValueMap();
        format = valueOf(props, "format").asInt();
        for (const Value& sheet : valueOf(props, "spritesheets").asValueVector()) {
            // An entry that is not a name would name the animation file's own folder.
            const std::string name = sheet.asString();
            if (name.empty()) continue;
            const std::string path = FileUtils::getInstance()->fullPathFromRelativeFile(name, plist);
            // Sheets must be loaded before the parsers run, because those look frames up by name
            // and skip the ones they do not find.
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(path);
        }
    }

    if (format == 1) parseVersion1(animations->second.asValueMap());
    else if (format == 2) parseVersion2(animations->second.asValueMap());
}

void AnimationCache::parseVersion1(const ValueMap& animations) {
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations) {
        const ValueMap& description = entry.second.asValueMap();
        const ValueVector& names = valueOf(description, "frames").asValueVector();
        const float delay = valueOf(description, "delay").asFloat();
        if (names.empty()) continue;

        Vector<AnimationFrame*> frames(static_cast<ssize_t>(names.size()));
        for (const Value& name : names) {
            SpriteFrame* spriteFrame = frameCache->getSpriteFrameByName(name.asString());
            if (spriteFrame == nullptr) continue;
            frames.pushBack(AnimationFrame::create(spriteFrame, 1, ValueMapNull));
        }
        // With no frame found nothing is stored, and an earlier animation of this name stays. With
        // some found the animation is just shorter: three names, one of them unknown, at a delay
        // of 0.2 give two frames and a loop of 0.4 seconds.
        if (frames.empty()) continue;
        getInstance()->addAnimation(Animation::create(frames, delay, 1), entry.first);
    }
}

void AnimationCache::parseVersion2(const ValueMap& animations) {
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations) {
        const ValueMap& description = entry.second.asValueMap();
        const Value& loops = valueOf(description, "loops");
        const bool restoreOriginalFrame = valueOf(description, "restoreOriginalFrame").asBool();
        const ValueVector& entries = valueOf(description, "frames").asValueVector();
        if (entries.empty()) continue;

        Vector<AnimationFrame*> frames(static_cast<ssize_t>(entries.size()));
        for (const Value& item : entries) {
            const ValueMap& frameEntry = item.asValueMap();
            SpriteFrame* spriteFrame = frameCache->getSpriteFrameByName(valueOf(frameEntry, "spriteframe").asString());
            if (spriteFrame == nullptr) continue;
            // A frame's share of the loop is its units over the total. Units 1 and 3 at 0.1
            // seconds a unit make a loop of 0.4 seconds, with the second frame due at a quarter of
            // it.
            const float delayUnits = valueOf(frameEntry, "delayUnits").asFloat();
            const Value& notification = valueOf(frameEntry, "notification");
            // A notification of any type but a map counts as none, so showing that frame posts no
            // event.
            const ValueMap& userInfo =
                notification.getType() == Value::Type::MAP ? notification.asValueMap() : ValueMapNull;
            frames.pushBack(AnimationFrame::create(spriteFrame, delayUnits, userInfo));
        }

        const float delayPerUnit = valueOf(description, "delayPerUnit").asFloat();
        // One loop is the default only when the entry is absent; an explicit number, 0 included,
        // is taken as it is.
        Animation* animation =
            Animation::create(frames, delayPerUnit, loops.isNull() ? 1u : static_cast<unsigned int>(loops.asInt()));
        animation->setRestoreOriginalFrame(restoreOriginalFrame);
        getInstance()->addAnimation(animation, entry.first);
    }
}

}  // namespace stage

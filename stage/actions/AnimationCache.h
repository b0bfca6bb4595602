#pragma once

#include "stage/foundation/Map.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Value.h"

#include <string>

namespace stage {

class Animation;

// The shared registry of named frame animations. Animation property lists name sprite
// sheets (loaded into the sprite frame cache) and list each animation's frames by
// sprite-frame name, in one of two formats. Main thread only.
class AnimationCache : public Ref {
public:
    // The shared cache, created empty on first use; never null.
    static AnimationCache* getInstance();
    // Releases the shared cache (and every stored animation); nothing when there is none.
    static void destroyInstance();

    AnimationCache() = default;
    ~AnimationCache() override = default;
    AnimationCache(const AnimationCache&) = delete;
    AnimationCache& operator=(const AnimationCache&) = delete;

    bool init() { return true; }

    // Retains the animation; replaces any stored under that name. Null: nothing.
    void addAnimation(Animation* animation, const std::string& name);
    // Nothing for an empty or unknown name.
    void removeAnimation(const std::string& name);
    // Null when there is none; the cache keeps its reference.
    Animation* getAnimation(const std::string& name);

    // Reads a property list of animations (an unreadable file adds nothing).
    void addAnimationsWithFile(const std::string& plist);
    // `plist` is the name sprite sheets are resolved against.
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);

    // The format readers; both store into the shared cache.
    void parseVersion1(const ValueMap& animations);
    void parseVersion2(const ValueMap& animations);

    static AnimationCache* s_sharedAnimationCache;

private:
    Map<std::string, Animation*> _animations;
};

}  // namespace stage

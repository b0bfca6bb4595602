#pragma once

// The skeleton animation that scripts create: every animation-state event reaches the
// object's script function as a table; setters and track methods for scripts.

#include "stage/spine/SkeletonAnimation.h"

extern "C" {
#include <lua.h>
}

class LuaSkeletonAnimation : public spine::SkeletonAnimation {
public:
    // Autoreleased, listening to itself; null when the files cannot be read.
    static LuaSkeletonAnimation* createWithFile(const char* skeletonDataFile, const char* atlasFile, float scale);

    LuaSkeletonAnimation(const char* skeletonDataFile, const char* atlasFile, float scale);
    // Releases the script functions registered on the object.
    ~LuaSkeletonAnimation() override;

    void animationStateEvent(spine::SkeletonAnimation* node, int trackIndex, spEventType type, spEvent* event,
                             int loopCount);
};

int register_all_stage_spine_manual(lua_State* L);

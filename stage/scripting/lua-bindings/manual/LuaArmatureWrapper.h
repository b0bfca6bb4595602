#pragma once

// The engine object behind an armature script function: the function sits in the handler
// registry under the wrapper (armature kind), so the wrapper lives as long as whatever
// calls it (an animation's listener, or the loader until it has reported).

#include "stage/foundation/Ref.h"

class LuaArmatureWrapper : public stage::Ref {
public:
    // Autoreleased, holding the function id under the armature kind (no entry for id 0).
    static LuaArmatureWrapper* createWithHandler(int handler);

    // Releases the function it holds, so that replaced listeners leave nothing behind.
    ~LuaArmatureWrapper() override;

    // The loader's selector: the function gets the loading progress.
    virtual void addArmatureFileInfoAsyncCallback(float percent);
};

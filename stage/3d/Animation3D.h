#pragma once

#include "stage/3d/AnimationCurve.h"
#include "stage/3d/RetainingCache.h"
#include "stage/foundation/Ref.h"

#include <string>
#include <unordered_map>

namespace stage {

struct Animation3DData;

// The key-frame curves of one skeletal animation, by bone name; shared through the cache
// by every action and sprite that plays it.
class Animation3D : public Ref {
public:
    struct Curve {
        using AnimationCurveVec3 = AnimationCurve<3>;
        using AnimationCurveQuat = AnimationCurve<4>;
        AnimationCurveVec3* translationCurve = nullptr;
        AnimationCurveQuat* rotationCurve = nullptr;
        AnimationCurveVec3* scaleCurve = nullptr;

        Curve() = default;
        Curve(const Curve&) = delete;
        Curve& operator=(const Curve&) = delete;
        ~Curve();
    };

    // The cached or newly read animation of a bundle; null when it has none.
    static Animation3D* create(const std::string& filename, const std::string& animationName = "");

    ~Animation3D() override;

    // Builds the curves. A channel whose key times do not ascend gets no curve.
    bool init(const Animation3DData& data);
    Curve* getBoneCurveByName(const std::string& name) const;
    float getDuration() const { return _duration; }

protected:
    Animation3D() = default;

    std::unordered_map<std::string, Curve*> _boneCurves;
    float _duration = 0;
};

// Animations by the bundle's full path + "#" + animation name, for the life of the
// process. Main thread only.
class Animation3DCache {
public:
    static Animation3DCache* getInstance();

    Animation3D* getAnimation(const std::string& key) const;
    // Stores and retains unless the key is present.
    void addAnimation(const std::string& key, Animation3D* animation);
    // Releases every animation. The program never calls it; tests and benchmarks load cold.
    void removeAllAnimations();

private:
    RetainingCache<Animation3D> _animations;
};

}  // namespace stage

/*
 * Turns the key frames of a bundle's animation into one set of curves per bone and keeps the
 * result in a process-wide cache. create looks in the cache first; on a miss Bundle3D fills an
 * Animation3DData, init flattens each channel into plain float arrays, and AnimationCurve copies
 * them.
 */
#include "stage/3d/Animation3D.h"

#include "stage/3d/Bundle3D.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/platform/FileUtils.h"

#include <type_traits>
#include <vector>

namespace stage {

namespace {

// Times and flattened values of one channel's keys; false when the times do not ascend.
template <class Key, class Flatten>
bool flattenKeys(const std::vector<Key>& keys, std::vector<float>* times, std::vector<float>* values,
                 Flatten flatten) {
    // init passes the same two vectors for each channel and bone, so the last channel's numbers
    // have to go first.
    times->clear();
    values->clear();
    for (const Key& key : keys) {
        // The negated comparison also fails a NaN after the first key. Times 0, 0.5, 0.5 fail at
        // the third key, since equal neighbours would give AnimationCurve::evaluate a span of
        // zero.
        if (!times->empty() && !(key.time > times->back())) return false;
        times->push_back(key.time);
        flatten(key.value, values);
    }
    return !times->empty();
}

void flattenVec3(const Vec3& v, std::vector<float>* out) {
    out->insert(out->end(), {v.x, v.y, v.z});
}

void flattenQuat(const Quaternion& q, std::vector<float>* out) {
    out->insert(out->end(), {q.x, q.y, q.z, q.w});
}

}  // namespace

Animation3D::Curve::~Curve() {
    STAGE_SAFE_RELEASE(translationCurve);
    STAGE_SAFE_RELEASE(rotationCurve);
    STAGE_SAFE_RELEASE(scaleCurve);
}

Animation3D* Animation3D::create(const std::string& filename, const std::string& animationName) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    const std::string key = fullPath + "#" + animationName;
    // Handed out without an extra reference: a caller that keeps the animation must retain it.
    if (Animation3D* cached = Animation3DCache::getInstance()->getAnimation(key)) return cached;
    Animation3DData data;
    Bundle3D* bundle = Bundle3D::getInstance();
    if (!bundle->load(fullPath) || !bundle->loadAnimationData(animationName, &data)) return nullptr;
    auto* animation = new Animation3D();
    animation->init(data);
    // The cache takes its reference before autorelease gives up the one from new.
    Animation3DCache::getInstance()->addAnimation(key, animation);
    animation->autorelease();
    return animation;
}

Animation3D::~Animation3D() {
    for (auto& entry : _boneCurves) delete entry.second;
}

bool Animation3D::init(const Animation3DData& data) {
    _duration = data.duration;
    std::vector<float> times, values;
    auto curveOf = [this](const std::string& bone) {
        // A reference to the map's slot: a new bone starts as null and is filled here, so the
        // three channels of a bone share one Curve.
        Curve*& curve = _boneCurves[bone];
        if (curve == nullptr) curve = new Curve();
        return curve;
    };
    // One channel of every bone: its curve, unless its key times do not ascend.
    auto build = [&](const auto& channel, const char* name, auto flatten, auto member) {
        for (const auto& [bone, keys] : channel) {
            // Fetched before the empty check, so a bone with an empty key list still gets a Curve.
            // Users of getBoneCurveByName must therefore test each channel for null.
            Curve* curve = curveOf(bone);
            if (keys.empty()) continue;
            if (!flattenKeys(keys, &times, &values, flatten)) {
                log("Animation3D: the %s keys of bone \"%s\" do not ascend in time; the channel is left out", name,
                    bone.c_str());
                continue;
            }
            using CurveType = std::remove_pointer_t<std::remove_reference_t<decltype(curve->*member)>>;
            curve->*member = CurveType::create(times.data(), values.data(), static_cast<int>(times.size()));
            // create returns an autoreleased curve; this reference is the one ~Curve gives back.
            STAGE_SAFE_RETAIN(curve->*member);
        }
    };
    build(data.translations, "translation", flattenVec3, &Curve::translationCurve);
    build(data.rotations, "rotation", flattenQuat, &Curve::rotationCurve);
    build(data.scales, "scale", flattenVec3, &Curve::scaleCurve);
    return true;
}

Animation3D::Curve* Animation3D::getBoneCurveByName(const std::string& name) const {
    auto it = _boneCurves.find(name);
    return it == _boneCurves.end() ? nullptr : it->second;
}

Animation3DCache* Animation3DCache::getInstance() {
    static Animation3DCache* instance = new Animation3DCache();
    return instance;
}

Animation3D* Animation3DCache::getAnimation(const std::string& key) const { return _animations.get(key); }

void Animation3DCache::addAnimation(const std::string& key, Animation3D* animation) {
    if (animation != nullptr) _animations.add(key, animation);
}

void Animation3DCache::removeAllAnimations() { _animations.removeAll(); }

}  // namespace stage

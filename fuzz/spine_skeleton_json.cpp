// Skeleton JSON: any bytes as a skeleton over a fixed atlas (regions "a" and "b" on the
// scratch folder's "page.png"). A skeleton that reads is posed by every animation on two
// tracks across loops and mixes, measured, and drawn once as a node.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "SpineFuzz.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/spine/SkeletonAnimation.h"

namespace {

// Region b is stored turned, so its 4 by 8 size covers 8 by 4 on the page: x 8 to 16, inside the
// 16 by 16 sheet.
const char kFuzzAtlas[] =
    "page.png\nsize: 16,16\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n"
    "a\n  rotate: false\n  xy: 0, 0\n  size: 8, 8\n  orig: 8, 8\n  offset: 0, 0\n  index: -1\n"
    "b\n  rotate: true\n  xy: 8, 0\n  size: 4, 8\n  orig: 4, 8\n  offset: 0, 0\n  index: -1\n";

std::string fuzzPath(const char* name) {
    return std::string(stage::fuzz::scratchFolder()) + "/" + name;
}

// The lambda runs once per process, on the first call, and later calls return its kept result.
bool skeletonReady() {
    static const bool made = [] {
        if (!stage::fuzz::spinePageReady()) return false;
        std::ofstream atlas(fuzzPath("fuzz.atlas"));
        atlas << kFuzzAtlas;
        return static_cast<bool>(atlas);
    }();
    return made;
}

void exerciseSkeleton(spine::SkeletonAnimation* node) {
    spSkeleton* skeleton = node->getSkeleton();
    const spSkeletonData* data = skeleton->data;
    for (int i = 0; i < data->animationsCount && i < 8; ++i) {
        const char* name = data->animations[i]->name;
        // The modulo wraps the last animation to the first; a lone animation gets a mix with
        // itself.
        node->setMix(name, data->animations[(i + 1) % data->animationsCount]->name, 0.1f);
        // Tracks alternate 0, 1, 0, 1; animations 0, 3 and 6 play without looping.
        node->setAnimation(i % 2, name, i % 3 != 0);
        node->addAnimation(i % 2, name, false, -0.1f);
        for (float dt : {0.0f, 0.05f, 0.4f, 1.3f}) node->update(dt);
    }
    // The last skin set is the one measured and drawn below.
    for (int i = 0; i < data->skinsCount; ++i) node->setSkin(data->skins[i]->name);
    node->setDebugBonesEnabled(true);
    node->setDebugSlotsEnabled(true);
    const stage::Rect box = node->getBoundingBox();
    (void)box;
    stage::Renderer* renderer = stage::Director::getInstance()->getRenderer();
    node->visit(renderer, stage::Mat4::IDENTITY, stage::Node::FLAGS_TRANSFORM_DIRTY);
    // The visit only queues draw commands; they must run while the node lives.
    renderer->render();
    renderer->clean();
    node->clearTracks();
    node->update(0.1f);
    node->setToSetupPose();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!skeletonReady()) std::abort();
    {
        // The inner scope closes the stream, so all bytes are on disk before the loader opens the
        // file.
        std::ofstream out(fuzzPath("skeleton.json"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto* node = spine::SkeletonAnimation::createWithFile(fuzzPath("skeleton.json").c_str(), fuzzPath("fuzz.atlas").c_str(), 1);
    if (node != nullptr) exerciseSkeleton(node);
    // No main loop drains the pool here, so without this call nodes would pile up from input to
    // input.
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

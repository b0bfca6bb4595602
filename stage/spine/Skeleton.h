#pragma once

// A node that draws a skeleton's region attachments as textured quads, batched per atlas
// page, with optional outlines of its slots and lines of its bones.
#include "stage/renderer/CustomCommand.h"
#include "stage/scene/BlendProtocol.h"
#include "stage/scene/Node.h"
#include "stage/spine/runtime/Runtime.h"

#include <GLES2/gl2.h>

#include <utility>
#include <vector>

namespace stage {
class TextureAtlas;
}

namespace spine {

class Skeleton : public stage::Node, public stage::BlendProtocol {
public:
    // Autoreleased; null when the atlas or the skeleton cannot be read. A scale of 0 loads
    // at 1 / content scale factor.
    static Skeleton* createWithFile(const char* skeletonDataFile, const char* atlasFile, float scale = 0);

    // A skeleton whose files fail to load draws and updates nothing (see isLoaded).
    Skeleton(const char* skeletonDataFile, const char* atlasFile, float scale = 0);
    ~Skeleton() override;

    // The field defaults, opacity modifying RGB and the textured, coloured GL program.
    void initialize();

    bool isLoaded() const { return _skeleton != nullptr; }
    spSkeleton* getSkeleton() const { return _skeleton; }

    void onEnter() override;
    void onExit() override;
    void draw(stage::Renderer* renderer, const stage::Mat4& transform, uint32_t flags) override;
    stage::Rect getBoundingBox() const override;
    void update(float dt) override;

    const stage::BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const stage::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    // The engine atlas of the page holding the attachment's region; null when it has none.
    virtual stage::TextureAtlas* getTextureAtlas(spRegionAttachment* attachment) const;

    void onDraw(const stage::Mat4& transform, uint32_t flags);
    void setFittedBlendingFunc(stage::TextureAtlas* atlas);

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // True when the skin exists.
    bool setSkin(const char* skinName);

    void setTimeScale(float timeScale) { _timeScale = timeScale; }
    float getTimeScale() const { return _timeScale; }
    void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
    bool getDebugSlotsEnabled() const { return _debugSlots; }
    void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
    bool getDebugBonesEnabled() const { return _debugBones; }
    void setPremultipliedAlpha(bool premultiplied) { _premultipliedAlpha = premultiplied; }
    bool isPremultipliedAlpha() const { return _premultipliedAlpha; }

protected:
    void drawDebug(const stage::Mat4& transform);

    spSkeleton* _skeleton = nullptr;
    spBone* _rootBone = nullptr;
    float _timeScale = 1;
    bool _debugSlots = false;
    bool _debugBones = false;
    bool _premultipliedAlpha = false;
    stage::BlendFunc _blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    bool _ownsSkeletonData = false;  // held in the shared data of its files
    spAtlas* _atlas = nullptr;       // shared with the data
    // The node's own engine atlas of each page it has drawn from.
    static constexpr int kPageAtlasCapacity = 4;
    mutable std::vector<std::pair<const spAtlasPage*, stage::TextureAtlas*>> _pageAtlases;
    stage::CustomCommand _drawCommand;
};

}  // namespace spine

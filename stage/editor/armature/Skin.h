#pragma once

#include <string>

#include "stage/editor/armature/BaseData.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/renderer/QuadCommand.h"
#include "stage/scene/Sprite.h"

namespace editor {

class Armature;
class Bone;

// The sprite of an image display. Its transform is not built from its own properties but
// set to the bone's armature-space transform times its skin transform; it draws with the
// model-view matrix that the armature loads for all its bones.
class Skin : public stage::Sprite {
public:
    static Skin* create();
    static Skin* createWithSpriteFrameName(const std::string& name);
    static Skin* create(const std::string& file);

    Skin() = default;
    ~Skin() override = default;

    // Places the sprite by the data (skews in radians) and keeps its matrix as the skin transform.
    virtual void setSkinData(const BaseData& data);
    virtual const BaseData& getSkinData() const { return skinData; }
    virtual void setBone(Bone* owner);
    virtual Bone* getBone() const { return bone; }
    virtual const std::string& getDisplayName() const { return displayName; }

    void updateArmatureTransform();
    void updateTransform() override;
    void draw(stage::Renderer* renderer, const stage::Mat4& transform, uint32_t flags) override;
    // Through the armature: the skin's own transform is in armature space.
    stage::Mat4 getNodeToWorldTransform() const override;
    bool initWithSpriteFrameName(const std::string& name) override;
    bool initWithFile(const std::string& file) override;

    const stage::Mat4& getSkinTransform() const { return skinTransform; }

private:
    BaseData skinData;
    Bone* bone = nullptr;
    Armature* armature = nullptr;
    stage::Mat4 skinTransform;
    std::string displayName;
    stage::QuadCommand quadCommand;
};

}  // namespace editor

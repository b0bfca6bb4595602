#pragma once

#include <string>

#include "stage/editor/armature/BaseData.h"
#include "stage/editor/armature/BoneData.h"
#include "stage/editor/armature/FrameData.h"
#include "stage/foundation/Types.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/scene/Node.h"

namespace editor {

class Armature;
class ColliderDetector;
class DisplayManager;
class Tween;

// One joint of an armature. Its tween writes the animated values (the tween data); each
// update turns them, the bone's description and the parent bone's transform into the
// bone's armature-space transform, then updates the child bones. Child bones are held in
// the node's children list but their scene-graph parent is the armature.
class Bone : public stage::Node {
public:
    // Keyframes of this data version and later are relative to the bone's description.
    static constexpr float kRelativeDataVersion = 0.3f;

    static Bone* create();
    static Bone* create(const std::string& name);

    Bone() = default;
    ~Bone() override;

    bool init() override;
    virtual bool init(const std::string& name);

    virtual void setTransformDirty(bool dirty) { boneTransformDirty = dirty; }
    virtual bool isTransformDirty() const { return boneTransformDirty; }
    virtual stage::Mat4 getNodeToArmatureTransform() const { return worldTransform; }
    virtual ColliderDetector* getColliderDetector() const;

    virtual void setBoneData(BoneData* data);
    virtual BoneData* getBoneData() const { return boneData; }
    virtual void setArmature(Armature* owner);
    virtual Armature* getArmature() const { return armature; }
    // Retained; the one replaced forgets its parent bone.
    virtual void setChildArmature(Armature* child);
    virtual Armature* getChildArmature() const { return childArmature; }

    virtual void setIgnoreMovementBoneData(bool flag) { ignoreMovementBoneData = flag; }
    virtual bool isIgnoreMovementBoneData() const { return ignoreMovementBoneData; }
    virtual bool getIgnoreMovementBoneData() const { return ignoreMovementBoneData; }
    virtual void setBlendFunc(const stage::BlendFunc& blend);
    virtual const stage::BlendFunc& getBlendFunc() const { return blendFunc; }
    virtual void setBlendDirty(bool dirty) { blendDirty = dirty; }
    virtual bool isBlendDirty() const { return blendDirty; }
    virtual FrameData* getTweenData() const { return tweenData; }
    Tween* getTween() const { return tween; }
    virtual BaseData* getWorldInfo() const { return worldInfo; }

    // The armature description's data version (set from the armature); keyframes of 0.3 and
    // later are relative to the bone's description.
    void setDataVersion(float version) { dataVersion = version; }
    float getDataVersion() const { return dataVersion; }

    void setParentBone(Bone* parent) { parentBone = parent; }
    Bone* getParentBone() const { return parentBone; }
    void setArmatureParentBone(Bone* bone) { armatureParentBone = bone; }
    Bone* getArmatureParentBone() const { return armatureParentBone; }

    void addChildBone(Bone* child);
    void removeChildBone(Bone* bone, bool recursion);
    void removeFromParent(bool recursion);

    void update(float dt) override;
    // The armature-space transform taken on through the armature's place in the world.
    stage::Mat4 getNodeToWorldTransform() const override;
    void setLocalZOrder(int z) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const stage::Color3B& parentColor) override;
    void updateZOrder();
    // The shown node gets the bone's displayed colour times the tween data's.
    void updateColor() override;

    virtual DisplayManager* getDisplayManager() const { return displayManager; }
    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(stage::Node* display, int index);
    void removeDisplay(int index);
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);
    stage::Node* getDisplayRenderNode() const;
    int getDisplayRenderNodeType() const;

protected:
    void applyParentTransform(Bone* parent);

    BoneData* boneData = nullptr;
    Armature* armature = nullptr;
    Armature* childArmature = nullptr;
    DisplayManager* displayManager = nullptr;
    bool ignoreMovementBoneData = false;
    stage::BlendFunc blendFunc = {1, 771};
    bool blendDirty = false;
    Tween* tween = nullptr;
    FrameData* tweenData = nullptr;
    Bone* parentBone = nullptr;
    bool boneTransformDirty = true;
    stage::Mat4 worldTransform;
    BaseData* worldInfo = nullptr;
    Bone* armatureParentBone = nullptr;
    float dataVersion = 0.0f;
};

}  // namespace editor

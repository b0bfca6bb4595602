#pragma once

#include <string>

#include "stage/editor/armature/ArmatureData.h"
#include "stage/editor/armature/BackLinks.h"
#include "stage/editor/armature/Bone.h"
#include "stage/foundation/Map.h"
#include "stage/foundation/Types.h"
#include "stage/foundation/Vector.h"
#include "stage/scene/BlendProtocol.h"
#include "stage/scene/Node.h"

namespace editor {

class ArmatureAnimation;
class BatchNode;

// The node of one skeletal figure: a tree of bones built from the armature description of
// its name. Its bones are its children but are never visited: its draw draws each bone's
// shown display directly, under one model-view matrix.
class Armature : public stage::Node, public stage::BlendProtocol {
public:
    static Armature* create();
    // Null when no armature description is registered under the name.
    static Armature* create(const std::string& name);
    static Armature* create(const std::string& name, Bone* parentBone);

    Armature() = default;
    ~Armature() override;

    bool init() override;
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    // Under the named bone when there is one, else a top bone.
    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual Bone* getBone(const std::string& name) const;
    // An empty or unknown name makes the bone a top bone (listed once).
    virtual void changeBoneParent(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursion);
    const stage::Map<std::string, Bone*>& getBoneDic() const { return boneDic; }
    const stage::Vector<Bone*>& getTopBoneList() const { return topBoneList; }
    // The topmost bone whose shown skin holds the point, or null.
    Bone* getBoneAtPoint(float x, float y);

    void setBlendFunc(const stage::BlendFunc& blendFunc) override { this->blendFunc = blendFunc; }
    const stage::BlendFunc& getBlendFunc() const override { return blendFunc; }

    virtual void updateOffsetPoint();
    // A plain store: the armature made and owns its controller.
    // Held (retained): only this armature's own controller, or null for none.
    virtual void setAnimation(ArmatureAnimation* controller);
    virtual ArmatureAnimation* getAnimation() const { return animation; }
    // The controllers made for this armature (its own and any a script made): they forget
    // it when it goes.
    BackLinks<ArmatureAnimation>& linkedAnimations() { return animationLinks; }
    // Debugging aid: outlines every placed collision contour at once, outside the render queue.
    virtual void drawContour();
    const stage::Vec2& getOffsetPoint() const { return offsetPoint; }
    virtual bool getArmatureTransformDirty() const { return armatureTransformDirty; }
    // Retained: bones and tweens read it for as long as the armature lives.
    virtual void setArmatureData(ArmatureData* data);
    virtual ArmatureData* getArmatureData() const { return armatureData; }
    // Every bone re-reads the armature's parent bone and data version.
    virtual void setParentBone(Bone* bone);
    virtual Bone* getParentBone() const { return parentBone; }
    virtual void setVersion(float value) { version = value; }
    virtual float getVersion() const { return version; }
    virtual void setBatchNode(BatchNode* node) { batchNode = node; }
    virtual BatchNode* getBatchNode() const { return batchNode; }

    void setAnchorPoint(const stage::Vec2& point) override;
    const stage::Vec2& getAnchorPointInPoints() const override { return realAnchorPointInPoints; }
    void onEnter() override;
    void onExit() override;
    void draw(stage::Renderer* renderer, const stage::Mat4& transform, uint32_t flags) override;
    void visit(stage::Renderer* renderer, const stage::Mat4& parentTransform, uint32_t parentFlags) override;
    stage::Rect getBoundingBox() const override;
    void update(float dt) override;
    const stage::Mat4& getNodeToParentTransform() const override;

private:
    // Parents first; a parent chain that names no bone or loops back ends at a top bone.
    Bone* createBone(const std::string& name, int depthLeft);
    void givePoseOfFirstMovement(Bone* bone);
    // Every bone, and through it every particle system shown for it, forgets this armature.
    void detachBones();

    ArmatureData* armatureData = nullptr;
    ArmatureAnimation* animation = nullptr;
    BackLinks<ArmatureAnimation> animationLinks;
    BatchNode* batchNode = nullptr;
    Bone* parentBone = nullptr;
    float version = 0.0f;
    mutable bool armatureTransformDirty = true;
    stage::Map<std::string, Bone*> boneDic;
    stage::Vector<Bone*> topBoneList;
    stage::BlendFunc blendFunc = {1, 771};
    stage::Vec2 offsetPoint;
    stage::Vec2 realAnchorPointInPoints;
};

}  // namespace editor

/*
 * Turns a bone's animated values into its armature-space transform on each update and passes the
 * result to its display and its child bones. update starts from the tween data, adds the bone's
 * description for relative data, then the node's own transform, then the parent's, and builds the
 * matrix last. Children update after their parent because they read its world info, matrix and
 * dirty flag, so the flag is cleared only at the end. The bone owns its tween data, world info and
 * display manager outright, and shares the tween, description and child armature by reference
 * count.
 */
#include "stage/editor/armature/Bone.h"

#include "stage/editor/armature/Armature.h"
#include "stage/editor/armature/DisplayFactory.h"
#include "stage/editor/armature/DisplayManager.h"
#include "stage/editor/armature/TransformHelp.h"
#include "stage/editor/armature/Tween.h"
#include "stage/foundation/math/AffineTransform.h"

namespace editor {

Bone* Bone::create() { return create(std::string()); }

Bone* Bone::create(const std::string& name) {
    auto* bone = new Bone();
    if (!bone->init(name)) {
        delete bone;
        return nullptr;
    }
    bone->autorelease();
    return bone;
}

Bone::~Bone() {
    // Tweens and display managers linked to this bone may outlive it, so they are told to forget
    // it before its parts go.
    tweenLinks.forgetAll([](Tween* linked) { linked->init(nullptr); });
    displayManagerLinks.forgetAll([](DisplayManager* linked) { linked->forgetBone(); });
    if (tween != nullptr) {
        // The controller's list may keep the tween a little longer: it forgets this bone.
        tween->init(nullptr);
        tween->release();
    }
    // Deleted, not released: a pointer got from getTweenData, getWorldInfo or getDisplayManager
    // ends with the bone.
    delete tweenData;
    delete displayManager;
    if (childArmature != nullptr) childArmature->release();
    delete worldInfo;
    if (boneData != nullptr) boneData->release();
}

Bone::Bone() { makeParts(); }

bool Bone::init() { return init(std::string()); }

// Each part is made only while its pointer is null, so a repeated call neither leaks nor replaces
// anything.
void Bone::makeParts() {
    if (tweenData == nullptr) tweenData = new FrameData();
    if (tween == nullptr) {
        tween = new Tween();
        tween->init(this);
    }
    if (worldInfo == nullptr) worldInfo = new BaseData();
    if (boneData == nullptr) {
        boneData = new BoneData();
        boneData->init();
    }
    if (displayManager == nullptr) {
        displayManager = new DisplayManager();
        displayManager->init(this);
    }
}

bool Bone::init(const std::string& name) {
    if (!Node::init()) return false;
    setName(name);
    makeParts();
    tweenData->displayIndex = -1;
    return true;
}

ColliderDetector* Bone::getColliderDetector() const {
    DecorativeDisplay* entry = displayManager->getCurrentDecorativeDisplay();
    return entry != nullptr ? entry->getColliderDetector() : nullptr;
}

void Bone::setBoneData(BoneData* data) {
    // Null is refused because update and updateZOrder use the description without checking it.
    if (data == nullptr || data == boneData) return;
    data->retain();
    if (boneData != nullptr) boneData->release();
    boneData = data;
    setName(boneData->name);
    // Stored as it stands: the armature sorts its bones itself.
    _setLocalZOrder(boneData->zOrder);
    displayManager->initDisplayList(boneData);
}

void Bone::setArmature(Armature* owner) {
    if (owner != armature) {
        Armature* from = armature;
        // Runs before the member changes hands; the managers get both the old and the new owner.
        displayManagerLinks.forEach(
            [from, owner](DisplayManager* linked) { linked->moveParticleDisplays(from, owner); });
    }
    armature = owner;
    // Without an owner the tween loses its animation, while dataVersion keeps its last value.
    if (armature == nullptr) {
        armatureParentBone = nullptr;
        if (tween != nullptr) tween->setAnimation(nullptr);
        return;
    }
    if (tween != nullptr) tween->setAnimation(armature->getAnimation());
    if (armature->getArmatureData() != nullptr) dataVersion = armature->getArmatureData()->version;
    armatureParentBone = armature->getParentBone();
}

void Bone::setChildArmature(Armature* child) {
    if (child == childArmature) return;
    if (child == nullptr && childArmature != nullptr) childArmature->setParentBone(nullptr);
    // Retained before the old one is released, in case the old one holds the last other reference
    // to it.
    if (child != nullptr) child->retain();
    if (childArmature != nullptr) childArmature->release();
    childArmature = child;
}

stage::Mat4 Bone::getNodeToWorldTransform() const {
    if (armature == nullptr) return worldTransform;
    return stage::TransformConcat(worldTransform, armature->getNodeToWorldTransform());
}

void Bone::addChildBone(Bone* child) {
    // The walk below starts at this bone, so a bone cannot be added to itself either. With root >
    // arm > hand, adding root to hand climbs hand, arm, root and is refused.
    if (child == nullptr) return;
    // A bone under its own descendant would update itself forever.
    for (Bone* up = this; up != nullptr; up = up->parentBone)
        if (up == child) return;
    if (_children.empty()) _children.reserve(4);
    if (_children.contains(child)) return;
    _children.pushBack(child);
    child->setParentBone(this);
}

void Bone::removeChildBone(Bone* bone, bool recursion) {
    if (bone == nullptr || !_children.contains(bone)) return;
    if (recursion) {
        // A copy, because each recursive call erases from the list being walked.
        const stage::Vector<stage::Node*> grandChildren = bone->_children;
        for (stage::Node* node : grandChildren) {
            if (auto* child = dynamic_cast<Bone*>(node)) bone->removeChildBone(child, recursion);
        }
    }
    bone->setParentBone(nullptr);
    bone->displayManager->setCurrentDecorativeDisplay(nullptr);
    // Last, since erasing drops the list's reference and may destroy the bone that the lines above
    // still use.
    _children.eraseObject(bone);
}

void Bone::removeFromParent(bool recursion) {
    if (parentBone != nullptr) parentBone->removeChildBone(this, recursion);
}

void Bone::update(float dt) {
    // A moved parent moves this bone too, even when its own values did not change. The parent's
    // flag is still set here because it updates its children before clearing it.
    if (parentBone != nullptr && !boneTransformDirty) boneTransformDirty = parentBone->isTransformDirty();
    if (armatureParentBone != nullptr && !boneTransformDirty)
        boneTransformDirty = armatureParentBone->isTransformDirty();

    if (boneTransformDirty) {
        // The world info is rebuilt from the tween data each time, so the additions and products
        // below do not pile up from frame to frame.
        worldInfo->copy(tweenData);
        // The description goes into the world info, not the tween data: a bone dirtied by its
        // parent alone would otherwise add it again every frame and drift.
        if (dataVersion >= kRelativeDataVersion) {
            TransformHelp::nodeConcat(*worldInfo, *boneData);
            // Both records have 1 as their neutral scale, so one of the two has to come off after
            // they are joined.
            worldInfo->scaleX -= 1.0f;
            worldInfo->scaleY -= 1.0f;
        }
        // The node's own transform goes on top: positions and skews add, scales multiply. The Y
        // rotation is subtracted because the two skews carry a rotation with opposite signs.
        worldInfo->x += _position.x;
        worldInfo->y += _position.y;
        worldInfo->scaleX *= _scaleX;
        worldInfo->scaleY *= _scaleY;
        worldInfo->skewX += _skewX + _rotationSkewX;
        worldInfo->skewY += _skewY - _rotationSkewY;

        // The parent bone comes first; the bone that holds a nested armature is applied directly
        // only to bones without a parent.
        if (parentBone != nullptr) applyParentTransform(parentBone);
        else if (armatureParentBone != nullptr) applyParentTransform(armatureParentBone);

        TransformHelp::nodeToMatrix(*worldInfo, worldTransform);
        if (armatureParentBone != nullptr && armature != nullptr)
            worldTransform = stage::TransformConcat(worldTransform, armature->getNodeToParentTransform());
    }

    // Called on clean frames too. The flag also counts a move of the armature alone, which leaves
    // this bone's own transform unchanged.
    DisplayFactory::updateDisplay(this, dt,
                                  boneTransformDirty || (armature != nullptr && armature->getArmatureTransformDirty()));

    // A nested armature's callbacks may change the tree: each child is held while it updates,
    // without copying the list every frame.
    for (ssize_t i = 0; i < _children.size(); ++i) {
        // The size is read again on each pass, so a list that shrinks during an update does not
        // take the index past its end.
        stage::Node* node = _children.at(i);
        node->retain();
        node->update(dt);
        node->release();
    }
    // Cleared only now: any earlier, the children would miss a move of this bone.
    boneTransformDirty = false;
}

// Places this bone's world info in the parent's space; the parent must already be up to date. The
// matrix gives the turn and scale, the parent's world info the offset. With a parent at (10, 0)
// and p[0], p[1], p[4], p[5] of 0, 1, -1, 0, a child at (5, 0) lands at (10, 5).
void Bone::applyParentTransform(Bone* parent) {
    const float* p = parent->worldTransform.m;
    const BaseData* parentInfo = parent->worldInfo;
    // Both are saved first, because y needs the x from before it is overwritten.
    const float x = worldInfo->x;
    const float y = worldInfo->y;
    worldInfo->x = x * p[0] + y * p[4] + parentInfo->x;
    worldInfo->y = x * p[1] + y * p[5] + parentInfo->y;
    worldInfo->scaleX *= parentInfo->scaleX;
    worldInfo->scaleY *= parentInfo->scaleY;
    worldInfo->skewX += parentInfo->skewX;
    worldInfo->skewY += parentInfo->skewY;
}

void Bone::setLocalZOrder(int z) {
    if (z != _localZOrder) Node::setLocalZOrder(z);
}

void Bone::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The bone's own opacity is kept out of the product, so the parent's passes through whole; the
    // tween's share comes in updateColor.
    _realOpacity = 255;
    Node::updateDisplayedOpacity(parentOpacity);
}

void Bone::updateDisplayedColor(const stage::Color3B& parentColor) {
    _realColor = stage::Color3B(255, 255, 255);
    Node::updateDisplayedColor(parentColor);
}

void Bone::setBlendFunc(const stage::BlendFunc& blend) {
    if (blend == blendFunc) return;
    blendFunc = blend;
    blendDirty = true;
}

namespace {
// displayed x tween / 255; tween channels from files may lie outside 0..255.
uint8_t boneTintedChannel(uint8_t displayed, int tween) {
    // Clamping keeps the result in a byte: 200 with a tween of 128 gives 100, and a tween of 300
    // counts as 255 and leaves 200.
    const int channel = tween < 0 ? 0 : (tween > 255 ? 255 : tween);
    return static_cast<uint8_t>(displayed * channel / 255);
}
}  // namespace

void Bone::updateColor() {
    stage::Node* display = displayManager->getDisplayRenderNode();
    if (display == nullptr) return;
    display->setColor(stage::Color3B(boneTintedChannel(_displayedColor.r, tweenData->r),
                                     boneTintedChannel(_displayedColor.g, tweenData->g),
                                     boneTintedChannel(_displayedColor.b, tweenData->b)));
    display->setOpacity(boneTintedChannel(_displayedOpacity, tweenData->a));
}

void Bone::addDisplay(DisplayData* displayData, int index) { displayManager->addDisplay(displayData, index); }
void Bone::addDisplay(stage::Node* display, int index) { displayManager->addDisplay(display, index); }
void Bone::removeDisplay(int index) { displayManager->removeDisplay(index); }
void Bone::changeDisplayWithIndex(int index, bool force) { displayManager->changeDisplayWithIndex(index, force); }
void Bone::changeDisplayWithName(const std::string& name, bool force) {
    displayManager->changeDisplayWithName(name, force);
}
stage::Node* Bone::getDisplayRenderNode() const { return displayManager->getDisplayRenderNode(); }
int Bone::getDisplayRenderNodeType() const { return displayManager->getDisplayRenderNodeType(); }

void Bone::updateZOrder() {
    int z = tweenData->zOrder;
    // Relative keyframes hold an offset: a tween order of 2 on a bone of order 5 gives 7.
    if (dataVersion >= kRelativeDataVersion) z += boneData->zOrder;
    setLocalZOrder(z);
}

}  // namespace editor

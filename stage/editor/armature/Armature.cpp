/*
 * Builds a skeletal figure from a named description, then poses and draws it. init looks the
 * description up, creates the bones with parents before children, gives them the first frame of
 * the first movement and measures the result. Each update advances the animation and then walks
 * the top bones, while draw goes through the child list. Three containers must agree on the bones:
 * boneDic finds them by name, topBoneList starts the update walk, and the child list holds bones
 * of every depth in drawing order.
 */
#include "stage/editor/armature/Armature.h"

#include "stage/editor/armature/AnimationData.h"
#include "stage/editor/armature/ArmatureAnimation.h"
#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/editor/armature/DisplayManager.h"
#include "stage/editor/armature/DrawOwnChildren.h"
#include "stage/editor/armature/MovementBoneData.h"
#include "stage/editor/armature/MovementData.h"
#include "stage/editor/armature/Skin.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/math/AffineTransform.h"
#include "stage/renderer/DrawPrimitives.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/Texture2D.h"
#include "stage/scene/Director.h"

namespace editor {

namespace {
const char* const kNewArmatureName = "new_armature";
}  // namespace

Armature* Armature::create() { return create(std::string(), nullptr); }

Armature* Armature::create(const std::string& name) { return create(name, nullptr); }

Armature* Armature::create(const std::string& name, Bone* parentBone) {
    auto* armature = new Armature();
    // A failed armature was not autoreleased yet, so it is deleted directly. The destructor may
    // then find no animation or data, hence its null tests.
    if (!armature->init(name, parentBone)) {
        delete armature;
        return nullptr;
    }
    armature->autorelease();
    return armature;
}

Armature::~Armature() {
    // Controllers are reference counted and may outlive the armature, so they are told before
    // anything is torn down.
    animationLinks.forgetAll([](ArmatureAnimation* linked) { linked->forgetArmature(); });
    // The bones hold a pointer back here: let them forget it first.
    detachBones();
    boneDic.clear();
    topBoneList.clear();
    if (animation != nullptr) animation->release();
    if (armatureData != nullptr) armatureData->release();
}

bool Armature::init() { return init(std::string()); }

bool Armature::init(const std::string& name, Bone* bone) {
    // Stored before the bones are built, because setArmature makes each bone read the armature's
    // parent bone.
    parentBone = bone;
    return init(name);
}

bool Armature::init(const std::string& name) {
    if (!Node::init()) return false;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    ArmatureData* description = nullptr;
    // An unknown name is refused here, before the old bones and animation are torn down.
    if (!name.empty()) {
        description = manager->getArmatureData(name);
        if (description == nullptr) {
            stage::log("Armature: no armature description named \"%s\"", name.c_str());
            return false;
        }
    }

    // init may run again on a built armature. The bones are detached while boneDic and the child
    // list still name them, since detachBones walks both.
    detachBones();
    removeAllChildren();
    if (animation != nullptr) animation->release();
    // The reference from new belongs to this armature and is released by the destructor, by
    // setAnimation or by another init.
    animation = new ArmatureAnimation();
    animation->init(this);
    boneDic.clear();
    topBoneList.clear();
    blendFunc = stage::BlendFunc{1, 771};
    setName(name);

    if (!name.empty()) {
        // Without an animation description the armature stands in its first pose and plays nothing.
        animation->setAnimationData(manager->getAnimationData(name));
        setArmatureData(description);
        // Sorted names: the bones are built in the same order on every run.
        std::vector<std::string> names;
        for (const auto& entry : description->bones) names.push_back(entry.first);
        std::sort(names.begin(), names.end());
        for (const std::string& boneName : names) {
            // The bone count is the longest chain of parents that can exist without a loop, so it
            // serves as the depth limit.
            Bone* bone = createBone(boneName, int(names.size()));
            givePoseOfFirstMovement(bone);
        }
        // A zero step places the bones in the pose just given; updateOffsetPoint needs them placed
        // to measure the figure.
        update(0);
        updateOffsetPoint();
    } else {
        setName(kNewArmatureName);
        // A nameless armature gets empty descriptions of its own, registered under the shared
        // name, so that later code finds data rather than null.
        ArmatureData* emptyArmature = ArmatureData::create();
        emptyArmature->name = kNewArmatureName;
        AnimationData* emptyAnimation = AnimationData::create();
        emptyAnimation->name = kNewArmatureName;
        manager->addArmatureData(kNewArmatureName, emptyArmature);
        manager->addAnimationData(kNewArmatureName, emptyAnimation);
        setArmatureData(emptyArmature);
        animation->setAnimationData(emptyAnimation);
    }

    setGLProgramState(stage::GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor"));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

void Armature::detachBones() {
    for (auto& entry : boneDic) entry.second->setArmature(nullptr);
    // A bone whose name another took is no longer listed but still a child.
    for (stage::Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (bone != nullptr && bone->getArmature() == this) bone->setArmature(nullptr);
    }
}

void Armature::setAnimation(ArmatureAnimation* controller) {
    if (controller == animation) return;
    // A controller plays the bones of the armature it was made for; another's would
    // outlive or touch bones this armature does not hold.
    if (controller != nullptr && controller->getArmature() != this) {
        stage::log("Armature: the animation belongs to another armature");
        return;
    }
    if (controller != nullptr) controller->retain();
    if (animation != nullptr) animation->release();
    animation = controller;
}

void Armature::setArmatureData(ArmatureData* data) {
    if (data == armatureData) return;
    // Retained before the old data is released, in case the old one held the last other reference
    // to it.
    if (data != nullptr) data->retain();
    if (armatureData != nullptr) armatureData->release();
    armatureData = data;
}

// Builds the bone after its parents by recursion and returns the existing one if it is already
// built. If A and B name each other, the calls run A with 2 left, B with 1, A with 0. The last
// makes A a top bone, B is then built under it, and the outer call for A finds it in boneDic.
Bone* Armature::createBone(const std::string& name, int depthLeft) {
    if (Bone* existing = boneDic.at(name)) return existing;
    BoneData* boneData = armatureData->getBoneData(name);
    if (boneData == nullptr) return nullptr;

    // A copy, so that clearing it below leaves the shared description untouched.
    std::string parentName = boneData->parent;
    // A chain longer than the bone count loops; its last link becomes a top bone.
    if (!parentName.empty() && (depthLeft <= 0 || armatureData->getBoneData(parentName) == nullptr)) {
        stage::log("Armature \"%s\": bone \"%s\" has no usable parent \"%s\"", getName().c_str(), name.c_str(),
                   parentName.c_str());
        parentName.clear();
    }
    // The parent has to be in boneDic before addBone looks it up by name.
    if (!parentName.empty() && createBone(parentName, depthLeft - 1) == nullptr) parentName.clear();
    // The parent's own walk may have built this bone already.
    if (Bone* existing = boneDic.at(name)) return existing;

    Bone* bone = Bone::create(name);
    addBone(bone, parentName);
    bone->setBoneData(boneData);
    // The bone starts at display index -1 until the first pose or a movement picks another.
    bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
    return bone;
}

// Copies frame 0 of the bone's track in the first movement listed. If the movement, the track or
// the frame is missing, the bone stays as it was built.
void Armature::givePoseOfFirstMovement(Bone* bone) {
    if (bone == nullptr) return;
    AnimationData* movements = animation->getAnimationData();
    if (movements == nullptr || movements->movementOrder.empty()) return;
    MovementData* movement = movements->getMovement(movements->movementOrder.front());
    MovementBoneData* track = movement != nullptr ? movement->getMovementBoneData(bone->getName()) : nullptr;
    FrameData* first = track != nullptr ? track->getFrameData(0) : nullptr;
    if (first == nullptr) return;
    bone->getTweenData()->copy(first);
    bone->changeDisplayWithIndex(first->displayIndex, false);
}

// Joins the bone to the skeleton and to the scene, which are separate trees: addChildBone sets the
// parent bone, while addChild makes every bone a direct child of the armature.
void Armature::addBone(Bone* bone, const std::string& parentName) {
    if (bone == nullptr) return;
    Bone* parent = parentName.empty() ? nullptr : boneDic.at(parentName);
    if (parent != nullptr && parent != bone) parent->addChildBone(bone);
    // Tested after addChildBone, so a bone that found a parent is not listed as a top bone too.
    if (bone->getParentBone() == nullptr && !topBoneList.contains(bone)) topBoneList.pushBack(bone);
    bone->setArmature(this);
    boneDic.insert(bone->getName(), bone);
    if (bone->getParent() != this) addChild(bone, bone->getLocalZOrder(), bone->getName());
}

Bone* Armature::getBone(const std::string& name) const { return boneDic.at(name); }

void Armature::removeBone(Bone* bone, bool recursion) {
    if (bone == nullptr) return;
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    topBoneList.eraseObject(bone);
    // Another bone may have taken the name since, and its entry must stay.
    if (boneDic.at(bone->getName()) == bone) boneDic.erase(bone->getName());
    // Comes last because the steps above still read the bone.
    removeChild(bone, true);
}

// Only the skeleton changes here: the bone stays in boneDic and in the armature's child list. It
// is taken from its old parent first, so the test of getParentBone below sees the new link alone.
void Armature::changeBoneParent(Bone* bone, const std::string& parentName) {
    if (bone == nullptr) return;
    bone->removeFromParent(false);
    Bone* parent = parentName.empty() ? nullptr : boneDic.at(parentName);
    if (parent != nullptr) parent->addChildBone(bone);
    if (bone->getParentBone() != nullptr) {
        topBoneList.eraseObject(bone);
    } else if (!topBoneList.contains(bone)) {
        // Never left out of every update list.
        topBoneList.pushBack(bone);
    }
}

void Armature::setParentBone(Bone* bone) {
    parentBone = bone;
    // Setting the same armature again is what passes the new parent bone on to bones already
    // built.
    for (auto& entry : boneDic) entry.second->setArmature(this);
}

void Armature::update(float dt) {
    // The animation goes first, so that the bones work from this step's tween values.
    if (animation != nullptr) animation->update(dt);
    // A copy is walked, so a change to topBoneList during a bone's update cannot upset the loop.
    const stage::Vector<Bone*> tops = topBoneList;
    for (Bone* bone : tops) bone->update(dt);
    // Cleared last, since bones may read the flag while they update.
    armatureTransformDirty = false;
}

const stage::Mat4& Armature::getNodeToParentTransform() const {
    // Recorded before the base call, which may settle _transformDirty. The flag then stays set
    // until the next update ends.
    if (_transformDirty) armatureTransformDirty = true;
    return Node::getNodeToParentTransform();
}

void Armature::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void Armature::onExit() {
    Node::onExit();
    unscheduleUpdate();
}

void Armature::visit(stage::Renderer* renderer, const stage::Mat4& parentTransform, uint32_t parentFlags) {
    visitDrawingOwnChildren(this, renderer, parentTransform, parentFlags);
}

void Armature::draw(stage::Renderer* renderer, const stage::Mat4& transform, uint32_t flags) {
    const stage::BlendFunc premultiplied{1, 771};
    for (stage::Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (bone == nullptr) {
            child->visit(renderer, transform, flags);
            continue;
        }
        stage::Node* node = bone->getDisplayRenderNode();
        if (node == nullptr) continue;
        switch (bone->getDisplayRenderNodeType()) {
            case DISPLAY_SPRITE: {
                auto* skin = static_cast<Skin*>(node);
                skin->updateTransform();
                // A bone's own blend function wins when it differs from the premultiplied pair;
                // that pair counts as no choice and defers to the armature. If the armature has
                // {1, 771} as well and the texture is not premultiplied, {770, 771} is used
                // instead. So a bone set to {1, 771} in an armature set to {770, 1} draws with
                // {770, 1}.
                if (bone->getBlendFunc() != premultiplied) {
                    skin->setBlendFunc(bone->getBlendFunc());
                } else if (blendFunc == premultiplied && skin->getTexture() != nullptr &&
                           !skin->getTexture()->hasPremultipliedAlpha()) {
                    skin->setBlendFunc(stage::BlendFunc{770, 771});
                } else {
                    skin->setBlendFunc(blendFunc);
                }
                skin->draw(renderer, transform, flags);
                break;
            }
            // Drawn without a visit, so the nested armature gets this armature's transform as it
            // is.
            case DISPLAY_ARMATURE:
                node->draw(renderer, transform, flags);
                break;
            default:
                node->visit(renderer, transform, flags);
                break;
        }
    }
}

stage::Rect Armature::getBoundingBox() const {
    bool first = true;
    stage::Rect box(0, 0, 0, 0);
    for (stage::Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (bone == nullptr) continue;
        const stage::Rect r = bone->getDisplayManager()->getBoundingBox();
        if (r.equals(stage::Rect::ZERO)) continue;
        // The first box is taken whole: joining it to the zero box would pull in the origin. Boxes
        // from x 10 to 20 and 15 to 30 give 10 to 30, a width of 20, not 0 to 30.
        if (first) {
            box = r;
            first = false;
            continue;
        }
        const float minX = std::min(box.getMinX(), r.getMinX());
        const float minY = std::min(box.getMinY(), r.getMinY());
        const float maxX = std::max(box.getMaxX(), r.getMaxX());
        const float maxY = std::max(box.getMaxY(), r.getMaxY());
        box.setRect(minX, minY, maxX - minX, maxY - minY);
    }
    return stage::RectApplyTransform(box, getNodeToParentTransform());
}

void Armature::updateOffsetPoint() {
    const stage::Rect rect = getBoundingBox();
    setContentSize(rect.size);
    // Puts the anchor on the armature's own origin. A box at (-30, -10) of size 100 by 50 gives
    // the offset (30, 10) and the anchor (0.3, 0.2). Size and offset must be set first, as
    // setAnchorPoint reads both. An empty box keeps the old anchor and avoids a division by zero.
    offsetPoint = stage::Vec2(-rect.origin.x, -rect.origin.y);
    if (rect.size.width != 0 && rect.size.height != 0)
        setAnchorPoint(stage::Vec2(offsetPoint.x / rect.size.width, offsetPoint.y / rect.size.height));
}

void Armature::setAnchorPoint(const stage::Vec2& point) {
    if (point.equals(_anchorPoint)) return;
    _anchorPoint = point;
    // Two versions are kept. With width 100, offset 30 and anchor 0.3, the inherited one is 0, so
    // the bones are not shifted, while the one getAnchorPointInPoints reports is 30.
    _anchorPointInPoints = stage::Vec2(_contentSize.width * point.x - offsetPoint.x,
                                       _contentSize.height * point.y - offsetPoint.y);
    realAnchorPointInPoints = stage::Vec2(_contentSize.width * point.x, _contentSize.height * point.y);
    markTransformDirty();
}

void Armature::drawContour() {
    for (const auto& entry : boneDic) {
        ColliderDetector* detector = entry.second->getColliderDetector();
        if (detector == nullptr) continue;
        for (ColliderBody* body : detector->getColliderBodyList()) {
            const std::vector<stage::Vec2>& points = body->getCalculatedVertexList();
            if (points.empty()) continue;
            stage::DrawPrimitives::drawPoly(points.data(), static_cast<unsigned int>(points.size()), true);
        }
    }
}

Bone* Armature::getBoneAtPoint(float x, float y) {
    // Sorted first so the list matches the drawing order; the walk from its end then meets the
    // topmost bone first.
    sortAllChildren();
    for (ssize_t i = _children.size() - 1; i >= 0; --i) {
        auto* bone = dynamic_cast<Bone*>(_children.at(i));
        if (bone != nullptr && bone->getDisplayManager()->containPoint(x, y)) return bone;
    }
    return nullptr;
}

}  // namespace editor

/*
 * Keeps the list of displays of one bone and swaps which of them is shown. Additions and index or
 * name changes lead to setCurrentDecorativeDisplay, which switches detectors, hands the shown node
 * over and records its type. displayIndex and currentDecoDisplay describe the same choice and must
 * change together; a negative index means nothing is shown. The shown node is retained by hand,
 * apart from the entry that supplies it, so each switch has to release the old one. The bone keeps
 * a list of its managers, which init and the destructor maintain.
 */
#include "stage/editor/armature/DisplayManager.h"

#include "stage/editor/armature/Armature.h"
#include "stage/editor/armature/ArmatureDisplayData.h"
#include "stage/editor/armature/Bone.h"
#include "stage/editor/armature/DisplayFactory.h"
#include "stage/editor/armature/ParticleDisplayData.h"
#include "stage/editor/armature/Skin.h"
#include "stage/editor/armature/SpriteDisplayData.h"
#include "stage/particles/ParticleSystemQuad.h"

namespace editor {

DisplayManager* DisplayManager::create(Bone* owner) {
    auto* manager = new DisplayManager();
    manager->init(owner);
    manager->autorelease();
    return manager;
}

DisplayManager::~DisplayManager() {
    // The bone is null here if forgetBone ran first; otherwise the manager must leave the bone's
    // list, or the bone would keep a pointer to a destroyed object.
    if (bone != nullptr) bone->linkedDisplayManagers().remove(this);
    decoDisplayList.clear();
    if (displayRenderNode != nullptr) {
        displayRenderNode->removeFromParentAndCleanup(true);
        // Balances the retain made when the node was shown.
        displayRenderNode->release();
        displayRenderNode = nullptr;
    }
}

bool DisplayManager::init(Bone* owner) {
    // Registration happens only when the owner changes, so calling init again with the same bone
    // does not add the manager twice. The display list is rebuilt either way.
    if (owner != bone) {
        if (bone != nullptr) bone->linkedDisplayManagers().remove(this);
        bone = owner;
        if (bone != nullptr) bone->linkedDisplayManagers().add(this);
    }
    initDisplayList(owner != nullptr ? owner->getBoneData() : nullptr);
    return true;
}

void DisplayManager::initDisplayList(BoneData* boneData) {
    decoDisplayList.clear();
    if (boneData == nullptr) return;
    for (DisplayData* displayData : boneData->displays) {
        DecorativeDisplay* entry = DecorativeDisplay::create();
        // The description from the bone data is passed on without a copy, unlike in addDisplay, so
        // createDisplay is used, which builds the node from what the entry already holds.
        entry->setDisplayData(displayData);
        DisplayFactory::createDisplay(bone, entry);
        decoDisplayList.pushBack(entry);
    }
}

// A new entry goes to the end whatever index was asked for: with three entries, index 7 or -1
// yields an entry at index 3.
DecorativeDisplay* DisplayManager::entryForIndex(int index) {
    if (index >= 0 && index < decoDisplayList.size()) return decoDisplayList.at(index);
    DecorativeDisplay* entry = DecorativeDisplay::create();
    decoDisplayList.pushBack(entry);
    return entry;
}

void DisplayManager::showIfCurrent(int index) {
    if (index != displayIndex) return;
    // changeDisplayWithIndex returns early when the index is unchanged. If index 2 is shown and
    // its entry was just refilled, resetting to -1 makes the call for 2 go through and pick up the
    // new node.
    displayIndex = -1;
    changeDisplayWithIndex(index, false);
}

void DisplayManager::addDisplay(DisplayData* displayData, int index) {
    if (displayData == nullptr) return;
    DisplayFactory::addDisplay(bone, entryForIndex(index), displayData);
    showIfCurrent(index);
}

// Takes a ready node instead of a description and derives a matching description from the node's
// class, so that the type recorded later fits the node. Skins, quad particle systems and armatures
// are told apart; another node, or null, gets a plain description of type DISPLAY_NONE.
void DisplayManager::addDisplay(stage::Node* display, int index) {
    DecorativeDisplay* entry = entryForIndex(index);
    DisplayData* displayData = nullptr;
    if (auto* skin = dynamic_cast<Skin*>(display)) {
        skin->setBone(bone);
        auto* spriteData = SpriteDisplayData::create();
        // Sets the skin's anchor from its image and may give the entry a detector, before the
        // entry receives the skin itself.
        DisplayFactory::initSpriteDisplay(bone, entry, skin->getDisplayName(), skin);
        // The skin takes the transform of this entry's image, else of the nearest one before
        // the last, else none.
        auto* found = dynamic_cast<SpriteDisplayData*>(entry->getDisplayData());
        // Starts at the last but one because a newly appended entry is the last and has no
        // description yet. With five entries the search runs from index 3 down to 0 and stops at
        // the first sprite description.
        for (int i = int(decoDisplayList.size()) - 2; found == nullptr && i >= 0; --i)
            found = dynamic_cast<SpriteDisplayData*>(decoDisplayList.at(i)->getDisplayData());
        if (found != nullptr) {
            skin->setSkinData(found->skin);
            spriteData->copy(found);
        } else {
            skin->setSkinData(BaseData());
        }
        displayData = spriteData;
    } else if (auto* system = dynamic_cast<stage::ParticleSystemQuad*>(display)) {
        displayData = ParticleDisplayData::create();
        system->removeFromParentAndCleanup(true);
        // Sets the parent pointer alone: the system's position is worked out relative to the
        // armature, yet it must not be drawn as one of its children.
        if (bone != nullptr && bone->getArmature() != nullptr) system->setParent(bone->getArmature());
    } else if (auto* armature = dynamic_cast<Armature*>(display)) {
        auto* armatureData = ArmatureDisplayData::create();
        armatureData->name = armature->getName();
        armature->setParentBone(bone);
        displayData = armatureData;
    } else {
        displayData = DisplayData::create();
    }
    // Node and description must both be in place before showIfCurrent, which may show the entry at
    // once and reads the two of them.
    entry->setDisplay(display);
    entry->setDisplayData(displayData);
    showIfCurrent(index);
}

void DisplayManager::removeDisplay(int index) {
    if (index < 0 || index >= decoDisplayList.size()) return;
    if (index == displayIndex) {
        // Must come before the erase: currentDecoDisplay is a plain pointer into the list, and the
        // entry's detector still has to be switched off.
        setCurrentDecorativeDisplay(nullptr);
        displayIndex = -1;
    }
    decoDisplayList.erase(index);
}

void DisplayManager::changeDisplayWithIndex(int index, bool force) {
    // Stored even when the index turns out to be unchanged and the call returns early.
    forceChangeDisplay = force;
    // With three entries, index 3 becomes -1 and hides the display.
    if (index >= decoDisplayList.size()) index = -1;  // keyframe data may point past the list
    if (index == displayIndex) return;
    displayIndex = index;
    if (index < 0) {
        if (displayRenderNode != nullptr) displayRenderNode->removeFromParentAndCleanup(true);
        setCurrentDecorativeDisplay(nullptr);
        return;
    }
    setCurrentDecorativeDisplay(decoDisplayList.at(index));
}

// The first entry of that name wins. An unknown name changes nothing, not even the force flag.
void DisplayManager::changeDisplayWithName(const std::string& name, bool force) {
    for (int i = 0; i < decoDisplayList.size(); ++i) {
        DisplayData* displayData = decoDisplayList.at(i)->getDisplayData();
        if (displayData != nullptr && displayData->name == name) {
            changeDisplayWithIndex(i, force);
            return;
        }
    }
}

// Null shows nothing. The function does not touch displayIndex, so a caller has to set it to
// match. The old detector is switched off before the new one is switched on, which leaves the
// detector active if both are the same entry.
void DisplayManager::setCurrentDecorativeDisplay(DecorativeDisplay* entry) {
    if (currentDecoDisplay != nullptr && currentDecoDisplay->getColliderDetector() != nullptr)
        currentDecoDisplay->getColliderDetector()->setActive(false);
    currentDecoDisplay = entry;
    if (currentDecoDisplay != nullptr && currentDecoDisplay->getColliderDetector() != nullptr)
        currentDecoDisplay->getColliderDetector()->setActive(true);

    stage::Node* node = entry != nullptr ? entry->getDisplay() : nullptr;
    if (displayRenderNode != nullptr) {
        // Cleared before the old node is released, so the bone does not go on pointing at an
        // armature it no longer shows; a new armature is set further down.
        if (bone != nullptr && dynamic_cast<Armature*>(displayRenderNode) != nullptr) bone->setChildArmature(nullptr);
        displayRenderNode->removeFromParentAndCleanup(true);
        displayRenderNode->release();
    }
    displayRenderNode = node;
    if (node == nullptr) {
        displayType = DISPLAY_NONE;
        return;
    }
    if (auto* armature = dynamic_cast<Armature*>(node); armature != nullptr && bone != nullptr) {
        bone->setChildArmature(armature);
        armature->setParentBone(bone);
    } else if (auto* system = dynamic_cast<stage::ParticleSystemQuad*>(node)) {
        // A system starts again each time it is shown.
        system->resetSystem();
    }
    if (bone != nullptr) {
        // The bone's present colour and opacity are applied at each switch, since a node that was
        // not shown may hold older values.
        node->updateDisplayedColor(bone->getDisplayedColor());
        node->updateDisplayedOpacity(bone->getDisplayedOpacity());
    }
    // Pairs with the release at the next switch or in the destructor.
    node->retain();
    // The visibility flag belongs to the manager, so a hidden bone stays hidden when its display
    // changes.
    node->setVisible(visible);
    displayType = entry->getDisplayData() != nullptr ? entry->getDisplayData()->displayType : DISPLAY_NONE;
}

// Covers the whole list, not just the shown entry. Systems whose parent pointer is something other
// than `from` are left alone.
void DisplayManager::moveParticleDisplays(Armature* from, Armature* to) {
    for (DecorativeDisplay* entry : decoDisplayList) {
        auto* system = dynamic_cast<stage::ParticleSystem*>(entry->getDisplay());
        if (system != nullptr && system->getParent() == from) system->setParent(to);
    }
}

DecorativeDisplay* DisplayManager::getDecorativeDisplayByIndex(int index) const {
    if (index < 0 || index >= decoDisplayList.size()) return nullptr;
    return decoDisplayList.at(index);
}

// While no node is shown the call leaves the flag as it was.
void DisplayManager::setVisible(bool flag) {
    if (displayRenderNode == nullptr) return;
    visible = flag;
    displayRenderNode->setVisible(flag);
}

// Hit testing is limited to sprites; a shown armature or particle system gives false, as does a
// hidden display.
bool DisplayManager::containPoint(const stage::Vec2& point) {
    if (!visible || displayIndex < 0 || displayType != DISPLAY_SPRITE) return false;
    // The shown skin itself: skins carry no child to test.
    auto* sprite = dynamic_cast<stage::Sprite*>(displayRenderNode);
    if (sprite == nullptr) return false;
    stage::Vec2 outPoint;
    return isSpriteContainPoint(sprite, point, outPoint);
}

bool DisplayManager::containPoint(float x, float y) { return containPoint(stage::Vec2(x, y)); }

// This and the three getters below forward to the shown node and return a default-built value when
// there is none.
stage::Size DisplayManager::getContentSize() const {
    return displayRenderNode != nullptr ? displayRenderNode->getContentSize() : stage::Size();
}

stage::Rect DisplayManager::getBoundingBox() const {
    return displayRenderNode != nullptr ? displayRenderNode->getBoundingBox() : stage::Rect();
}

stage::Vec2 DisplayManager::getAnchorPoint() const {
    return displayRenderNode != nullptr ? displayRenderNode->getAnchorPoint() : stage::Vec2();
}

stage::Vec2 DisplayManager::getAnchorPointInPoints() const {
    return displayRenderNode != nullptr ? displayRenderNode->getAnchorPointInPoints() : stage::Vec2();
}

bool isSpriteContainPoint(stage::Sprite* sprite, const stage::Vec2& point, stage::Vec2& outPoint) {
    if (sprite == nullptr) return false;
    // For a sprite of 40 by 20, a point that lands at (10, 5) in node space is inside and one at
    // (45, 5) is not. outPoint is written in both cases, but not for a null sprite.
    outPoint = sprite->convertToNodeSpace(point);
    const stage::Size& size = sprite->getContentSize();
    return stage::Rect(0, 0, size.width, size.height).containsPoint(outPoint);
}

}  // namespace editor

/*
 * Turns a display description into a node and keeps that node in step with its bone. The add
 * functions first store a typed copy of the description in the entry, then call the matching
 * create function, which reads everything back from the entry; createDisplay starts from a
 * description already there. On each bone update, updateDisplay moves or steps the shown node and
 * then places the contour detector from the node's new transform. No state is held between calls:
 * it all lives in the bone, the entry and the node.
 */
#include "stage/editor/armature/DisplayFactory.h"

#include "stage/editor/armature/Armature.h"
#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/editor/armature/ArmatureDisplayData.h"
#include "stage/editor/armature/BaseData.h"
#include "stage/editor/armature/Bone.h"
#include "stage/editor/armature/DisplayManager.h"
#include "stage/editor/armature/ParticleDisplayData.h"
#include "stage/editor/armature/Skin.h"
#include "stage/editor/armature/SpriteDisplayData.h"
#include "stage/editor/armature/TextureData.h"
#include "stage/editor/armature/TransformHelp.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/math/AffineTransform.h"
#include "stage/particles/ParticleSystemQuad.h"

namespace editor {

void DisplayFactory::addDisplay(Bone* bone, DecorativeDisplay* entry, DisplayData* displayData) {
    if (entry == nullptr || displayData == nullptr) return;
    // A type outside the three cases, DISPLAY_NONE included, leaves the entry untouched: no copy
    // is stored and no node is made.
    switch (displayData->displayType) {
        case DISPLAY_SPRITE: addSpriteDisplay(bone, entry, displayData); break;
        case DISPLAY_ARMATURE: addArmatureDisplay(bone, entry, displayData); break;
        case DISPLAY_PARTICLE: addParticleDisplay(bone, entry, displayData); break;
        default: break;
    }
}

void DisplayFactory::createDisplay(Bone* bone, DecorativeDisplay* entry) {
    if (entry == nullptr || entry->getDisplayData() == nullptr) return;
    switch (entry->getDisplayData()->displayType) {
        case DISPLAY_SPRITE: createSpriteDisplay(bone, entry); break;
        case DISPLAY_ARMATURE: createArmatureDisplay(bone, entry); break;
        case DISPLAY_PARTICLE: createParticleDisplay(bone, entry); break;
        default: break;
    }
}

void DisplayFactory::addArmatureDisplay(Bone* bone, DecorativeDisplay* entry, DisplayData* displayData) {
    ArmatureDisplayData* copy = ArmatureDisplayData::create();
    copy->copy(displayData);
    // The copy has to be in the entry before the create call, which takes the armature name from
    // the entry and not from the parameter.
    entry->setDisplayData(copy);
    createArmatureDisplay(bone, entry);
}

void DisplayFactory::createArmatureDisplay(Bone* bone, DecorativeDisplay* entry) {
    const std::string& name = entry->getDisplayData()->name;
    // An armature that shows itself, directly or further down, would be built forever.
    for (Bone* up = bone; up != nullptr && up->getArmature() != nullptr; up = up->getArmature()->getParentBone()) {
        // The walk climbs from the bone's armature through parent bones to the outermost one. If
        // "a" shows "b" and a bone of "b" asks for "a", it compares "b", then "a", and stops
        // there.
        if (up->getArmature()->getName() == name) {
            stage::log("Armature \"%s\" shows itself as a nested armature; left out", name.c_str());
            return;
        }
    }
    // Null when no armature of that name is loaded: the bone then shows nothing.
    entry->setDisplay(Armature::create(name, bone));
}

void DisplayFactory::addParticleDisplay(Bone* bone, DecorativeDisplay* entry, DisplayData* displayData) {
    ParticleDisplayData* copy = ParticleDisplayData::create();
    copy->copy(displayData);
    entry->setDisplayData(copy);
    createParticleDisplay(bone, entry);
}

void DisplayFactory::createParticleDisplay(Bone* bone, DecorativeDisplay* entry) {
    const std::string& plist = entry->getDisplayData()->name;
    stage::ParticleSystemQuad* system = stage::ParticleSystemQuad::create(plist);
    // Set before the null check, so a failed load also clears whatever node the entry had before.
    entry->setDisplay(system);
    if (system == nullptr) {
        stage::log("editor: bone \"%s\" shows nothing for its particle display \"%s\"",
                   bone != nullptr ? bone->getName().c_str() : "", plist.c_str());
        return;
    }
    system->removeFromParentAndCleanup(true);
    // Not a child: the armature draws it, and its world place goes through the armature.
    if (bone != nullptr && bone->getArmature() != nullptr) system->setParent(bone->getArmature());
}

// Needs a non-null bone; a node that is no particle system is ignored. Position and the two scales
// are taken from the bone's matrix, while its rotation and skew are not passed on to the system.
void DisplayFactory::updateParticleDisplay(Bone* bone, stage::Node* node, float dt) {
    auto* system = dynamic_cast<stage::ParticleSystem*>(node);
    if (system == nullptr) return;
    BaseData place;
    TransformHelp::matrixToNode(bone->getNodeToArmatureTransform(), place);
    system->setPosition(stage::Vec2(place.x, place.y));
    system->setScaleX(place.scaleX);
    system->setScaleY(place.scaleY);
    system->update(dt);
}

void DisplayFactory::addSpriteDisplay(Bone* bone, DecorativeDisplay* entry, DisplayData* displayData) {
    SpriteDisplayData* copy = SpriteDisplayData::create();
    copy->copy(displayData);
    entry->setDisplayData(copy);
    createSpriteDisplay(bone, entry);
}

void DisplayFactory::createSpriteDisplay(Bone* bone, DecorativeDisplay* entry) {
    // The cast is unchecked: an entry whose type is DISPLAY_SPRITE must hold a SpriteDisplayData,
    // as addSpriteDisplay makes sure by creating one.
    auto* displayData = static_cast<SpriteDisplayData*>(entry->getDisplayData());
    // Sprite frames are looked up with a .png ending whatever the description's extension:
    // "arm.psd" becomes "arm" and then "arm.png". An empty result makes a skin with no frame.
    const std::string textureName = DisplayData::changeDisplayToTexture(displayData->name);
    Skin* skin = textureName.empty() ? Skin::create() : Skin::createWithSpriteFrameName(textureName + ".png");
    entry->setDisplay(skin);
    if (skin == nullptr) return;
    skin->setBone(bone);
    initSpriteDisplay(bone, entry, displayData->name, skin);
    if (bone != nullptr && bone->getArmature() != nullptr) {
        // The data version decides where the skin's offset comes from: the display's own transform
        // from kRelativeDataVersion on, the bone's data before it. A bone without an armature gets
        // neither here.
        if (bone->getDataVersion() >= Bone::kRelativeDataVersion) skin->setSkinData(displayData->skin);
        else skin->setSkinData(*bone->getBoneData());
    }
}

void DisplayFactory::initSpriteDisplay(Bone* bone, DecorativeDisplay* entry, const std::string& displayName,
                                       Skin* skin) {
    const std::string textureName = DisplayData::changeDisplayToTexture(displayName);
    // Texture descriptions are keyed by the name without its extension. Without one, the skin
    // keeps its anchor and the entry keeps the detector it had.
    TextureData* textureData = ArmatureDataManager::getInstance()->getTextureData(textureName);
    if (textureData == nullptr) return;
    skin->setAnchorPoint(stage::Vec2(textureData->anchorX, textureData->anchorY));
    if (textureData->contours.empty()) return;
    ColliderDetector* detector = ColliderDetector::create(bone);
    detector->addContourDataList(textureData->contours);
    entry->setColliderDetector(detector);
}

// The bone must not be null, and its display manager is used unchecked once a node is shown.
// Nested armatures and particle systems run on time, so they are updated even when the bone did
// not move; a sprite depends on the bone's transform alone and is skipped unless dirty.
void DisplayFactory::updateDisplay(Bone* bone, float dt, bool dirty) {
    stage::Node* node = bone->getDisplayRenderNode();
    if (node == nullptr) return;
    switch (bone->getDisplayRenderNodeType()) {
        case DISPLAY_SPRITE:
            if (!dirty) return;
            // The cast relies on the type and the node having been set together by
            // DisplayManager::setCurrentDecorativeDisplay.
            static_cast<Skin*>(node)->updateArmatureTransform();
            break;
        case DISPLAY_ARMATURE: {
            auto* nested = static_cast<Armature*>(node);
            nested->sortAllChildren();
            nested->update(dt);
            break;
        }
        case DISPLAY_PARTICLE:
            updateParticleDisplay(bone, node, dt);
            break;
        default: {
            stage::Mat4 boneTransform = bone->getNodeToArmatureTransform();
            node->setAdditionalTransform(&boneTransform);
            break;
        }
    }

    // This comes after the switch because the detector reads the transform that the node has just
    // been given.
    DecorativeDisplay* entry = bone->getDisplayManager()->getCurrentDecorativeDisplay();
    if (!dirty || entry == nullptr || entry->getColliderDetector() == nullptr) return;
    stage::Mat4 displayTransform = node->getNodeToParentTransform();
    // Moves the origin of the transform to the anchor, so that contour points count from there.
    // With no rotation or scale, a translation of (90, 45) and an anchor of (10, 5) points give
    // (100, 50), which replaces elements 12 and 13, the matrix's x and y translation.
    const stage::Vec2 anchor = stage::PointApplyTransform(node->getAnchorPointInPoints(), displayTransform);
    displayTransform.m[12] = anchor.x;
    displayTransform.m[13] = anchor.y;
    // The node's transform ends in armature space; joining the armature's own transform takes the
    // contours on into the space of the armature's parent.
    if (bone->getArmature() != nullptr)
        displayTransform = stage::TransformConcat(bone->getArmature()->getNodeToParentTransform(), displayTransform);
    entry->getColliderDetector()->updateTransform(displayTransform);
}

}  // namespace editor

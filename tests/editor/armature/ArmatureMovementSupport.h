/*
 * Builds figures step by step and drives them in frames instead of seconds. A test calls addFigure
 * first, then adds bones, movements and tracks to what it returned or registered, and makes its
 * Armature from the finished description. Descriptions go into the shared ArmatureDataManager, so
 * the fixture remembers each name and removes both records when the test ends.
 */
#pragma once

// Armature and movement descriptions made in code for the animation tests: data version 0.3
// (keyframes relative to their bones), skins from the drawing fixture's "red.png" and
// "blue.png".
#include <initializer_list>
#include <string>
#include <vector>

#include "ArmatureDrawSupport.h"
#include "stage/editor/armature/AnimationData.h"
#include "stage/editor/armature/Armature.h"
#include "stage/editor/armature/ArmatureAnimation.h"
#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/editor/armature/MovementBoneData.h"
#include "stage/editor/armature/MovementData.h"
#include "stage/editor/armature/SpriteDisplayData.h"

namespace stage::test {

// One keyframe in short form. `display` is an index into the bone's images in the order given to
// addFigureBone, and the defaults mean the first image and no event name.
struct MovementKey {
    int frame;
    float x;
    int display = 0;
    const char* event = "";
};

class ArmatureMovementTest : public ArmatureDrawTest {
protected:
    // The manager outlives the test, so its entries go first, before the base fixture removes the
    // sprite frames and the surface.
    void TearDown() override {
        for (const std::string& name : registeredFigures) {
            editor::ArmatureDataManager::getInstance()->removeArmatureData(name);
            editor::ArmatureDataManager::getInstance()->removeAnimationData(name);
        }
        ArmatureDrawTest::TearDown();
    }

    // An armature description and an empty animation description, both registered.
    editor::ArmatureData* addFigure(const std::string& name) {
        auto* armature = editor::ArmatureData::create();
        armature->name = name;
        armature->version = 0.3f;
        auto* animation = editor::AnimationData::create();
        animation->name = name;
        editor::ArmatureDataManager::getInstance()->addArmatureData(name, armature);
        editor::ArmatureDataManager::getInstance()->addAnimationData(name, animation);
        // Needed for the clean-up: a figure registered without this would still be there in the
        // next test.
        registeredFigures.push_back(name);
        return armature;
    }

    // The images become displays 0, 1 and so on, in list order; without images the bone has no
    // display. A second bone of the same name replaces the first in the figure.
    static editor::BoneData* addFigureBone(editor::ArmatureData* figure, const std::string& name,
                                           const std::string& parent, float x, float y,
                                           std::initializer_list<const char*> images = {}) {
        auto* bone = editor::BoneData::create();
        bone->name = name;
        bone->parent = parent;
        bone->x = x;
        bone->y = y;
        for (const char* image : images) {
            auto* display = editor::SpriteDisplayData::create();
            display->name = image;
            bone->addDisplayData(display);
        }
        figure->addBoneData(bone);
        return bone;
    }

    static editor::MovementData* addFigureMovement(const std::string& figure, const std::string& name, int duration,
                                                   bool loop, int transitionFrames = 0) {
        auto* movement = editor::MovementData::create();
        movement->name = name;
        movement->duration = duration;
        movement->loop = loop;
        movement->transitionFrames = transitionFrames;
        // The lookup result is used unchecked, so addFigure must have registered `figure` before.
        editor::ArmatureDataManager::getInstance()->getAnimationData(figure)->addMovement(movement);
        return movement;
    }

    // Keyframes are added in the order given and not sorted, so `keys` should rise by frame. Their
    // durations stay at the default of 1; the frame index alone places them.
    static editor::MovementBoneData* addFigureTrack(editor::MovementData* movement, const std::string& bone,
                                                    const std::vector<MovementKey>& keys) {
        auto* track = editor::MovementBoneData::create();
        track->boneName = bone;
        for (const MovementKey& key : keys) {
            auto* frame = editor::FrameData::create();
            frame->frameIndex = key.frame;
            frame->x = key.x;
            frame->displayIndex = key.display;
            frame->eventName = key.event;
            track->addFrameData(frame);
        }
        movement->addMovementBoneData(track);
        return track;
    }

    // Steps the armature by whole frames, one update each.
    static void stepFrames(editor::Armature* armature, float frames, int updates = 1) {
        // A frame is 1/60 second: 3 frames are one update of 0.05 s, while half a frame with 4
        // updates advances two frames in four steps.
        for (int i = 0; i < updates; ++i) armature->update(frames / 60.0f);
    }

    std::vector<std::string> registeredFigures;
};

}  // namespace stage::test

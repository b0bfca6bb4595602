/*
 * Builds one armature, one animation and one texture description in memory, with values chosen so
 * that a dropped or swapped field can be told from its neighbours. KnightDescription makes the
 * three roots and fills them in its constructor, passing each child record to its parent and then
 * giving up its own reference. The roots stay alive exactly as long as the struct does, so a user
 * who keeps a pointer from it for longer must retain it. Keyframes come from knightFrame, which
 * gives them a common pose and leaves the rest to the constructor.
 */
#pragma once

// A description using every field the encodings carry: an armature "knight" of three bones
// with every display kind, its animation with two movements, and one image part with a
// contour. Shared by the round-trip tests and the fuzz seeds.
#include "stage/editor/armature/AnimationData.h"
#include "stage/editor/armature/ArmatureData.h"
#include "stage/editor/armature/ArmatureDisplayData.h"
#include "stage/editor/armature/ParticleDisplayData.h"
#include "stage/editor/armature/SpriteDisplayData.h"
#include "stage/editor/armature/TextureData.h"

namespace stage::test {

using namespace editor;

// The caller owns the returned reference and has to release it once a track has taken the frame.
// Index, duration and x vary between keyframes; the other values set here are the same in each.
inline editor::FrameData* knightFrame(int index, int duration, float x) {
    auto* f = new FrameData();
    f->frameIndex = index;
    f->duration = duration;
    f->x = x;
    f->y = -3.5f;
    f->zOrder = 2;
    f->skewX = 0.5f;
    f->skewY = -0.25f;
    f->scaleX = 1.5f;
    f->scaleY = 0.75f;
    return f;
}

struct KnightDescription {
    ArmatureData* armature = new ArmatureData();
    AnimationData* animation = new AnimationData();
    TextureData* texture = new TextureData();

    KnightDescription() {
        armature->name = "knight";
        auto* body = new BoneData();
        body->name = "body";
        body->x = 10;
        body->y = -6;
        body->zOrder = 3;
        body->skewX = body->skewY = 0.25f;
        body->scaleX = 2;
        body->hasColor = true;
        body->a = 200;
        body->r = 10;
        body->g = 20;
        body->b = 30;
        auto* sprite = new SpriteDisplayData();
        sprite->name = "body.png";
        sprite->skin.x = 4;
        sprite->skin.y = 6;
        sprite->skin.skewX = 0.1f;
        sprite->skin.skewY = 0.2f;
        // scaleX is left alone here, as scaleY is on the body, so set and default scales occur
        // side by side in one record.
        sprite->skin.scaleY = 3;
        body->addDisplayData(sprite);
        // The bone keeps its own reference, so the one from new is given up here. Each child
        // record below follows the same pattern; without the release it would outlive the
        // description.
        sprite->release();
        auto* nested = new ArmatureDisplayData();
        nested->name = "shield";
        body->addDisplayData(nested);
        nested->release();
        auto* particle = new ParticleDisplayData();
        particle->name = "sparks.plist";
        body->addDisplayData(particle);
        particle->release();
        armature->addBoneData(body);
        body->release();
        auto* arm = new BoneData();
        arm->name = "arm";
        // The link to the parent is by name. The tail has none, which gives the armature a second
        // root beside the body.
        arm->parent = "body";
        armature->addBoneData(arm);
        arm->release();
        auto* tail = new BoneData();
        tail->name = "tail";
        armature->addBoneData(tail);
        tail->release();

        animation->name = "knight";
        auto* walk = new MovementData();
        walk->name = "walk";
        walk->duration = 9;
        walk->scale = 2;
        walk->transitionFrames = 3;
        walk->tweenFrames = 6;
        walk->loop = false;
        walk->easing = 4;
        auto* track = new MovementBoneData();
        track->boneName = "body";
        track->delay = 0.25f;
        track->duration = 9;
        // The spans join up without gaps: 0 lasts 2 frames, 2 lasts 3 and 5 lasts 4, which ends at
        // 9, the duration of the track and of the movement. Change one of these and the next index
        // has to change with it.
        FrameData* f0 = knightFrame(0, 2, 1);
        f0->easing = 2;
        f0->eventName = "step";
        f0->easingParamCount = 2;
        // The count above must match the length of this array. Nothing here deletes it: it passes
        // to the frame.
        f0->easingValues = new float[2]{0.25f, 0.75f};
        FrameData* f1 = knightFrame(2, 3, 2);
        f1->tweened = false;
        f1->displayIndex = 1;
        f1->blendFunc = {770, 1};
        f1->hasColor = true;
        f1->a = 128;
        f1->r = 64;
        f1->g = 32;
        f1->b = 16;
        FrameData* f2 = knightFrame(5, 4, 3);
        // Every reading of durations closes the track with a copy of its last keyframe.
        auto* closing = new FrameData();
        closing->copy(f2);
        // Set after the copy, so that the index of f2 cannot replace it; 5 + 4 = 9.
        closing->frameIndex = 9;
        for (FrameData* f : {f0, f1, f2, closing}) {
            track->addFrameData(f);
            f->release();
        }
        walk->addMovementBoneData(track);
        track->release();
        animation->addMovement(walk);
        walk->release();
        auto* idle = new MovementData();
        // Only the name is given, which covers a movement without tracks and with its other fields
        // at their defaults.
        idle->name = "idle";
        animation->addMovement(idle);
        idle->release();

        texture->name = "body.png";
        texture->width = 40;
        texture->height = 60;
        texture->anchorX = 0.25f;
        texture->anchorY = 0.75f;
        auto* contour = new ContourData();
        for (Vec2 v : {Vec2(0, 0), Vec2(10, 0), Vec2(10, 12)}) contour->addVertex(v);
        texture->addContourData(contour);
        contour->release();
    }
    // Only the roots are released here. The children's own references were given up during
    // construction, so their parents alone hold them.
    ~KnightDescription() {
        armature->release();
        animation->release();
        texture->release();
    }
};

}  // namespace stage::test

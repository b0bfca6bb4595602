#pragma once

// Drawing fixture of the armature tests: the headless surface with 4 x 4 sprite frames
// "red.png" and "blue.png" in the sprite-frame cache.
#include "scene/DrawingTestSupport.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"

namespace stage::test {

class ArmatureDrawTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        SpriteFrameCache::getInstance()->addSpriteFrame(
            SpriteFrame::createWithTexture(solid(4, 4, Color4B(255, 0, 0, 255)), Rect(0, 0, 4, 4)), "red.png");
        SpriteFrameCache::getInstance()->addSpriteFrame(
            SpriteFrame::createWithTexture(solid(4, 4, Color4B(0, 0, 255, 255)), Rect(0, 0, 4, 4)), "blue.png");
    }
    void TearDown() override {
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        DrawingTest::TearDown();
    }
};

}  // namespace stage::test

#pragma once

// The leaf widget tests: the director's drawing set-up on the 16 x 16 headless surface
// (one point per pixel), solid images made on the spot as sprite frames or PNG files,
// and a running scene that takes touches through the event dispatcher.
#include "scene/DrawingTestSupport.h"
#include "stage/scene/Scene.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"
#include "support/TempDir.h"
#include "support/TestImage.h"
#include "TouchDriver.h"

#include <string>
#include <vector>

namespace stage::test {

const Pixel kRedPixel{255, 0, 0, 255};
const Pixel kGreenPixel{0, 255, 0, 255};
const Pixel kBluePixel{0, 0, 255, 255};
const Pixel kClearPixel{0, 0, 0, 0};

class LeafWidgetTest : public DrawingTest {
protected:
    void TearDown() override {
        for (const std::string& name : _frames) SpriteFrameCache::getInstance()->removeSpriteFrameByName(name);
        DrawingTest::TearDown();
    }

    // Registers a solid w x h sprite frame under `name` (removed after the test).
    void frame(const std::string& name, int w, int h, Color4B color = Color4B(255, 255, 255, 255)) {
        SpriteFrameCache::getInstance()->addSpriteFrame(
            SpriteFrame::createWithTexture(solid(w, h, color), Rect(0, 0, static_cast<float>(w), static_cast<float>(h))),
            name);
        _frames.push_back(name);
    }

    // Writes a solid w x h PNG into the test's folder and returns its path.
    std::string png(const std::string& name, int w, int h, Color4B color) {
        const std::string file = _dir.file(name);
        Image* image = makeTestImage(w, h, [color](int, int) { return color; });
        EXPECT_NE(image, nullptr);
        if (image) {
            EXPECT_TRUE(image->saveToFile(file, false));
            image->release();
        }
        return file;
    }

    // A scene run by the director, made on first use (which empties the autorelease
    // pool: call it before creating the nodes); nodes added to it take touches and are
    // fitted by the next nextFrame().
    Scene* running() {
        if (!_scene) {
            _scene = Scene::create();
            DirectorHarness::runAndEnter(_scene);
        }
        return _scene;
    }
    static void nextFrame() { DirectorHarness::frame(); }

    TouchDriver touch;

private:
    TempDir _dir;
    std::vector<std::string> _frames;
    Scene* _scene = nullptr;
};

}  // namespace stage::test

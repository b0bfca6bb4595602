#pragma once

// Widgets in a running scene on the 16 x 16 headless surface: touches go through the
// director's event dispatcher (TouchDriver, one point per pixel) and pictures are read
// back from the surface. Images are PNG files the test writes into a temporary folder.
#include "stage/platform/Image.h"
#include "stage/scene/Scene.h"
#include "scene/DrawingTestSupport.h"
#include "support/TempDir.h"
#include "support/TestImage.h"
#include "TouchDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace stage::test {

class WidgetDrawingTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        scene = Scene::create();
        DirectorHarness::runAndEnter(scene);
    }

    // Writes `name` (w x h, coloured by `color(x, y)`, y = 0 the top row) and returns its path.
    std::string png(const std::string& name, int w, int h, const std::function<Color4B(int, int)>& color) {
        const std::string file = dir.file(name);
        Image* image = makeTestImage(w, h, color);
        EXPECT_NE(image, nullptr);
        if (image) {
            EXPECT_TRUE(image->saveToFile(file, false));
            image->release();
        }
        return file;
    }
    std::string solidPng(const std::string& name, int w, int h, Color4B color) {
        return png(name, w, h, [color](int, int) { return color; });
    }

    // Passes `seconds` of frames (16 ms each) so running actions move on.
    static void passTime(float seconds) {
        for (float t = 0; t < seconds; t += 0.016f) DirectorHarness::frame(16000);
    }

    TempDir dir;
    Scene* scene = nullptr;
    TouchDriver touch;
};

}  // namespace stage::test

#pragma once

// Draws 3D sprites onto the 16 x 16 headless surface (one point per pixel) with models
// and textures written into a fresh folder.
#include "scene/DrawingTestSupport.h"
#include "support/TempDir.h"
#include "support/TestImage.h"
#include "ModelWriter.h"

#include <string>

namespace stage::test {

class ModelDrawingTest : public DrawingTest {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    // A 2 x 2 texture: the top row `top`, the bottom row `bottom`.
    std::string writeTexture(const std::string& name, Color4B top, Color4B bottom) {
        Image* image = makeTestImage(2, 2, [top, bottom](int, int y) { return y == 0 ? top : bottom; });
        const std::string path = dir.file(name);
        EXPECT_TRUE(image->saveToFile(path, false));
        image->release();
        return path;
    }
    // The pixels inside a square of `size` with its lower left corner at (x, y): the
    // colours a quarter in from its top and bottom edges.
    static Pixel upperPixel(int x, int y, int size) { return readPixel(x + size / 2, y + size - 1 - size / 4); }
    static Pixel lowerPixel(int x, int y, int size) { return readPixel(x + size / 2, y + size / 4); }

    TempDir dir;
};

const Pixel kModelRed{255, 0, 0, 255}, kModelGreen{0, 255, 0, 255}, kModelBlue{0, 0, 255, 255},
    kModelClear{0, 0, 0, 0};
const Color4B kRed4B(255, 0, 0, 255), kGreen4B(0, 255, 0, 255), kBlue4B(0, 0, 255, 255);

}  // namespace stage::test

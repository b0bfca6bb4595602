#pragma once

// Skeletons written by the skeletal animation tests: one 16 x 16 page image of coloured
// regions, its atlas text and skeleton JSON built from small pieces, in a fresh folder,
// drawn on the 16 x 16 headless surface.
#include "scene/DrawingTestSupport.h"
#include "stage/foundation/Log.h"
#include "stage/spine/SkeletonAnimation.h"
#include "support/TempDir.h"
#include "support/TestImage.h"

#include <string>
#include <vector>

namespace stage::test {

const Color4B kSpineRed(255, 0, 0, 255);
const Color4B kSpineGreen(0, 255, 0, 255);
const Color4B kSpineBlue(0, 0, 255, 255);
const Color4B kSpineWhite(255, 255, 255, 255);

// The quadrants of an 8 x 8 picture: white top left, red top right, green bottom left,
// blue bottom right (x, y from the picture's top left).
inline Color4B quadrantColor(int x, int y) {
    if (y < 4) return x < 4 ? kSpineWhite : kSpineRed;
    return x < 4 ? kSpineGreen : kSpineBlue;
}

// The page: solid 4 x 4 regions "red", "green", "blue" along the top; the 8 x 8 picture
// "quad" at (0, 8) upright and "turned" at (8, 8) stored a quarter turn counter-clockwise.
inline Color4B spinePagePixel(int x, int y) {
    if (y < 4) {
        if (x < 4) return kSpineRed;
        if (x < 8) return kSpineGreen;
        if (x < 12) return kSpineBlue;
        return Color4B(0, 0, 0, 0);
    }
    if (y < 8) return Color4B(0, 0, 0, 0);
    if (x < 8) return quadrantColor(x, y - 8);
    // Stored pixel (sx, sy) shows the picture's pixel (7 - sy, sx).
    const int sx = x - 8, sy = y - 8;
    return quadrantColor(7 - sy, sx);
}

inline std::string spineRegion(const std::string& name, int x, int y, int w, int h, bool rotate = false) {
    return name + "\n  rotate: " + (rotate ? "true" : "false") + "\n  xy: " + std::to_string(x) + ", " +
           std::to_string(y) + "\n  size: " + std::to_string(w) + ", " + std::to_string(h) + "\n  orig: " +
           std::to_string(w) + ", " + std::to_string(h) + "\n  offset: 0, 0\n  index: -1\n";
}

inline std::string spinePageHeader(const std::string& image) {
    return image + "\nsize: 16,16\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n";
}

// The page's regions (one page, "page.png").
inline std::string spineAtlasText() {
    return "\n" + spinePageHeader("page.png") + spineRegion("red", 0, 0, 4, 4) + spineRegion("green", 4, 0, 4, 4) +
           spineRegion("blue", 8, 0, 4, 4) + spineRegion("quad", 0, 8, 8, 8) + spineRegion("turned", 8, 8, 8, 8, true);
}

// The same regions over two pages: "red" and "quad" on page.png, "green" on second.png.
inline std::string spineTwoPageAtlasText() {
    return spinePageHeader("page.png") + spineRegion("red", 0, 0, 4, 4) + spineRegion("quad", 0, 8, 8, 8) + "\n" +
           spinePageHeader("second.png") + spineRegion("green", 4, 0, 4, 4);
}

// Collects log lines while it lives.
class SpineLogCapture {
public:
    SpineLogCapture() {
        lines().clear();
        setLogForwarder([](const char* line) { lines().emplace_back(line); });
    }
    ~SpineLogCapture() { setLogForwarder(nullptr); }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> captured;
        return captured;
    }
    bool saw(const std::string& text) const {
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::string all() const {
        std::string joined;
        for (const std::string& line : lines()) joined += line;
        return joined;
    }
};

class SpineTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        writePage("page.png");
        writePage("second.png");
        writeFile(dir.file("skeleton.atlas"), spineAtlasText());
    }

    void writePage(const std::string& name) {
        Image* image = makeTestImage(16, 16, spinePagePixel);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->saveToFile(dir.file(name), false));
        image->release();
    }

    // Writes the skeleton and returns its path.
    std::string skeletonFile(const std::string& json, const std::string& name = "skeleton.json") {
        writeFile(dir.file(name), json);
        return dir.file(name);
    }
    std::string atlasFile() const { return dir.file("skeleton.atlas"); }

    spine::SkeletonAnimation* load(const std::string& json, float scale = 1) {
        return spine::SkeletonAnimation::createWithFile(skeletonFile(json).c_str(), atlasFile().c_str(), scale);
    }

    TempDir dir;
};

// Skeleton JSON pieces.
inline std::string spineBone(const std::string& name, const std::string& parent, const std::string& extra = "") {
    return "{\"name\":\"" + name + "\"" + (parent.empty() ? "" : ",\"parent\":\"" + parent + "\"") + extra + "}";
}
inline std::string spineSlot(const std::string& name, const std::string& bone, const std::string& attachment,
                             const std::string& extra = "") {
    return "{\"name\":\"" + name + "\",\"bone\":\"" + bone + "\"" +
           (attachment.empty() ? "" : ",\"attachment\":\"" + attachment + "\"") + extra + "}";
}
inline std::string spineSkeleton(const std::vector<std::string>& bones, const std::vector<std::string>& slots,
                                 const std::string& skins = "{}", const std::string& rest = "") {
    std::string s = "{\"skeleton\":{\"spine\":\"2.1.27\",\"width\":16,\"height\":16},\"bones\":[";
    for (size_t i = 0; i < bones.size(); ++i) s += (i ? "," : "") + bones[i];
    s += "],\"slots\":[";
    for (size_t i = 0; i < slots.size(); ++i) s += (i ? "," : "") + slots[i];
    return s + "],\"skins\":" + skins + rest + "}";
}

}  // namespace stage::test

#pragma once

// Shared by the action timeline tests: a headless GL surface (sprites need textures), a
// temporary folder for node files and images, and the readers' singletons dropped after
// each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scene/DrawingTestSupport.h"
#include "stage/editor/gui/GUIReader.h"
#include "stage/editor/timeline/ActionTimeline.h"
#include "stage/editor/timeline/ActionTimelineCache.h"
#include "stage/editor/timeline/NodeReader.h"
#include "stage/platform/Image.h"
#include "stage/scene/SpriteFrameCache.h"
#include "support/TempDir.h"
#include "support/TestImage.h"

namespace stage::test {

class TimelineTest : public DrawingTest {
protected:
    void TearDown() override {
        editor::timeline::NodeReader::destroyInstance();
        editor::timeline::ActionTimelineCache::destroyInstance();
        editor::GUIReader::destroyInstance();
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        DrawingTest::TearDown();
    }

    // A w x h image of one colour in the temporary folder; returns its path.
    std::string writeImage(const std::string& name, int w = 4, int h = 4, Color4B color = Color4B(255, 0, 0, 255)) {
        Image* image = makeTestImage(w, h, [color](int, int) { return color; });
        EXPECT_NE(image, nullptr);
        const std::string path = dir.file(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (image != nullptr) {
            EXPECT_TRUE(image->saveToFile(path, false));
            image->release();
        }
        return path;
    }
    std::string writeText(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeFile(path, text));
        return path;
    }

    TempDir dir;
};

// A node carrying the action tag by which timelines find it.
inline Node* taggedNode(int actionTag, Node* node = nullptr) {
    if (node == nullptr) node = Node::create();
    node->setUserObject(editor::timeline::ActionTimelineData::create(actionTag));
    return node;
}

}  // namespace stage::test

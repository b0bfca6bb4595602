#pragma once

// Shared by the UI file reader tests: UI files written as JSON and, through the test
// writer, as the packed form of the same document; read back with the GUI reader on the
// headless surface (16 x 16, the director's window size).
#include <gtest/gtest.h>

#include <string>

#include "editor/data/CsbTestSupport.h"
#include "scene/DrawingTestSupport.h"
#include "stage/editor/gui/ActionManagerEx.h"
#include "stage/editor/gui/GUIReader.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/Image.h"
#include "stage/ui/Widget.h"
#include "support/TempDir.h"
#include "support/TestImage.h"
#include "support/editor/CsbWriter.h"

namespace stage::test {

enum class GuiForm { Json, Csb };

inline const char* guiFormName(GuiForm form) { return form == GuiForm::Json ? "json" : "csb"; }

inline std::string guiFormTestName(const ::testing::TestParamInfo<GuiForm>& info) {
    return guiFormName(info.param);
}

// A UI file of version 1.0.0.0 around one widget tree (a JSON object text).
inline std::string guiFile(const std::string& tree, const std::string& extra = "") {
    return "{\"version\":\"1.0.0.0\",\"designWidth\":320,\"designHeight\":240," + extra +
           "\"widgetTree\":" + tree + "}";
}

// A widget node of `className` with options (members of a JSON object) and children.
inline std::string guiNode(const std::string& className, const std::string& options,
                           const std::string& children = "") {
    return "{\"classname\":\"" + className + "\",\"options\":{" + options + "},\"children\":[" + children + "]}";
}

class GuiReaderTest : public DrawingTest {
protected:
    void TearDown() override {
        editor::GUIReader::destroyInstance();
        editor::ActionManagerEx::destroyInstance();
        DrawingTest::TearDown();
    }

    // Writes the JSON text as `name` in the temporary folder; returns its path.
    std::string writeJson(const std::string& name, const std::string& json) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeFile(path, json));
        return path;
    }
    // Packs the JSON text with the test writer and writes it as `name`; returns its path.
    std::string writePacked(const std::string& name, const std::string& json) {
        std::string file;
        std::string error;
        EXPECT_TRUE(packJson(json, false, file, &error)) << error;
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeFile(path, file));
        return path;
    }
    // The JSON text read in `form` (the packed form is the same document packed).
    ui::Widget* read(GuiForm form, const std::string& json, const std::string& name = "ui") {
        editor::GUIReader* reader = editor::GUIReader::getInstance();
        if (form == GuiForm::Json) return reader->widgetFromJsonFile(writeJson(name + ".json", json).c_str());
        return reader->widgetFromBinaryFile(writePacked(name + ".csb", json).c_str());
    }

    TempDir dir;
};

// Reads one widget node in each form, under a 16 x 16 root panel.
class GuiWidgetReaderTest : public GuiReaderTest, public ::testing::WithParamInterface<GuiForm> {
protected:
    // The first child of the root panel of a file holding `node`.
    template <class W>
    W* only(const std::string& node, const std::string& name = "ui") {
        ui::Widget* root = read(GetParam(), guiFile(guiNode("Panel", "\"width\":16,\"height\":16", node)), name);
        EXPECT_NE(root, nullptr);
        if (root == nullptr || root->getChildrenCount() != 1) return nullptr;
        return dynamic_cast<W*>(root->getChildren().at(0));
    }
    bool json() const { return GetParam() == GuiForm::Json; }
    // An 8 x 8 image beside the UI files.
    void writeImage(const std::string& name) {
        Image* image = makeTestImage(8, 8, [](int, int) { return Color4B(255, 0, 0, 255); });
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->saveToFile(dir.file(name), false));
        image->release();
    }
};
}  // namespace stage::test

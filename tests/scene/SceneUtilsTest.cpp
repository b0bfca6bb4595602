/*
 * Tests two scene helpers: the search for children by name, and the capture of the screen to an
 * image file. The search tests need only a small tree. The capture tests need a GL context, a
 * Director with a view and a temporary writable folder; a request is queued first, and its
 * callback is checked only after the harness has run a frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage/foundation/Configuration.h"
#include "stage/scene/Director.h"
#include "stage/platform/Image.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "stage/scene/LayerColor.h"
#include "stage/scene/Scene.h"
#include "stage/scene/SceneUtils.h"
#include "support/DirectorHarness.h"
#include "support/TempDir.h"
#include "support/gl/GLTest.h"

namespace stage {
namespace {

TEST(FindChildrenTest, MatchesInTheOrderTheSearchReports) {
    Node* root = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    a->setName("item");
    b->setName("other");
    c->setName("item");
    root->addChild(a);
    root->addChild(b);
    root->addChild(c);
    Node* deep = Node::create();
    deep->setName("item");
    b->addChild(deep);

    // A bare name looks at direct children only, so deep, which sits under b, is left out.
    EXPECT_EQ(utils::findChildren(*root, "item"), (std::vector<Node*>{a, c}));
    // The recursive search reports a node's own children before their descendants.
    EXPECT_EQ(utils::findChildren(*root, "//item"), (std::vector<Node*>{a, c, deep}));
    EXPECT_TRUE(utils::findChildren(*root, "nothing").empty());
}

class CaptureScreenTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        FileUtilsLinux::setWritableFolder(writable.path());
        // Drops the current instance after the folder is set, so that the next getInstance()
        // builds one with the temporary folder already in place.
        FileUtils::destroyInstance();
        Director::getInstance()->setOpenGLView(test::FakeGLView::create(kWidth, kHeight));
    }
    void TearDown() override {
        FileUtils::destroyInstance();
        FileUtilsLinux::setWritableFolder("");
        Configuration::getInstance()->gatherGPUInfo();
    }

    // Declared before the harness and so destroyed after it: the folder object still exists while
    // the harness is torn down.
    test::TempDir writable;
    test::DirectorHarness harness;
};

// The top half red, the bottom half blue: the saved picture is upright, RGB, and every
// request of one frame calls back once with its full path.
TEST_F(CaptureScreenTest, SavesAnUprightPictureAndCallsEachRequestBackOnce) {
    Scene* scene = Scene::create();
    LayerColor* bottom = LayerColor::create(Color4B(0, 0, 255, 255), kWidth, kHeight / 2);
    LayerColor* top = LayerColor::create(Color4B(255, 0, 0, 255), kWidth, kHeight / 2);
    // Node coordinates start at the bottom, image rows at the top, so the raised red layer must
    // come out in the first row of the file.
    top->setPosition(0, kHeight / 2);
    scene->addChild(bottom);
    scene->addChild(top);
    test::DirectorHarness::runAndEnter(scene);

    std::vector<std::pair<bool, std::string>> calls;
    auto record = [&calls](bool ok, const std::string& path) { calls.emplace_back(ok, path); };
    utils::captureScreen(record, "shot.png");
    // The first request gives a bare name, which is resolved against the writable path; this one
    // is absolute and must come back unchanged.
    const std::string absolute = writable.file("second.png");
    utils::captureScreen(record, absolute);
    test::DirectorHarness::frame();
    // A second frame without new requests: a callback that fired again would make more than two
    // calls.
    test::DirectorHarness::frame();

    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].first);
    EXPECT_EQ(calls[0].second, FileUtils::getInstance()->getWritablePath() + "shot.png");
    EXPECT_TRUE(calls[1].first);
    EXPECT_EQ(calls[1].second, absolute);

    Image image;
    ASSERT_TRUE(image.initWithImageFile(calls[0].second));
    ASSERT_EQ(image.getWidth(), kWidth);
    ASSERT_EQ(image.getHeight(), kHeight);
    EXPECT_FALSE(image.hasAlpha());  // saved as RGB
    const unsigned char* first = image.getData();
    EXPECT_EQ(first[0], 255);  // top-left row is red
    EXPECT_EQ(first[2], 0);
    // Start of the last row, at three bytes per pixel. The offset holds only because the picture
    // was found to have no alpha channel.
    const unsigned char* last = image.getData() + (kHeight - 1) * kWidth * 3;
    EXPECT_EQ(last[0], 0);  // bottom row is blue
    EXPECT_EQ(last[2], 255);
}

TEST_F(CaptureScreenTest, AFailedSaveIsReported) {
    test::DirectorHarness::runAndEnter(Scene::create());
    // Starts as true so that only the callback can turn it false; called tells a reported failure
    // from a callback that never ran.
    bool called = false, succeeded = true;
    utils::captureScreen(
        [&](bool ok, const std::string&) {
            called = true;
            succeeded = ok;
        },
        "no/such/folder/shot.png");
    test::DirectorHarness::frame();
    EXPECT_TRUE(called);
    EXPECT_FALSE(succeeded);
}

}  // namespace
}  // namespace stage

// The sprite sheets an armature file names: loaded on the main thread (the only one with a
// GL context) when the file is delivered, and removed with the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArmatureReadSupport.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/Image.h"
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/SpriteFrameCache.h"
#include "support/MainThreadPump.h"
#include "support/TempDir.h"
#include "support/gl/GLTest.h"

namespace stage::test {
namespace {

using namespace editor;

// The loader calls back through a Ref target and a member selector; storing each fraction lets a
// test wait for the first report.
class SheetProgress : public Ref {
public:
    void onProgress(float fraction) { reports.push_back(fraction); }
    std::vector<float> reports;
};

class ArmatureSheetTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // The service lambda captures nothing, so it reaches this fixture's cache through a static
        // pointer, set here for each test.
        s_sheetTextures = &textures;
        RendererServices services;
        services.textureCache = [] { return s_sheetTextures; };
        setRendererServices(services);
        // Describes one 4 x 4 frame named part in the corner of the sheet. The armature file names
        // only sheet.png; the plist is found beside it under the same base name.
        writeFile(dir.file("art/sheet.plist"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>"
                  "<key>part</key><dict><key>x</key><real>0</real><key>y</key><real>0</real><key>width</key>"
                  "<real>4</real><key>height</key><real>4</real></dict></dict><key>metadata</key><dict>"
                  "<key>format</key><integer>0</integer></dict></dict></plist>\n");
        // 8 x 8 pixels of 4 bytes make 256 bytes, all 255: opaque white.
        std::vector<unsigned char> pixels(8 * 8 * 4, 255);
        auto* image = new Image();
        ASSERT_TRUE(image->initWithRawData(pixels.data(), ssize_t(pixels.size()), 8, 8, 8));
        ASSERT_TRUE(image->saveToFile(dir.file("art/sheet.png"), false));
        image->release();

        auto* armature = new ArmatureData();
        armature->name = "hero";
        ArmatureFileContent content;
        content.armatures = {armature};
        content.sheets = {"sheet.png"};
        path = dir.file("art/hero.ExportJson");
        ASSERT_TRUE(writeFile(path, writeArmatureJson(content)));
        armature->release();
        manager = ArmatureDataManager::getInstance();
    }
    // Armature data and sprite frames go first, then the pool, and only then the textures they may
    // use. The services are reset before the member cache they point to is destroyed.
    void TearDown() override {
        ArmatureDataManager::destroyInstance();
        SpriteFrameCache::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        textures.removeAllTextures();
        setRendererServices(RendererServices());
        setDirectorLink(DirectorLink());
        target->release();
    }

    static SpriteFrame* part() { return SpriteFrameCache::getInstance()->getSpriteFrameByName("part"); }

    static inline TextureCache* s_sheetTextures = nullptr;
    TempDir dir;
    TextureCache textures;
    std::string path;
    ArmatureDataManager* manager = nullptr;
    SheetProgress* target = new SheetProgress();
};

TEST_F(ArmatureSheetTest, BackgroundLoadAddsTheSheetOnDelivery) {
    manager->addArmatureFileInfoAsync(path, target, STAGE_SCHEDULE_SELECTOR(SheetProgress::onProgress));
    // Even if the background read has already finished, delivery needs the main thread, which has
    // not been pumped yet, so the null here does not depend on timing.
    EXPECT_EQ(part(), nullptr);
    ASSERT_TRUE(pumpMainThreadUntil([&] { return !target->reports.empty(); }));
    ASSERT_NE(part(), nullptr);
    // The file's record lists the sheet by its plist path, though the file named the png; removing
    // the file below takes the frame away again.
    EXPECT_EQ(manager->getRelativeData(path).sheetFiles, std::vector<std::string>{dir.file("art/sheet.plist")});
    manager->removeArmatureFileInfo(path);
    EXPECT_EQ(part(), nullptr);
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
}

TEST_F(ArmatureSheetTest, SynchronousLoadAddsTheSheetAtOnce) {
    manager->addArmatureFileInfo(path);
    // No pumping here: the frame must exist as soon as the call returns.
    ASSERT_NE(part(), nullptr);
    manager->removeArmatureFileInfo(path);
    EXPECT_EQ(part(), nullptr);
}

}  // namespace
}  // namespace stage::test

// The data manager's file records and the background loader, driven by the main-thread
// scheduler as the game's frames would.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ArmatureReadSupport.h"
#include "stage/foundation/Scheduler.h"
#include "stage/scene/Director.h"
#include "support/LogCapture.h"
#include "support/MainThreadPump.h"
#include "support/TempDir.h"

namespace stage::test {
namespace {

using namespace editor;

// Records the fractions a background load reports and the frame of each report.
class ProgressTarget : public Ref {
public:
    // Both lists grow together, so fractions[i] and frames[i] belong to the same report. The
    // counter is dereferenced unchecked and has to be set before a report can arrive.
    void onProgress(float fraction) {
        fractions.push_back(fraction);
        frames.push_back(*frameCounter);
    }
    std::vector<float> fractions;
    std::vector<int> frames;
    // Points at the fixture's frame count and is not owned; the fixture sets it in SetUp.
    int* frameCounter = nullptr;
};

// A description with one armature, one animation and one image part named `name`.
std::string writeNamedArmature(ArmatureEncoding encoding, const std::string& name, int bones = 1,
                               std::vector<std::string> sheets = {}) {
    // Each object made here starts with the one reference that new gives, and this function gives
    // that reference back itself. The armature, its animation and its image part share one name,
    // so a test can look up all three from it, and the number of bones tells apart two files that
    // register the same name.
    auto* armature = new ArmatureData();
    armature->name = name;
    for (int i = 0; i < bones; ++i) {
        auto* bone = new BoneData();
        bone->name = "bone" + std::to_string(i);
        armature->addBoneData(bone);
        bone->release();
    }
    auto* animation = new AnimationData();
    animation->name = name;
    auto* texture = new TextureData();
    texture->name = name + ".png";
    ArmatureFileContent content;
    content.armatures = {armature};
    content.animations = {animation};
    content.textures = {texture};
    content.sheets = std::move(sheets);
    // The text is made before the releases below, so the three objects are alive while they are
    // written, whether or not the content holds references of its own.
    std::string file = writeArmatureFile(encoding, content);
    armature->release();
    animation->release();
    texture->release();
    return file;
}

// Gives each test a temporary folder for its files, a target that records progress, and a frame
// count driven by the scheduler. Background results reach the target while the main thread is
// pumped, so a test requests, pumps until enough reports have come, and then checks the manager.
// The low priority of the counting callback makes it run first, so a report is stamped with the
// number of the frame it arrives in.
class ArmatureDataManagerTest : public ArmatureReaderTest {
protected:
    void SetUp() override {
        ArmatureReaderTest::SetUp();
        target->frameCounter = &frame;
        // Counts the scheduler's frames, before any other callback of the frame.
        Director::getInstance()->getScheduler()->schedulePerFrame([this](float) { ++frame; }, &frame, -1000, false);
    }
    void TearDown() override {
        // The address of the count is the key it was scheduled under. The callback captures the
        // fixture, so it has to be gone before the fixture is.
        Director::getInstance()->getScheduler()->unscheduleUpdate(&frame);
        ArmatureReaderTest::TearDown();
        // Gives back the fixture's own reference, the one that came from new.
        target->release();
    }
    std::string file(ArmatureEncoding encoding, const std::string& name, int bones = 1,
                     std::vector<std::string> sheets = {}) {
        // The path is made of name and encoding, so a second call with the same pair writes over
        // the first file. The write is checked with EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        std::string path = dir.file(name + "." + armatureEncodingName(encoding));
        EXPECT_TRUE(writeFile(path, writeNamedArmature(encoding, name, bones, std::move(sheets))));
        return path;
    }
    // One game frame.
    void step() { Director::getInstance()->getScheduler()->update(1.0f / 60.0f); }
    // Counts all reports recorded so far, not just new ones. A test that has already received some
    // must clear the list first or add their number to `count`, otherwise the wait ends at once.
    bool pumpUntilReports(size_t count) {
        return pumpMainThreadUntil([&] { return target->fractions.size() >= count; });
    }
    void requestAsync(const std::string& path) {
        manager->addArmatureFileInfoAsync(path, target, STAGE_SCHEDULE_SELECTOR(ProgressTarget::onProgress));
    }

    TempDir dir;
    // Begins with one reference. A pending request holds another one, which the tests use to see
    // that finished or abandoned requests let go of their target.
    ProgressTarget* target = new ProgressTarget();
    int frame = 0;
};

TEST_F(ArmatureDataManagerTest, SynchronousLoadsByExtension) {
    struct Case {
        // The extension alone decides here, and its case matters: ".JSON" and a name without
        // extension register nothing, although their content is valid.
        ArmatureEncoding encoding;
        const char* extension;
        bool reads;
    } cases[] = {{ArmatureEncoding::Xml, ".xml", true},        {ArmatureEncoding::Json, ".json", true},
                 {ArmatureEncoding::Json, ".ExportJson", true}, {ArmatureEncoding::Csb, ".csb", true},
                 {ArmatureEncoding::Json, ".JSON", false},      {ArmatureEncoding::Xml, "", false}};
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own name, hero0, hero1 and so on, so that it cannot pass on what an
        // earlier case registered.
        std::string name = "hero" + std::to_string(n++);
        SCOPED_TRACE(name + c.extension);
        std::string path = dir.file(name + c.extension);
        ASSERT_TRUE(writeFile(path, writeNamedArmature(c.encoding, name)));
        manager->addArmatureFileInfo(path);
        EXPECT_EQ(manager->getArmatureData(name) != nullptr, c.reads);
        EXPECT_EQ(manager->getAnimationData(name) != nullptr, c.reads);
        EXPECT_EQ(manager->getTextureData(name + ".png") != nullptr, c.reads);
        // Asking for the record of a file that was not read gives an empty record.
        EXPECT_EQ(manager->getRelativeData(path).armatures.size(), c.reads ? 1u : 0u);
    }
}

// A file that cannot be read is said so once, in each encoding and either way of loading;
// an empty file is one that does not parse.
TEST_F(ArmatureDataManagerTest, AFileThatCannotBeReadIsLoggedOnce) {
    ASSERT_TRUE(writeFile(dir.file("empty.json"), ""));
    const std::string empty = dir.file("empty.json");
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {dir.file("missing.json"), "editor: armature file \"" + dir.file("missing.json") + "\" cannot be read\n"},
        {dir.file("missing.ExportJson"),
         "editor: armature file \"" + dir.file("missing.ExportJson") + "\" cannot be read\n"},
        {dir.file("missing.xml"), "editor: armature file \"" + dir.file("missing.xml") + "\" cannot be read\n"},
        {dir.file("missing.csb"), "editor: armature file \"" + dir.file("missing.csb") + "\" cannot be read\n"},
        {empty, "editor: armature JSON \"" + empty + "\" does not parse or is not an object\n"},
    };
    for (bool async : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path + (async ? " in the background" : ""));
            // Forgets the path, so that the background pass loads it afresh whatever record the
            // synchronous pass left behind.
            manager->removeArmatureFileInfo(c.path);
            // Emptied so that the wait for one report below means a report of this case.
            target->fractions.clear();
            LogCapture log;
            if (async) {
                requestAsync(c.path);
                // A load that fails still reports, which is what ends this wait.
                ASSERT_TRUE(pumpUntilReports(1));
            } else {
                manager->addArmatureFileInfo(c.path);
            }
            // Compares the whole list of lines, so a second message about the same file fails the
            // test as surely as a missing one.
            EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
        }
    }
}

TEST_F(ArmatureDataManagerTest, LoadUnloadAndLoadAgain) {
    std::string path = file(ArmatureEncoding::Json, "hero");
    manager->addArmatureFileInfo(path);
    ASSERT_NE(manager->getArmatureData("hero"), nullptr);
    // Loaded already: a second load reads nothing, even from a changed file.
    ASSERT_TRUE(writeFile(path, writeNamedArmature(ArmatureEncoding::Json, "hero", 3)));
    manager->addArmatureFileInfo(path);
    // One bone, not the three now in the file: the record of the path is what stops the second
    // read.
    EXPECT_EQ(manager->getArmatureData("hero")->bones.size(), 1);

    // Another file registers the same names; unloading the first removes them all.
    std::string other = dir.file("other.json");
    ASSERT_TRUE(writeFile(other, writeNamedArmature(ArmatureEncoding::Json, "hero", 2)));
    manager->addArmatureFileInfo(other);
    EXPECT_EQ(manager->getArmatureData("hero")->bones.size(), 2);
    // Removal goes by the names recorded for the file. The objects now registered came from the
    // other file, but they carry those names and are removed with them.
    manager->removeArmatureFileInfo(path);
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    EXPECT_EQ(manager->getAnimationData("hero"), nullptr);
    EXPECT_EQ(manager->getTextureData("hero.png"), nullptr);
    EXPECT_TRUE(manager->getRelativeData(path).armatures.empty());

    // The record is gone, so the file is read again and its changed content, with three bones,
    // shows up at last.
    manager->addArmatureFileInfo(path);
    ASSERT_NE(manager->getArmatureData("hero"), nullptr);
    EXPECT_EQ(manager->getArmatureData("hero")->bones.size(), 3);
}

TEST_F(ArmatureDataManagerTest, RemoveConfigFileForgetsTheLastEqualEntry) {
    DataReaderHelper::_configFileList = {"a", "b", "a", "c"};
    // Of the two equal entries, at 0 and 2, the one at 2 goes. An entry that is not in the list,
    // such as "z" below, changes nothing.
    DataReaderHelper::removeConfigFile("a");
    EXPECT_EQ(DataReaderHelper::_configFileList, (std::vector<std::string>{"a", "b", "c"}));
    DataReaderHelper::removeConfigFile("z");
    EXPECT_EQ(DataReaderHelper::_configFileList.size(), 3u);
}

TEST_F(ArmatureDataManagerTest, SheetsAreRecordedUnderTheFileAndNamesWithoutExtensionUsedWhole) {
    // Sheet names are taken relative to the folder of the armature file. "art/sheet.plist" keeps
    // its subfolder, and "plain", which has no extension, gets ".plist" added.
    std::string path = file(ArmatureEncoding::Json, "hero", 1, {"art/sheet.plist", "plain"});
    manager->addArmatureFileInfo(path);
    EXPECT_EQ(manager->getRelativeData(path).sheetFiles,
              (std::vector<std::string>{dir.path() + "/art/sheet.plist", dir.path() + "/plain.plist"}));
    // A sheet given by the caller is recorded under no file.
    std::string second = file(ArmatureEncoding::Csb, "second", 1, {"ignored.plist"});
    // The caller's sheet takes the place of those the file lists, so "ignored.plist" appears in no
    // record checked here.
    manager->addArmatureFileInfo("img.png", "img.plist", second);
    EXPECT_TRUE(manager->getRelativeData(second).sheetFiles.empty());
    EXPECT_EQ(manager->getRelativeData("").sheetFiles, std::vector<std::string>{"img.plist"});
    EXPECT_FALSE(manager->isAutoLoadSpriteFile());
}

// Three requests in one frame report 1/3, 2/3 and 1 on three frames; the counters then
// return to 0 and a repeated request answers at once.
TEST_F(ArmatureDataManagerTest, BackgroundRequestsReportOncePerFrame) {
    std::vector<std::string> paths = {file(ArmatureEncoding::Xml, "a"), file(ArmatureEncoding::Json, "b"),
                                      file(ArmatureEncoding::Csb, "c")};
    // Taken before the requests, since each of the three adds a reference to the target until it
    // is delivered.
    unsigned int references = target->getReferenceCount();
    for (const std::string& p : paths) requestAsync(p);
    DataReaderHelper* reader = DataReaderHelper::getInstance();
    EXPECT_EQ(reader->getPendingCount(), 3u);
    EXPECT_EQ(target->getReferenceCount(), references + 3);
    // Already requested: answered at once with the share done so far.
    requestAsync(paths[0]);
    // Nothing has been pumped yet, so this report was made inside the request call itself. None of
    // the three loads is delivered at that point, which gives 0 / 3 = 0.
    ASSERT_EQ(target->fractions.size(), 1u);
    EXPECT_FLOAT_EQ(target->fractions[0], 0.0f);
    target->fractions.clear();
    target->frames.clear();

    ASSERT_TRUE(pumpUntilReports(3));
    // The comparison of vectors is exact, so the reports must be the very floats that 1/3, 2/3 and
    // 3/3 give, in that order.
    EXPECT_EQ(target->fractions, (std::vector<float>{1.0f / 3, 2.0f / 3, 1.0f}));
    // Strictly rising frame numbers show that results are handed out one to a frame, even when
    // several files are ready together.
    EXPECT_LT(target->frames[0], target->frames[1]);
    EXPECT_LT(target->frames[1], target->frames[2]);
    // The total returns to 0 along with the pending count, so the next batch starts its fractions
    // afresh instead of counting these three again.
    EXPECT_EQ(reader->getPendingCount(), 0u);
    EXPECT_EQ(reader->getTotalCount(), 0u);
    EXPECT_EQ(target->getReferenceCount(), references);
    for (const char* name : {"a", "b", "c"}) EXPECT_NE(manager->getArmatureData(name), nullptr) << name;

    // Nothing pending: the callback is gone, and a repeated request answers 1.
    for (int i = 0; i < 3; ++i) step();
    EXPECT_EQ(target->fractions.size(), 3u);
    // The file is loaded and both counters are 0, so there is no share to divide and the answer is
    // 1.
    requestAsync(paths[1]);
    EXPECT_FLOAT_EQ(target->fractions.back(), 1.0f);
}

TEST_F(ArmatureDataManagerTest, BackgroundRequestWithoutSelectorOrReadableFile) {
    unsigned int references = target->getReferenceCount();
    // Has a target but no selector: the file is loaded without a report, so two of the three
    // requests report. The reference to the target must come back all the same.
    manager->addArmatureFileInfoAsync(file(ArmatureEncoding::Json, "quiet"), target, nullptr);
    requestAsync(dir.file("missing.json"));
    requestAsync(dir.file("notes.txt"));
    ASSERT_TRUE(pumpUntilReports(2));
    // Waiting for the two reports does not cover the silent load, so the pending count is awaited
    // as well.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return DataReaderHelper::getInstance()->getPendingCount() == 0; }));
    EXPECT_EQ(target->fractions.back(), 1.0f);
    EXPECT_EQ(target->getReferenceCount(), references);
    EXPECT_NE(manager->getArmatureData("quiet"), nullptr);
}

TEST_F(ArmatureDataManagerTest, BackgroundSheetsAreAddedOnDeliveryAndRemovedWithTheFile) {
    std::string path = file(ArmatureEncoding::Csb, "hero", 1, {"sheet.plist"});
    requestAsync(path);
    // Nothing is recorded until the main thread takes the result.
    EXPECT_TRUE(manager->getRelativeData(path).sheetFiles.empty());
    ASSERT_TRUE(pumpUntilReports(1));
    // A sheet name is joined to the folder of the file in a background load too.
    EXPECT_EQ(manager->getRelativeData(path).sheetFiles, std::vector<std::string>{dir.path() + "/sheet.plist"});
    manager->removeArmatureFileInfo(path);
    EXPECT_TRUE(manager->getRelativeData(path).sheetFiles.empty());
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
}

// Leaving while loads are pending: the reader goes with its worker, its callback and its
// jobs, the targets are released, and a later request starts a new worker.
TEST_F(ArmatureDataManagerTest, DestroyedWhileRequestsArePending) {
    unsigned int references = target->getReferenceCount();
    // Forty bones make the files longer to read. Since results are handed out one to a frame, the
    // single step below leaves most of the six requests undelivered.
    for (int i = 0; i < 6; ++i) requestAsync(file(ArmatureEncoding::Json, "f" + std::to_string(i), 40));
    step();
    ArmatureDataManager::destroyInstance();
    // Checked without another frame in between: destroying the manager must itself give back the
    // references of the undelivered jobs.
    EXPECT_EQ(target->getReferenceCount(), references);
    // The one step may or may not have brought a report, so the number is read rather than
    // assumed. Further frames must not add to it.
    size_t reports = target->fractions.size();
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(target->fractions.size(), reports);

    // The fixture's pointer refers to the destroyed manager, and requestAsync goes through it, so
    // it has to be fetched anew first.
    manager = ArmatureDataManager::getInstance();
    requestAsync(file(ArmatureEncoding::Xml, "again"));
    ASSERT_TRUE(pumpUntilReports(reports + 1));
    EXPECT_NE(manager->getArmatureData("again"), nullptr);
    // The reader can also be dropped by itself; with nothing pending, the reference count of the
    // target must stay where it was.
    DataReaderHelper::purge();
    EXPECT_EQ(target->getReferenceCount(), references);
}

// The worker registers while the main thread looks names up and registers others (run
// under ThreadSanitizer too).
TEST_F(ArmatureDataManagerTest, MainThreadWorksWhileTheWorkerRegisters) {
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) paths.push_back(file(ArmatureEncoding::Json, "w" + std::to_string(i), 30));
    for (const std::string& p : paths) requestAsync(p);
    int own = 0;
    // The condition does the main thread's share of the work each time it is tested, so lookups
    // and registrations fall between the worker's own.
    ASSERT_TRUE(pumpMainThreadUntil([&] {
        // The results are ignored, as a name may not be registered yet. What counts is that the
        // lookups run while the worker writes.
        for (int i = 0; i < 8; ++i) manager->getArmatureData("w" + std::to_string(i));
        auto* mine = new ArmatureData();
        // Four names are used in turn. The first round registers "main0" and the fifth, with own
        // at 4, replaces it, so replacement is exercised as well as first registration.
        mine->name = "main" + std::to_string(own % 4);
        manager->addArmatureData(mine->name, mine, "main");
        // The manager holds its own reference, so the local one is given back.
        mine->release();
        ++own;
        return target->fractions.size() == paths.size();
    }));
    for (int i = 0; i < 8; ++i) EXPECT_NE(manager->getArmatureData("w" + std::to_string(i)), nullptr);
    EXPECT_NE(manager->getArmatureData("main0"), nullptr);
    // "main" was never a file, just the name these objects were recorded under; removing it takes
    // them all away.
    manager->removeArmatureFileInfo("main");
    EXPECT_EQ(manager->getArmatureData("main0"), nullptr);
}

// The same names registered by two background files: the later replaces the earlier, and
// the replaced object is released on the main thread.
TEST_F(ArmatureDataManagerTest, BackgroundReplacementOfAHeldObject) {
    manager->addArmatureFileInfo(file(ArmatureEncoding::Json, "held"));
    ArmatureData* held = manager->getArmatureData("held");
    ASSERT_NE(held, nullptr);
    // The extra reference keeps the old object alive after it is replaced. Its count can then
    // still be read, and the new object cannot turn up at the same address and make the comparison
    // below misleading.
    held->retain();
    std::string second = dir.file("held2.json");
    ASSERT_TRUE(writeFile(second, writeNamedArmature(ArmatureEncoding::Json, "held", 4)));
    requestAsync(second);
    ASSERT_TRUE(pumpUntilReports(1));
    EXPECT_NE(manager->getArmatureData("held"), held);
    EXPECT_EQ(manager->getArmatureData("held")->bones.size(), 4);
    // The one reference left is the test's own, so the manager has given up its reference by the
    // time the report arrives.
    EXPECT_EQ(held->getReferenceCount(), 1u);
    held->release();
}

// The loader thread re-expresses an XML child's keyframes against its parent's, as a
// synchronous load does.
TEST_F(ArmatureDataManagerTest, BackgroundXmlUsesTheArmaturesBones) {
    // In the movement the track of "arm" stands before that of its parent "root", so the parent's
    // keyframes come later in the text than the child's that depend on them.
    std::string path = dir.file("chain.xml");
    ASSERT_TRUE(writeFile(path,
                          "<s version=\"2.0\"><armatures><armature name=\"chain\"><b name=\"root\"/>"
                          "<b name=\"arm\" parent=\"root\"/></armature></armatures><animations><animation "
                          "name=\"chain\"><mov name=\"m\"><b name=\"arm\"><f dr=\"1\"/></b><b name=\"root\">"
                          "<f dr=\"1\" stage_x=\"100\"/></b></mov></animation></animations></s>"));
    requestAsync(path);
    ASSERT_TRUE(pumpUntilReports(1));
    AnimationData* animation = manager->getAnimationData("chain");
    ASSERT_NE(animation, nullptr);
    // The child's keyframe gives no position and counts as 0, and the parent's is at 100, so
    // relative to the parent it becomes 0 - 100 = -100.
    EXPECT_NEAR(animation->getMovement("m")->getMovementBoneData("arm")->getFrameData(0)->x, -100.0f, 1e-3);
}

}  // namespace
}  // namespace stage::test

/*
 * Checks the texture cache with real image files written to a temporary folder: loads on the
 * calling thread and in the background, the PKM fallback, failures, removal and the text report.
 * The fixture hands the cache its scheduler through the renderer services, so a background load
 * has two halves: a loader queues the decoded answer, and a later scheduler update delivers it.
 * Tests drive that second half by running frames themselves, so they choose when callbacks may
 * run. Textures come back as borrowed pointers, which stay valid while the cache or an extra
 * retain holds them.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Scheduler.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/Image.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "support/TempDir.h"
#include "support/gl/GLTest.h"

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace stage {

// How many decoded answers wait for the main thread's next frames.
struct TextureCacheProbe {
    static size_t waitingAnswers(TextureCache& cache) {
        // The loader fills this queue from another thread, so even reading its size needs the
        // lock.
        std::lock_guard<std::mutex> lock(cache._responseMutex);
        return cache._responseQueue.size();
    }
};

namespace {

// The loader's work: a limit a loaded machine keeps.
constexpr auto kLoaderPatience = std::chrono::seconds(60);

// Writes a w x h opaque PNG.
void writePNG(const std::string& path, int w, int h) {
    // Four bytes per pixel: a 4 x 2 image takes 32.
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4), 200);
    auto* image = new Image();
    // A failed ASSERT returns from this helper alone; the calling test goes on and fails at its
    // own checks.
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8));
    ASSERT_TRUE(image->saveToFile(path, false));
    image->release();
}

// A 4 x 4 ETC1 file: header, then one block.
void writePKM(const std::string& path) {
    // A braced list keeps the zero bytes, where a string literal would be cut at the first one.
    // Sizes are two bytes each, high byte first, so 0, 4 reads as 4.
    std::string bytes = {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 4, 0, 4, 0, 4, 0, 4};
    // One block covers 16 pixels at 4 bits each, which makes 8 bytes.
    bytes += std::string(8, '\x11');
    ASSERT_TRUE(test::writeFile(path, bytes));
}

class TextureCacheTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        s_scheduler = &scheduler;
        RendererServices services;
        // The lambda captures nothing and reads the static pointer at each call, so it follows
        // whichever fixture is current; gtest builds a new one for each test.
        services.scheduler = [] { return s_scheduler; };
        setRendererServices(services);
    }
    void TearDown() override {
        // The loader has to be finished before the textures and the services it may depend on are
        // taken away.
        cache.waitForQuit();
        cache.removeAllTextures();
        setRendererServices(RendererServices());
        s_scheduler = nullptr;
        // The file utilities are a shared instance, so paths remembered from this test's folder
        // would otherwise outlive it.
        FileUtils::getInstance()->purgeCachedEntries();
    }

    // One frame: the scheduler's update, then a short pause so the loader can work.
    void frame() {
        scheduler.update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Waits, without running frames, until the loader has answered `count` requests.
    bool loaderAnswered(size_t count) {
        // The steady clock does not jump when the system time is changed, so the limit holds.
        const auto end = std::chrono::steady_clock::now() + kLoaderPatience;
        // No frame runs here, so nothing takes answers out and the count can only grow towards the
        // target.
        while (TextureCacheProbe::waitingAnswers(cache) < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static inline Scheduler* s_scheduler = nullptr;
    test::TempDir dir;
    // Declared before the cache, so it is destroyed after it: members go in reverse order, and the
    // cache reaches this scheduler through the services.
    Scheduler scheduler;
    TextureCache cache;
};

TEST_F(TextureCacheTest, SynchronousLoadsAreCachedByFullPath) {
    writePNG(dir.file("a.png"), 4, 2);
    Texture2D* texture = cache.addImage(dir.file("a.png"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    // One reference, the cache's own: addImage hands out the pointer without retaining it for the
    // caller.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_EQ(cache.addImage(dir.file("a.png")), texture);
    EXPECT_EQ(cache.getTextureForKey(dir.file("a.png")), texture);
    EXPECT_EQ(cache.getDescription(), "<TextureCache | Number of textures = 1>");

    // Three ways to fail, each answered with null: no path, no such file, and a file whose content
    // is no image.
    EXPECT_EQ(cache.addImage(""), nullptr);
    EXPECT_EQ(cache.addImage(dir.file("missing.bmp")), nullptr);
    test::writeFile(dir.file("garbage.png"), "not an image");
    EXPECT_EQ(cache.addImage(dir.file("garbage.png")), nullptr);

    cache.removeTextureForKey(dir.file("a.png"));
    EXPECT_EQ(cache.getTextureForKey(dir.file("a.png")), nullptr);
}

TEST_F(TextureCacheTest, MissingPNGFallsBackToPKM) {
    writePKM(dir.file("etc.pkm"));
    Texture2D* texture = cache.addImage(dir.file("etc.png"));
    ASSERT_NE(texture, nullptr);
    // The texture is stored under the path of the file really read, yet asking for the .png name
    // again, by load or by key, finds the same object.
    EXPECT_EQ(cache.getTextureForKey(dir.file("etc.pkm")), texture);
    EXPECT_EQ(cache.addImage(dir.file("etc.png")), texture);
    EXPECT_EQ(cache.getTextureForKey(dir.file("etc.png")), texture);
    EXPECT_EQ(TextureCache::changeExtendToPKM("a/b.jpg"), "a/b.pkm");
    // The extension match is case-sensitive, and a name without a known extension gives an empty
    // string.
    EXPECT_EQ(TextureCache::changeExtendToPKM("a/b.PNG"), "");
    EXPECT_EQ(TextureCache::changeExtendToPKM("noext"), "");
}

TEST_F(TextureCacheTest, ImageTooLargeForATextureGivesNull) {
    Texture2D* texture = nullptr;
    auto* image = new Image();
    // Wider than any texture the driver takes.
    std::vector<unsigned char> pixels(static_cast<size_t>(100000) * 4, 255);
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 100000, 1, 8));
    ASSERT_TRUE(image->saveToFile(dir.file("wide.png"), false));
    texture = cache.addImage(dir.file("wide.png"));
    EXPECT_EQ(texture, nullptr);
    // The same image handed over directly, without a file. Neither route may leave an entry
    // behind, which the count of 0 below confirms.
    EXPECT_EQ(cache.addImage(image, "wide"), nullptr);
    EXPECT_EQ(cache.getDescription(), "<TextureCache | Number of textures = 0>");
    image->release();
}

TEST_F(TextureCacheTest, RemoveUnusedKeepsTexturesHeldElsewhere) {
    writePNG(dir.file("kept.png"), 2, 2);
    writePNG(dir.file("dropped.png"), 2, 2);
    Texture2D* kept = cache.addImage(dir.file("kept.png"));
    ASSERT_NE(cache.addImage(dir.file("dropped.png")), nullptr);
    // Raises the count to 2, while the other texture stays at 1, held by the cache alone; that
    // difference decides which one is removed.
    kept->retain();
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.getTextureForKey(dir.file("kept.png")), kept);
    EXPECT_EQ(cache.getTextureForKey(dir.file("dropped.png")), nullptr);
    cache.removeTexture(kept);
    EXPECT_EQ(cache.getTextureForKey(dir.file("kept.png")), nullptr);
    // The cache has let go by now, so this gives up the last reference and the pointer must not be
    // used afterwards.
    kept->release();
}

TEST_F(TextureCacheTest, ReportListsTexturesAndTotal) {
    writePNG(dir.file("big.png"), 256, 256);
    ASSERT_NE(cache.addImage(dir.file("big.png")), nullptr);
    const std::string info = cache.getCachedTextureInfo();
    // The search stops after "id=" because the driver chooses that number. The sizes follow from
    // 256 x 256 x 4 = 262144 bytes, which is 256 KB or 0.25 MB.
    EXPECT_NE(info.find("\"" + dir.file("big.png") + "\" rc=1 id="), std::string::npos) << info;
    EXPECT_NE(info.find(" 256 x 256 @ 32 bpp => 256 KB\n"), std::string::npos) << info;
    EXPECT_NE(info.find("TextureCache dumpDebugInfo: 1 textures, for 256 KB (0.25 MB)\n"), std::string::npos) << info;
}

TEST_F(TextureCacheTest, AsyncLoadsAnswerOnePerFrameOnTheMainThread) {
    const int kImages = 5;
    // Each image has its own width, 1 to 5, so a mixed-up answer shows in getPixelsWide.
    for (int i = 0; i < kImages; ++i) writePNG(dir.file("img" + std::to_string(i) + ".png"), i + 1, 1);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::pair<int, Texture2D*>> answers;
    bool offMainThread = false;
    for (int i = 0; i < kImages; ++i) {
        // The index is copied because the callback runs after the loop variable is gone; the rest
        // is captured by reference and outlives the wait below.
        cache.addImageAsync(dir.file("img" + std::to_string(i) + ".png"), [&, i](Texture2D* texture) {
            offMainThread = offMainThread || std::this_thread::get_id() != mainThread;
            answers.emplace_back(i, texture);
        });
    }
    cache.addImageAsync(dir.file("missing.png"), [&](Texture2D* texture) { answers.emplace_back(-1, texture); });
    // Nothing is cached yet, so no callback may run inside addImageAsync itself.
    EXPECT_TRUE(answers.empty());

    const auto end = std::chrono::steady_clock::now() + kLoaderPatience;
    while (answers.size() < kImages + 1 && std::chrono::steady_clock::now() < end) {
        const size_t before = answers.size();
        frame();
        EXPECT_LE(answers.size(), before + 1) << "more than one texture in a frame";
    }
    ASSERT_EQ(answers.size(), size_t(kImages + 1));
    EXPECT_FALSE(offMainThread);
    for (int i = 0; i < kImages; ++i) {
        EXPECT_EQ(answers[static_cast<size_t>(i)].first, i);
        Texture2D* texture = answers[static_cast<size_t>(i)].second;
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelsWide(), i + 1);
        EXPECT_EQ(cache.getTextureForKey(dir.file("img" + std::to_string(i) + ".png")), texture);
    }
    // The failed load keeps its place in the queue: requested last, answered last, with null.
    EXPECT_EQ(answers.back().first, -1);
    EXPECT_EQ(answers.back().second, nullptr);

    // Cached textures answer at once.
    Texture2D* immediate = nullptr;
    cache.addImageAsync(dir.file("img0.png"), [&](Texture2D* texture) { immediate = texture; });
    EXPECT_EQ(immediate, answers[0].second);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(TextureCacheTest, RepeatedRequestIsDecodedOnceAndUnboundCallbacksStaySilent) {
    writePNG(dir.file("same.png"), 3, 3);
    writePNG(dir.file("quiet.png"), 2, 2);
    std::vector<Texture2D*> answers;
    cache.addImageAsync(dir.file("same.png"), [&](Texture2D* t) { answers.push_back(t); });
    // Requested again before any frame has run, so the first result is not in the cache yet and
    // this request has to be queued too.
    cache.addImageAsync(dir.file("same.png"), [&](Texture2D* t) { answers.push_back(t); });
    bool quietCalled = false;
    cache.addImageAsync(dir.file("quiet.png"), [&](Texture2D*) { quietCalled = true; });
    // The loader answers all three before any frame runs (an answer not yet decoded cannot
    // be unbound).
    ASSERT_TRUE(loaderAnswered(3));
    cache.unbindImageAsync(dir.file("quiet.png"));
    // Answers come one per frame, so ten frames are ample for the three waiting.
    for (int frames = 0; frames < 10; ++frames) frame();
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_NE(answers[0], nullptr);
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_FALSE(quietCalled);
    // Unbinding drops the callback, not the load: the texture still ends up in the cache.
    EXPECT_NE(cache.getTextureForKey(dir.file("quiet.png")), nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(TextureCacheQuitTest, WaitForQuitWithoutRequestsReturnsAtOnce) {
    TextureCache cache;
    cache.waitForQuit();
    // Getting here is the check; a wait on a loader that was never started would hang instead.
    SUCCEED();
}

}  // namespace
}  // namespace stage

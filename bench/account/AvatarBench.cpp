// The avatar screens' costs.
//
// BM_AlbumFirstScreen: opening the photo picker on an album folder of 500 photos (640 x 480
// JPEGs): the listing, the grid and the first draw of the screen, which makes the
// thumbnails of the tiles in view only. Target: 150 ms or less in Release.
// BM_AvatarUploadPath: a 1000 x 800 crop scaled to 184 x 184, encoded as JPEG at quality 10
// and as Base64, as the settings panel sends it. Target: 5 ms or less in Release.
#include "ComPlatfrom/common/Base64.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/Window.h"
#include "ComPlatfrom/kit/WindowServer.h"
#include "ComPlatfrom/view/Album.h"
#include "stage/platform/FileUtils.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>
#include <memory>
#include <string>

namespace {

using namespace stage::account;

std::shared_ptr<Bitmap> benchPhoto(int w, int h, int seed) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = static_cast<uint8_t>(x + seed);
            p[1] = static_cast<uint8_t>(y * 3 + seed);
            p[2] = static_cast<uint8_t>((x ^ y) + seed);
            p[3] = 255;
        }
    return Bitmap::fromRGBA(w, h, std::move(rgba));
}

// A scratch album folder of `count` photos, removed with the object.
struct ScratchAlbum {
    explicit ScratchAlbum(int count) {
        folder = std::filesystem::temp_directory_path() / ("stage-bench-album-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        for (int i = 0; i < count; ++i)
            benchPhoto(640, 480, i)->writeToFile((folder / ("p" + std::to_string(i) + ".jpg")).string(), 85);
    }
    ~ScratchAlbum() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

void BM_AlbumFirstScreen(benchmark::State& state) {
    MainLoop::main().reset();
    MainLoop::main().setVirtualTime(true);
    WindowServer::shared().reset();
    Environment::shared().setScreenSize(Size(667, 375));
    stage::FileUtils::getInstance()->addSearchPath(STAGE_BENCH_COMPLATFORM_DIR, true);
    ScratchAlbum album(500);
    Environment::shared().setAlbumPath(album.folder.string());
    for (auto _ : state) {
        std::shared_ptr<Album> picker = Album::create();
        auto window = Window::create(Rect(0, 0, 667, 375));
        window->addSubview(picker);
        MainLoop::main().advance(0);
        benchmark::DoNotOptimize(window->picture(2));
        state.PauseTiming();
        window.reset();
        picker.reset();
        state.ResumeTiming();
    }
    Environment::shared().reset();
    WindowServer::shared().reset();
    MainLoop::main().reset();
}
BENCHMARK(BM_AlbumFirstScreen)->Unit(benchmark::kMillisecond);

void BM_AvatarUploadPath(benchmark::State& state) {
    std::shared_ptr<Bitmap> crop = benchPhoto(1000, 800, 7);
    for (auto _ : state) {
        std::shared_ptr<Bitmap> square = CommonFunc::reSizeImage(crop, Size(184, 184));
        benchmark::DoNotOptimize(Base64::base64Encoding(square->encodeJPEG(10)));
    }
}
BENCHMARK(BM_AvatarUploadPath)->Unit(benchmark::kMillisecond);

}  // namespace

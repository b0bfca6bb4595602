#pragma once
// Helpers of the tests of the screens after a login: synthetic pictures, a full-screen
// window to put a stacked screen in, photo files in the album folder and recorders of
// what the screens report.
#include "AccountKitFixture.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/ImageView.h"
#include "ComPlatfrom/kit/Window.h"
#include "ComPlatfrom/view/Album.h"
#include "ComPlatfrom/view/FormScreenOpener.h"
#include "ComPlatfrom/view/ImageCropper.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stage::account::test {

// w x h pixels coloured by quadrant: top left red, top right green, bottom left blue,
// bottom right white.
inline std::shared_ptr<Bitmap> quadrantImage(int w, int h, double scale = 1) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
            const bool right = x >= w / 2, bottom = y >= h / 2;
            p[0] = (!bottom && !right) || (bottom && right) ? 255 : 0;
            p[1] = (!bottom && right) || (bottom && right) ? 255 : 0;
            p[2] = bottom ? 255 : 0;
            p[3] = 255;
        }
    return Bitmap::fromRGBA(w, h, std::move(rgba), scale);
}

// w x h pixels: red grows to the right, green downwards.
inline std::shared_ptr<Bitmap> gradientImage(int w, int h, double scale = 1) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = static_cast<uint8_t>(255 * x / (w - 1));
            p[1] = static_cast<uint8_t>(255 * y / (h - 1));
            p[2] = 128;
            p[3] = 255;
        }
    return Bitmap::fromRGBA(w, h, std::move(rgba), scale);
}

// side x side pixels of one colour.
inline std::shared_ptr<Bitmap> solidImage(int side, uint8_t r, uint8_t g, uint8_t b, double scale = 1) {
    std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    return Bitmap::fromRGBA(side, side, std::move(rgba), scale);
}

// The avatar in `view`: the image view that holds the avatar frame.
inline std::shared_ptr<View> avatarUnder(const std::shared_ptr<View>& view) {
    if (auto image = std::dynamic_pointer_cast<ImageView>(view); image && image->imageName() == "yjiconframe.png")
        return view->superview();
    for (const auto& sub : view->subviews())
        if (std::shared_ptr<View> found = avatarUnder(sub)) return found;
    return nullptr;
}

// The drawn screen's pixel at the centre of `view`.
inline Rgba drawnAtCentre(const Bitmap& screen, View& view) {
    const Rect b = view.bounds();
    const Point centre = view.convertPoint(Point(b.midX(), b.midY()), nullptr);
    return rgbaAt(screen, static_cast<int>(std::floor(centre.x)), static_cast<int>(std::floor(centre.y)));
}

// A window over the whole screen holding `view`.
inline std::shared_ptr<Window> showFullScreen(const std::shared_ptr<View>& view) {
    const Size screen = Environment::shared().screenSize();
    auto window = Window::create(Rect(0, 0, screen.width, screen.height));
    window->addSubview(view);
    window->makeKeyAndVisible();
    return window;
}

// Writes a JPEG of w x h pixels into the album folder, modified `age` seconds ago.
inline std::string addAlbumPhoto(const std::string& name, int w, int h, int age) {
    const std::string path = Environment::shared().albumPath() + name;
    quadrantImage(w, h)->writeToFile(path, 90);
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - age;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path;
}

struct RecordingCropperDelegate : ImageCropperDelegate {
    std::vector<std::shared_ptr<Bitmap>> finished;
    int cancelled = 0;
    void imageCropperDidFinished(View*, const std::shared_ptr<Bitmap>& image) override { finished.push_back(image); }
    void imageCropperDidCancel(View*) override { ++cancelled; }
};

struct RecordingAlbumDelegate : AlbumProtocol {
    std::vector<std::shared_ptr<Bitmap>> finished;
    int cancelled = 0;
    void imageAlbumDidFinished(View*, const std::shared_ptr<Bitmap>& image) override { finished.push_back(image); }
    void imageAlbumDidCancel(View*) override { ++cancelled; }
};

// Stands in for the form screens: records each opening and hands out a plain panel.
struct StubFormScreens {
    struct Opening {
        FormScreenKind kind;
        FormScreenReturns returns;
        std::shared_ptr<View> screen;
        std::shared_ptr<View> mainView;
    };
    std::vector<Opening> openings;
    StubFormScreens() {
        FormScreens::setOpener([this](FormScreenKind kind, FormScreenReturns returns) {
            const Size screen = Environment::shared().screenSize();
            auto view = View::create(Rect(0, 0, screen.width, screen.height));
            auto container = View::create(Rect(0, 0, 350, 200));
            view->addSubview(container);
            auto panel = View::create(Rect(0, 0, 350, 200));
            container->addSubview(panel);
            openings.push_back(Opening{kind, returns, view, panel});
            return OpenedFormScreen{view, panel, nullptr, nullptr};
        });
    }
    ~StubFormScreens() { FormScreens::setOpener(nullptr); }
    StubFormScreens(const StubFormScreens&) = delete;
    StubFormScreens& operator=(const StubFormScreens&) = delete;
};

}  // namespace stage::account::test

/*
 * Collects nodes by name and saves a rendered frame as a picture. A capture is merely queued when
 * asked for: captureScreen() gives the renderer a custom command, and once that runs,
 * onCaptureScreen() reads the pixels, turns them upright, writes the file and calls back. Requests
 * live in a std::list because its elements keep their address while others come and go, which the
 * queued pointer and the lambda's reference depend on. The list has no lock, so requests belong on
 * the rendering thread.
 */
#include "stage/scene/SceneUtils.h"

#include <GLES2/gl2.h>
#include <cfloat>
#include <list>
#include <memory>
#include <vector>

#include "stage/scene/Director.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/GLView.h"
#include "stage/platform/Image.h"
#include "stage/renderer/CustomCommand.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Node.h"

namespace stage {
namespace utils {

namespace {

// One command per request, kept until it has run: the renderer holds plain pointers
// until the end of the frame. Finished ones are freed by the next request.
struct CaptureRequest {
    CustomCommand command;
    bool done = false;
};

std::list<CaptureRequest>& requests() {
    static std::list<CaptureRequest> list;
    return list;
}

}  // namespace

std::vector<Node*> findChildren(const Node& node, const std::string& name) {
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        return false;  // go on searching
    });
    return found;
}

void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured,
                   const std::string& filename) {
    auto& list = requests();
    list.remove_if([](const CaptureRequest& request) { return request.done; });
    list.emplace_back();
    CaptureRequest& request = list.back();
    // The highest finite global order sorts this command behind those with a lower one, so their
    // output is already in the frame buffer.
    request.command.init(FLT_MAX);
    request.command.func = [&request, afterCaptured, filename] {
        // A second run of the same command must not save or call back again.
        if (request.done)
            return;
        onCaptureScreen(afterCaptured, filename);
        // Only now: a capture requested from the callback must not free this one.
        request.done = true;
    };
    Director::getInstance()->getRenderer()->addCommand(&request.command);
}

void onCaptureScreen(const std::function<void(bool, const std::string&)>& afterCaptured,
                     const std::string& filename) {
    GLView* view = Director::getInstance()->getOpenGLView();
    const Size frame = view ? view->getFrameSize() : Size();
    const int width = static_cast<int>(frame.width);
    const int height = static_cast<int>(frame.height);
    FileUtils* files = FileUtils::getInstance();
    const std::string outputFile =
        (files && files->isAbsolutePath(filename))
            ? filename
            : (files ? files->getWritablePath() : std::string()) + filename;
    bool succeeded = false;
    if (width > 0 && height > 0) {
        // Four bytes per RGBA pixel: 100 x 50 gives rows of 400 bytes and 20000 in total. Widening
        // before multiplying keeps large sizes out of int overflow.
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        std::vector<unsigned char> pixels(rowBytes * static_cast<size_t>(height));
        std::vector<unsigned char> flipped(pixels.size());
        // No padding between rows, whatever alignment was set before, so row n starts at n *
        // rowBytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // GL rows run bottom-up; the saved picture top-down.
        for (int row = 0; row < height; ++row)
            std::copy_n(pixels.data() + static_cast<size_t>(row) * rowBytes, rowBytes,
                        flipped.data() + static_cast<size_t>(height - 1 - row) * rowBytes);
        Image image;
        if (image.initWithRawData(flipped.data(), static_cast<ssize_t>(flipped.size()), width,
                                  height, 8))
            succeeded = image.saveToFile(outputFile, true);
    }
    // Reached on failure too, with the path that was tried.
    if (afterCaptured)
        afterCaptured(succeeded, outputFile);
}

}  // namespace utils
}  // namespace stage

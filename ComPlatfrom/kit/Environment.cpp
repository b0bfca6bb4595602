/*
 * Answers questions about the device from the value a setter stored, else from a live source: the
 * GL view, Info.plist or the writable folder. Looked-up values are not cached, so a later call can
 * see a resized view. Asking for the album path also creates its folder.
 */
#include "ComPlatfrom/kit/Environment.h"

#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/GLView.h"
#include "stage/platform/linux/STEAGLView.h"
#include "stage/platform/PlatformDirectorLink.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace stage::account {

Environment& Environment::shared() {
    static Environment environment;
    return environment;
}

Size Environment::screenSize() const {
    if (screenSize_) return *screenSize_;
    if (GLView* view = getPlatformDirectorLink().openGLView()) {
        if (STEAGLView* eagl = view->getEAGLView()) {
            const stage::Rect& frame = eagl->frame();
            // A frame without area, such as 0 x 375, counts as no view and gives the default
            // below.
            if (frame.size.width > 0 && frame.size.height > 0) return Size(frame.size.width, frame.size.height);
        }
    }
    return Size(667, 375);
}

std::string Environment::displayName() const {
    if (displayName_) return *displayName_;
    const ValueMap info = FileUtils::getInstance()->getValueMapFromFile("Info.plist");
    auto it = info.find("CFBundleDisplayName");
    return it == info.end() ? std::string() : it->second.asString();
}

std::string Environment::documentsPath() const {
    if (documentsPath_) return *documentsPath_;
    // Trailing slashes go, but a lone "/" stays: "/data//" becomes "/data".
    std::string path = FileUtils::getInstance()->getWritablePath();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string Environment::albumPath() const {
    std::string path = albumPath_ ? *albumPath_ : documentsPath() + "/Album/";
    if (!path.empty() && path.back() != '/') path += '/';
    // The album holds a one-tap account's card with its password: nobody else may read it.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        stage::log("VADedAdedivuz: cannot create the album folder (%s)", std::strerror(errno));
    else
        ::chmod(path.c_str(), 0700);
    // The path is returned even when the folder could not be made; that failure is only logged.
    return path;
}

// Assigning a fresh object empties the optionals and restores the member initialisers.
void Environment::reset() { *this = Environment(); }

}  // namespace stage::account

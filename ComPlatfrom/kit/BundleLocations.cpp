/*
 * Turns a picture name into a path by trying the bundle-relative name through the file utilities,
 * then the bare name in each fallback folder. The folder list and the names already logged are
 * process-wide statics. No result is kept here, so folders set later count from the next lookup.
 */
#include "ComPlatfrom/kit/BundleLocations.h"

#include "ComPlatfrom/kit/Bitmap.h"
#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/linux/FileUtilsLinux.h"

#include <utility>

namespace stage::account {

namespace {
// A relative search path is taken from the resource folder (the game's).
std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::string root = FileUtilsLinux::getResourceRoot();
    // Adds the slash only when absent: root "/game/res" and path "img/" give "/game/res/img/".
    if (!root.empty() && root.back() != '/') root += '/';
    return root + path;
}
}  // namespace

std::vector<std::string>& BundleLocations::folders() {
    static std::vector<std::string> list;
    return list;
}

std::set<std::string>& BundleLocations::reported() {
    static std::set<std::string> names;
    return names;
}

void BundleLocations::setFallbackFolders(std::vector<std::string> list) { folders() = std::move(list); }

const std::vector<std::string>& BundleLocations::fallbackFolders() { return folders(); }

void BundleLocations::forgetReported() { reported().clear(); }

std::string BundleLocations::pathFor(const std::string& name) {
    if (name.empty()) return "";
    FileUtils* files = FileUtils::getInstance();
    const std::string inBundle = std::string(Bitmap::kBundleFolder) + name;
    const std::string found = files->fullPathForFilename(inBundle);
    // A non-empty answer is not taken as proof that the file exists, so it is checked before the
    // fallbacks are skipped.
    if (!found.empty() && files->isFileExist(found)) return found;
    for (const std::string& folder : folders()) {
        if (folder.empty()) continue;
        const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
        if (files->isFileExist(path)) return path;
    }
    // insert() reports true only for a name not yet in the set, so the list of places is built
    // once per missing name until forgetReported().
    if (reported().insert(name).second) {
        std::string places;
        for (const std::string& path : files->getSearchPaths()) places += " " + absolute(path) + inBundle;
        for (const std::string& folder : folders()) places += " " + folder;
        log("VADedAdedivuz: platform picture %s is missing; looked in:%s", name.c_str(),
            places.empty() ? " (no search path)" : places.c_str());
    }
    return "";
}

}  // namespace stage::account

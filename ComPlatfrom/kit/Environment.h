#pragma once
// What the account screens ask of the device: screen size in points, status-bar
// orientation, system version, model, the game's display name and the two folders
// (Documents and the photo album). Linux defaults; setters for tests.
#include "ComPlatfrom/kit/KitTypes.h"

#include <optional>
#include <string>

namespace stage::account {

class Environment {
public:
    static Environment& shared();

    // The GL view's size in points unless set.
    Size screenSize() const;
    void setScreenSize(Size size) { screenSize_ = size; }
    // 1 portrait, 2 upside down, 3 landscape right, 4 landscape left.
    int statusBarOrientation() const { return orientation_; }
    void setStatusBarOrientation(int code) { orientation_ = code; }
    // Counts as 8 or later on Linux.
    double systemVersion() const { return systemVersion_; }
    void setSystemVersion(double version) { systemVersion_ = version; }
    const std::string& model() const { return model_; }
    void setModel(const std::string& model) { model_ = model; }
    // The game's "CFBundleDisplayName" unless set.
    std::string displayName() const;
    void setDisplayName(const std::string& name) { displayName_ = name; }
    // The writable folder unless set (no trailing slash).
    std::string documentsPath() const;
    void setDocumentsPath(const std::string& path) { documentsPath_ = path; }
    // "<writable>/Album/" unless set; made user-only (0700) when asked for.
    std::string albumPath() const;
    void setAlbumPath(const std::string& path) { albumPath_ = path; }
    // Back to the defaults.
    void reset();

private:
    std::optional<Size> screenSize_;
    int orientation_ = 4;
    double systemVersion_ = 8.0;
    std::string model_ = "PC";
    std::optional<std::string> displayName_;
    std::optional<std::string> documentsPath_;
    std::optional<std::string> albumPath_;
};

}  // namespace stage::account

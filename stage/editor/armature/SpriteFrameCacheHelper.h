#pragma once

#include <string>

namespace editor {

// Loads the sprite frames of the armature files' sprite sheets for the data manager.
class SpriteFrameCacheHelper {
public:
    static SpriteFrameCacheHelper* getInstance();
    // Destroys the instance; the next getInstance makes a new one.
    static void purge();

    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath);

private:
    SpriteFrameCacheHelper() = default;
};

}  // namespace editor

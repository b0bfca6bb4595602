#pragma once

#include <string>
#include <vector>

namespace editor {

// What one armature file brought: its sprite sheets and the names it registered, so the
// file can be unloaded again. A list may hold a name twice.
struct RelativeData {
    std::vector<std::string> sheetFiles;
    std::vector<std::string> armatures;
    std::vector<std::string> animations;
    std::vector<std::string> textures;
};

}  // namespace editor

#pragma once

#include <string>

namespace stage {
class Component;
}

namespace editor {

struct ComponentSerializeData;

// The whole text of a file. While a scene is read, each file is read once and its text
// kept for the other components that name it (scenes share small files among many objects).
std::string sceneFileText(const std::string& path);

// Keeps the texts read through sceneFileText while it lives (one scene read).
class SceneFileTextScope {
public:
    SceneFileTextScope();
    ~SceneFileTextScope();
    SceneFileTextScope(const SceneFileTextScope&) = delete;
    SceneFileTextScope& operator=(const SceneFileTextScope&) = delete;
};

// The values every scene component starts its read with (class, name, file data).
struct SceneComponentFields {
    std::string className;
    std::string name;
    bool hasPath = false;
    bool hasPlist = false;
    std::string path;   // resolved; empty when absent
    std::string plist;  // resolved; empty when absent
    int resourceType = -1;

    // Reads them from a JSON or packed description, the packed file data at child
    // `fileDataPosition`. False when the record, the class or the file data is missing.
    bool read(const ComponentSerializeData* data, int fileDataPosition);
    // The component takes the description's name, else the class name.
    void nameComponent(stage::Component* component) const;
};

}  // namespace editor

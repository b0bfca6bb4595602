#pragma once

#include <functional>
#include <string>

#include <rapidjson/document.h>

#include "stage/editor/data/CsbLoader.h"

namespace stage {
class Component;
class Node;
class Ref;
}  // namespace stage

namespace editor {

// What a scene component reads itself from; lives only while the scene is read.
struct ComponentSerializeData {
    const rapidjson::Value* jsonValue = nullptr;  // the component's JSON object
    stExpCsbNode* packedNode = nullptr;           // the first child of the packed component object
    CsbLoader* loader = nullptr;
    int packedCount = 0;                          // how many children follow from packedNode
};

// Turns an editor scene file (".json" or ".csb") into a tree of nodes with components and
// hands the scene's triggers to the trigger manager.
class SceneReader {
public:
    // 0: every object is a new node carrying all its components; otherwise an object with a
    // render component takes the render component's node as its own.
    using AttachComponentType = int;

    static SceneReader* getInstance();
    static void destroyInstance();
    // The live singleton when address is its address, else null: script values of the
    // reader are plain userdata that nothing clears when destroyInstance deletes it.
    static SceneReader* fromLiveAddress(const void* address);
    static const char* sceneReaderVersion() { return "1.0.0.0"; }
    virtual ~SceneReader() = default;

    // The scene's root, autoreleased, or null.
    stage::Node* createNodeWithSceneFile(const std::string& fileName, AttachComponentType attachComponent = 0);
    // Called after each component entry with the component (or null) and the packed record.
    void setTarget(const std::function<void(stage::Ref*, void*)>& listener) { _listener = listener; }
    // The first node of the last scene with the tag, depth first in child order.
    stage::Node* getNodeByTag(int tag);
    AttachComponentType getAttachComponentType() const { return _attachType; }
    // The component of an editor class, or null.
    stage::Component* createComponent(const std::string& editorClass);
    // The factory name of an editor class; empty for one that maps to nothing.
    static std::string getComponentClassName(const std::string& editorClass);

private:
    SceneReader() = default;

    stage::Node* createObject(const rapidjson::Value& object, stage::Node* parent, AttachComponentType attach,
                              int depth);
    stage::Node* createObject(CsbLoader* loader, stExpCsbNode* object, stage::Node* parent,
                              AttachComponentType attach, int depth);
    stage::Node* nodeByTag(stage::Node* parent, int tag);

    static SceneReader* s_sharedReader;
    std::function<void(stage::Ref*, void*)> _listener;
    stage::Node* _rootNode = nullptr;
    AttachComponentType _attachType = 0;
};

}  // namespace editor

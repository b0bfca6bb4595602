#pragma once

#include <string>

#include <rapidjson/document.h>

#include "stage/foundation/Component.h"
#include "stage/foundation/ObjectFactory.h"

namespace stage {
class Node;
}

namespace editor {

struct ComponentSerializeData;

// Shows a scene object: a sprite, tile map, particle system, armature or UI widget tree,
// put under the owner while the owner is in the running scene.
class ComRender : public stage::Component {
public:
    static ComRender* create();
    static ComRender* create(stage::Node* node, const char* comName);
    static stage::Ref* createInstance();
    static stage::ObjectFactory::TInfo __Type;
    ~ComRender() override;

    void onEnter() override;
    void onExit() override;
    // False (and nothing held) when the description names no node that can be made.
    bool serialize(void* r) override;
    virtual stage::Node* getNode() { return _render; }
    virtual void setNode(stage::Node* node);
    // Parses the whole file; false when it does not parse.
    bool readJson(const std::string& fileName, rapidjson::Document& doc);

protected:
    ComRender();
    ComRender(stage::Node* node, const char* comName);

private:
    stage::Node* readFile(const std::string& className, const std::string& path, const ComponentSerializeData* data);
    stage::Node* readArmature(const std::string& path, const ComponentSerializeData* data);

    stage::Node* _render = nullptr;
};

}  // namespace editor

/*
 * Builds a node tree from a scene file, choosing the JSON or the packed path by the file
 * extension, then passes the triggers on. For each object, in both forms, the components are
 * created and read first, then the node is chosen or made, its properties set, its components
 * attached, and last its child objects built under it. That order matters because a render
 * component may supply the node itself. The packed root is built by hand in
 * createNodeWithSceneFile, while the JSON root goes through createObject. The root is remembered
 * in _rootNode for the tag search.
 */
#include "stage/editor/scene/SceneReader.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "stage/audio/SimpleAudioEngine.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/editor/scene/ComAttribute.h"
#include "stage/editor/scene/ComAudio.h"
#include "stage/editor/scene/ComController.h"
#include "stage/editor/scene/ComRender.h"
#include "stage/editor/scene/SceneComponentFields.h"
#include "stage/editor/scene/SceneCsb.h"
#include "stage/editor/scene/TriggerMng.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/ObjectFactory.h"
#include "stage/foundation/Utils.h"
#include "stage/foundation/Vector.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/Node.h"

namespace editor {

namespace {

// Children of a packed scene root and of a packed game object, by position.
constexpr int kSceneRootObjects = 11;
constexpr int kSceneRootComponents = 15;
constexpr int kObjectClassName = 1;
constexpr int kObjectChildren = 12;
constexpr int kObjectComponents = 13;
constexpr int kComponentClassName = 1;
// Deeper object trees are refused: building them would only exhaust the stack.
constexpr int kSceneMaxDepth = 128;

// The components one object read successfully, its render component apart.
struct SceneObjectParts {
    stage::Vector<stage::Component*> components;
    ComRender* render = nullptr;

    // A second render component replaces the first, so at most one can supply the node; the other
    // components keep their order in the list.
    void take(stage::Component* component) {
        if (auto* render_ = dynamic_cast<ComRender*>(component)) {
            render = render_;
        } else {
            components.pushBack(component);
        }
    }
};

// The object's node under `parent` (a new root without one), its components attached.
stage::Node* placeSceneObject(stage::Node* parent, SceneReader::AttachComponentType attach, SceneObjectParts& parts) {
    stage::Node* node = nullptr;
    // Taking over the render node needs all three: a parent, a render component and a nonzero
    // attach mode. Otherwise a plain node is made, and under a parent the render component joins
    // the ordinary ones.
    if (parent != nullptr && parts.render != nullptr && attach != 0) {
        // The render node leaves its component (which is dropped) for the parent.
        node = parts.render->getNode();
        // The extra reference keeps the node alive between leaving the render component and being
        // held by the parent; it is given back once addChild has run.
        node->retain();
        parts.render->setNode(nullptr);
        parent->addChild(node);
        node->release();
    } else {
        node = stage::Node::create();
        if (parent != nullptr) {
            if (parts.render != nullptr) parts.components.pushBack(parts.render);
            parent->addChild(node);
        }
    }
    return node;
}

// Callers run this after setting the properties, so a component joins a node that already has its
// position, scale and tag.
void attachSceneComponents(stage::Node* node, const SceneObjectParts& parts) {
    for (stage::Component* component : parts.components) node->addComponent(component);
}

// Unlike the packed form, this writes each property even when the description lacks it: the
// fallbacks, such as scale 1, tag -1 and visible, replace what the node had. That includes a node
// taken over from a render component.
void setJsonSceneProperties(stage::Node* node, const rapidjson::Value& object) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    node->setPosition(dict->getFloatValue_json(object, "x"), dict->getFloatValue_json(object, "y"));
    node->setVisible(dict->getIntValue_json(object, "visible", 1) != 0);
    node->setTag(dict->getIntValue_json(object, "objecttag", -1));
    node->setLocalZOrder(dict->getIntValue_json(object, "zorder"));
    node->setScaleX(dict->getFloatValue_json(object, "scalex", 1.0f));
    node->setScaleY(dict->getFloatValue_json(object, "scaley", 1.0f));
    node->setRotation(dict->getFloatValue_json(object, "rotation"));
}

// A packed float property, or false for one that is no finite float.
bool packedSceneFloat(const char* text, bool cLibrary, float& out) {
    const double value = cLibrary ? std::atof(text) : stage::utils::atof(text);
    // The range is checked as a double before narrowing: 1e39 is finite there but exceeds FLT_MAX,
    // about 3.4e38, so it is refused and out stays unchanged.
    if (!std::isfinite(value) || std::fabs(value) > double(FLT_MAX)) return false;
    out = float(value);
    return true;
}

// A property that is absent, or not a single value, leaves the node's own default.
void setPackedSceneProperties(stage::Node* node, CsbLoader* loader, const SceneCsbRun& children) {
    for (int i = 0; i < children.count; ++i) {
        stExpCsbNode* child = children.at(i);
        const int type = child->GetType(loader);
        if (type == 3 || type == 4) continue;
        const std::string name = child->GetName(loader);
        const char* value = child->GetValue(loader);
        float number = 0;
        if (name == "x") {
            if (packedSceneFloat(value, false, number)) node->setPositionX(number);
        } else if (name == "y") {
            if (packedSceneFloat(value, false, number)) node->setPositionY(number);
        } else if (name == "visible") {
            node->setVisible(std::atoi(value) != 0);
        } else if (name == "objecttag") {
            node->setTag(std::atoi(value));
        } else if (name == "zorder") {
            node->setLocalZOrder(std::atoi(value));
        } else if (name == "scalex") {
            if (packedSceneFloat(value, false, number)) node->setScaleX(number);
        } else if (name == "scaley") {
            if (packedSceneFloat(value, true, number)) node->setScaleY(number);
        } else if (name == "rotation") {
            if (packedSceneFloat(value, false, number)) node->setRotation(number);
        }
    }
}

// Lists are read up to their first null entry, as in the JSON form.
int packedSceneListLength(CsbLoader* loader, const SceneCsbRun& list) {
    // Entries behind a null one are ignored: for four entries with a null at index 2 the length is
    // 2.
    for (int i = 0; i < list.count; ++i) {
        if (list.at(i)->GetType(loader) == 0) return i;
    }
    return list.count;
}

std::string upperExtension(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    // The dot stays in the result, so "map.csb" gives ".CSB". A name without a dot gives an empty
    // string, which createNodeWithSceneFile rejects.
    std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return extension;
}

}  // namespace

SceneReader* SceneReader::s_sharedReader = nullptr;

SceneReader* SceneReader::getInstance() {
    if (s_sharedReader == nullptr) {
        s_sharedReader = new SceneReader();
        // These names must match what getComponentClassName returns, as createComponent asks the
        // factory for classes by them. A class added there needs a registration here, unless it is
        // registered elsewhere.
        stage::ObjectFactory::TInfo("ComAttribute", &ComAttribute::createInstance);
        stage::ObjectFactory::TInfo("ComRender", &ComRender::createInstance);
        stage::ObjectFactory::TInfo("ComAudio", &ComAudio::createInstance);
        stage::ObjectFactory::TInfo("ComController", &ComController::createInstance);
    }
    return s_sharedReader;
}

SceneReader* SceneReader::fromLiveAddress(const void* address) {
    // The address is only compared, never read through, so it may be that of a reader already
    // deleted.
    return address != nullptr && address == s_sharedReader ? s_sharedReader : nullptr;
}

// Also ends the dictionary helper, the trigger manager with its kept triggers, and the audio
// engine, so this shuts down more than the reader. A later getInstance makes a new reader, without
// the listener or the root of the old one.
void SceneReader::destroyInstance() {
    DictionaryHelper::destroyInstance();
    TriggerMng::destroyInstance();
    sound::SimpleAudioEngine::end();
    delete s_sharedReader;
    s_sharedReader = nullptr;
}

std::string SceneReader::getComponentClassName(const std::string& editorClass) {
    if (editorClass == "STSprite" || editorClass == "STTMXTiledMap" || editorClass == "STParticleSystemQuad" ||
        editorClass == "STArmature" || editorClass == "GUIComponent") {
        return "ComRender";
    }
    if (editorClass == "STComAudio" || editorClass == "SBackgroundAudio") return "ComAudio";
    if (editorClass == "STComController") return "ComController";
    if (editorClass == "STComAttribute") return "ComAttribute";
    if (editorClass == "STScene") return "Scene";
    return "";
}

stage::Component* SceneReader::createComponent(const std::string& editorClass) {
    const std::string name = getComponentClassName(editorClass);
    if (name.empty()) return nullptr;
    return dynamic_cast<stage::Component*>(stage::ObjectFactory::getInstance()->createObject(name));
}

stage::Node* SceneReader::createNodeWithSceneFile(const std::string& fileName, AttachComponentType attachComponent) {
    const std::string extension = upperExtension(fileName);
    const bool json = extension == ".JSON";
    if (!json && extension != ".CSB") {
        stage::log("read file [%s] error!\n", fileName.c_str());
        return nullptr;
    }
    // Cleared before any reading, so after a failed load getNodeByTag returns null and does not
    // search the previous scene. A file refused for its extension has returned above and leaves
    // the previous root in place.
    _rootNode = nullptr;
    SceneFileTextScope texts;
    stage::FileUtils* files = stage::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fileName);
    if (json) {
        rapidjson::Document document;
        // The iterative flag makes rapidjson parse without recursion, so deeply nested text does
        // not use up the call stack.
        document.Parse<rapidjson::kParseIterativeFlag>(files->getStringFromFile(fullPath).c_str());
        if (document.HasParseError() || !document.IsObject()) return nullptr;
        _rootNode = createObject(document, nullptr, attachComponent, 0);
        // Runs even when createObject gave no root, which happens if the root's classname is not
        // STNode.
        TriggerMng::getInstance()->parse(document);
        return _rootNode;
    }

    ssize_t size = 0;
    // The buffer is released with free. Being declared outside the inner block, it outlives the
    // loader that reads it.
    std::unique_ptr<unsigned char, decltype(&std::free)> bytes(files->getFileData(fullPath, "rb", &size), &std::free);
    if (bytes == nullptr || size <= 0 || bytes.get()[0] == 0) return nullptr;
    {
        CsbLoader loader;
        if (!loader.ReadCsbBinBuff(reinterpret_cast<char*>(bytes.get()), size_t(size))) return nullptr;
        stExpCsbNode* root = loader.GetRootNode();
        if (root == nullptr || root->GetType(&loader) != 3) return nullptr;
        const SceneCsbRun children = sceneCsbChildren(&loader, root);
        if (children.count == 0) return nullptr;
        stage::Node* node = stage::Node::create();
        _rootNode = node;
        SceneObjectParts parts;
        const SceneCsbRun components =
            sceneCsbChildren(&loader, children.named(&loader, kSceneRootComponents, "components"));
        for (int i = 0, n = packedSceneListLength(&loader, components); i < n; ++i) {
            const SceneCsbRun fields = sceneCsbChildren(&loader, components.at(i));
            const char* editorClass = sceneCsbValue(&loader, fields.named(&loader, kComponentClassName, "classname"));
            stage::Component* component = nullptr;
            ComponentSerializeData data;
            // The component gets its first child plus the count, not its own node; SceneCsbRun::at
            // needs that count to bound each position.
            data.packedNode = fields.first;
            data.packedCount = fields.count;
            data.loader = &loader;
            if (editorClass != nullptr && *editorClass != '\0') component = createComponent(editorClass);
            if (component != nullptr) {
                // The root takes no render component.
                if (component->serialize(&data) && dynamic_cast<ComRender*>(component) == nullptr) {
                    parts.components.pushBack(component);
                } else {
                    component = nullptr;
                }
            }
            // The listener hears of each entry, with null for one that was unknown, failed or
            // dropped. The record is a local of this loop pass, so its address must not be kept
            // after the call.
            if (_listener) _listener(component, &data);
        }
        setPackedSceneProperties(node, &loader, children);
        attachSceneComponents(node, parts);
        const SceneCsbRun objects = sceneCsbChildren(&loader, children.at(kSceneRootObjects));
        for (int i = 0, n = packedSceneListLength(&loader, objects); i < n; ++i) createObject(&loader, objects.at(i), node, attachComponent, 1);
        TriggerMng::getInstance()->parse(&loader, children.first, children.count);
    }
    return _rootNode;
}

// Recurses from the root, which has no parent, down the gameobjects lists. An object of another
// class is skipped with its whole subtree, since its children are reached only through it.
stage::Node* SceneReader::createObject(const rapidjson::Value& object, stage::Node* parent,
                                       AttachComponentType attach, int depth) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const char* className = dict->getStringValue_json(object, "classname");
    if (className == nullptr || std::strcmp(className, "STNode") != 0) return nullptr;
    // Depth 128 is still built and 129 is not; the node above stays, without those children.
    if (depth > kSceneMaxDepth) {
        stage::log("editor: scene objects nest deeper than %d; the deeper ones are left out", kSceneMaxDepth);
        return nullptr;
    }
    SceneObjectParts parts;
    const rapidjson::Value& components = dict->getSubDictionary_json(object, "components");
    for (rapidjson::SizeType i = 0; components.IsArray() && i < components.Size(); ++i) {
        const rapidjson::Value& description = components[i];
        // A null entry ends the list, and the same holds for the child objects below;
        // packedSceneListLength keeps this rule for the packed form.
        if (description.IsNull()) break;
        const char* editorClass = dict->getStringValue_json(description, "classname");
        stage::Component* component = createComponent(editorClass != nullptr ? editorClass : "");
        if (component != nullptr) {
            ComponentSerializeData data;
            data.jsonValue = &description;
            if (component->serialize(&data)) {
                // The root takes no render component.
                if (parent != nullptr || dynamic_cast<ComRender*>(component) == nullptr) parts.take(component);
            }
        }
        if (_listener) _listener(component, nullptr);
    }
    stage::Node* node = placeSceneObject(parent, attach, parts);
    setJsonSceneProperties(node, object);
    attachSceneComponents(node, parts);
    const rapidjson::Value& children = dict->getSubDictionary_json(object, "gameobjects");
    for (rapidjson::SizeType i = 0; children.IsArray() && i < children.Size(); ++i) {
        if (children[i].IsNull()) break;
        createObject(children[i], node, attach, depth + 1);
    }
    return node;
}

// Takes the same steps as the JSON form, but finds the parts by position. The class name and the
// component list must also carry the expected child name, or they count as absent; the list of
// child objects is taken by position alone.
stage::Node* SceneReader::createObject(CsbLoader* loader, stExpCsbNode* object, stage::Node* parent,
                                       AttachComponentType attach, int depth) {
    const SceneCsbRun children = sceneCsbChildren(loader, object);
    const char* className = sceneCsbValue(loader, children.named(loader, kObjectClassName, "classname"));
    if (className == nullptr || std::strcmp(className, "STNode") != 0) return nullptr;
    if (depth > kSceneMaxDepth) {
        stage::log("editor: scene objects nest deeper than %d; the deeper ones are left out", kSceneMaxDepth);
        return nullptr;
    }
    SceneObjectParts parts;
    const SceneCsbRun components = sceneCsbChildren(loader, children.named(loader, kObjectComponents, "components"));
    for (int i = 0, n = packedSceneListLength(loader, components); i < n; ++i) {
        const SceneCsbRun fields = sceneCsbChildren(loader, components.at(i));
        const char* editorClass = sceneCsbValue(loader, fields.named(loader, kComponentClassName, "classname"));
        stage::Component* component = nullptr;
        ComponentSerializeData data;
        data.packedNode = fields.first;
        data.packedCount = fields.count;
        data.loader = loader;
        if (editorClass != nullptr && *editorClass != '\0') component = createComponent(editorClass);
        if (component != nullptr) {
            if (component->serialize(&data)) {
                parts.take(component);
            } else {
                component = nullptr;
            }
        }
        if (_listener) _listener(component, &data);
    }
    stage::Node* node = placeSceneObject(parent, attach, parts);
    setPackedSceneProperties(node, loader, children);
    attachSceneComponents(node, parts);
    const SceneCsbRun objects = sceneCsbChildren(loader, children.at(kObjectChildren));
    for (int i = 0, n = packedSceneListLength(loader, objects); i < n; ++i) createObject(loader, objects.at(i), node, attach, depth + 1);
    return node;
}

// The root is tested here because nodeByTag looks only at descendants. The tree is searched as it
// stands now, with tags changed since the load.
stage::Node* SceneReader::getNodeByTag(int tag) {
    if (_rootNode == nullptr) return nullptr;
    if (_rootNode->getTag() == tag) return _rootNode;
    return nodeByTag(_rootNode, tag);
}

// A child is tested before its own descendants, and these before its next sibling. If the first
// child has tag 1 and holds a node with tag 7, a search for 7 finds that node before a second
// child with tag 7.
stage::Node* SceneReader::nodeByTag(stage::Node* parent, int tag) {
    for (stage::Node* child : parent->getChildren()) {
        if (child->getTag() == tag) return child;
        if (stage::Node* found = nodeByTag(child, tag)) return found;
    }
    return nullptr;
}

}  // namespace editor

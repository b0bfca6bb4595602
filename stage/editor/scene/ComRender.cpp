/*
 * Builds the node that shows a scene object and keeps it for the owner. The serialize method makes
 * a sprite from a named sheet frame, or passes the class name and path to readFile, which chooses
 * the creator and leaves armatures to readArmature. Each result ends in setNode, which holds one
 * reference to it. The node joins the owner in onEnter and leaves it in onExit, and the held
 * reference keeps it alive in between.
 */
#include "stage/editor/scene/ComRender.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "stage/editor/armature/Armature.h"
#include "stage/editor/armature/ArmatureAnimation.h"
#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/editor/gui/GUIReader.h"
#include "stage/editor/scene/SceneComponentFields.h"
#include "stage/editor/scene/SceneCsb.h"
#include "stage/editor/scene/SceneReader.h"
#include "stage/foundation/Log.h"
#include "stage/particles/ParticleSystemQuad.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteFrameCache.h"
#include "stage/tilemaps/TMXTiledMap.h"
#include "stage/ui/Widget.h"

namespace editor {

namespace {

constexpr int kRenderFileDataPosition = 4;
// Used for packed descriptions only; JSON ones give the action by the key "selectedactionname".
constexpr int kRenderActionPosition = 6;

// The text from the last '.' (the whole text without one), in upper case.
std::string renderExtension(const std::string& path) {
    // For example "ui/Main.json" gives ".JSON" and "README" gives "README". A dot in a folder name
    // counts too: "a.b/file" gives ".B/FILE", which matches no known type.
    const size_t dot = path.find_last_of('.');
    std::string extension = dot == std::string::npos ? path : path.substr(dot);
    // The lambda takes unsigned char because std::toupper is undefined for negative char values
    // other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return extension;
}

// The armature's selected action, or empty.
std::string selectedRenderAction(const ComponentSerializeData* data) {
    if (data->jsonValue != nullptr) {
        const char* action = DictionaryHelper::getInstance()->getStringValue_json(*data->jsonValue, "selectedactionname");
        return action != nullptr ? action : "";
    }
    const char* action = sceneCsbValue(data->loader, SceneCsbRun{data->packedNode, data->packedCount}.at(kRenderActionPosition));
    return action != nullptr ? action : "";
}

// Passes the armature through, null included, so that a failed creation still reaches serialize as
// null. Without a selected action the armature is returned with nothing started.
Armature* playSelectedAction(Armature* armature, const ComponentSerializeData* data) {
    const std::string action = selectedRenderAction(data);
    if (armature != nullptr && !action.empty() && armature->getAnimation() != nullptr) {
        armature->getAnimation()->play(action, -1, -1);
    }
    return armature;
}

// The armature name of a packed armature file, or empty.
std::string packedArmatureName(const std::string& path) {
    ssize_t size = 0;
    // The buffer is released with std::free, not delete. It is declared before the loader that
    // reads it, so it is destroyed after the loader.
    std::unique_ptr<unsigned char, decltype(&std::free)> bytes(
        stage::FileUtils::getInstance()->getFileData(path, "rb", &size), &std::free);
    if (bytes == nullptr || size <= 0 || bytes.get()[0] == 0) return "";
    CsbLoader loader;
    if (!loader.ReadCsbBinBuff(reinterpret_cast<char*>(bytes.get()), size_t(size))) return "";
    stExpCsbNode* root = loader.GetRootNode();
    if (root == nullptr || root->GetType(&loader) != 3) return "";
    const SceneCsbRun children = sceneCsbChildren(&loader, root);
    for (int i = 0; i < children.count; ++i) {
        stExpCsbNode* child = children.at(i);
        if (std::string(child->GetName(&loader)) != "armature_data") continue;
        // Takes the first armature listed and looks for "name" among its fields; later armatures
        // in the file are not consulted.
        const SceneCsbRun fields = sceneCsbChildren(&loader, sceneCsbChildren(&loader, child).at(0));
        for (int f = 0; f < fields.count; ++f) {
            stExpCsbNode* field = fields.at(f);
            if (std::string(field->GetName(&loader)) == "name" && *field->GetValue(&loader) != '\0') {
                // The return type is std::string, so the text is copied before the loader and the
                // buffer go away.
                return field->GetValue(&loader);
            }
        }
    }
    return "";
}

// A sprite the scene names that could not be made: the sprite's own line says why, this
// one what became of the component.
stage::Node* sceneSprite(stage::Sprite* sprite, const std::string& name) {
    if (sprite == nullptr) {
        stage::log("editor: scene sprite \"%s\" cannot be loaded; the component is left out", name.c_str());
    }
    return sprite;
}

}  // namespace

stage::ObjectFactory::TInfo ComRender::__Type("ComRender", &ComRender::createInstance);

ComRender::ComRender() { _name = "STComRender"; }

// A null name falls back to the default one, and the node may be null as well. The component takes
// its own reference to the node, so the caller keeps its own.
ComRender::ComRender(stage::Node* node, const char* comName) {
    _name = comName != nullptr ? comName : "STComRender";
    setNode(node);
}

// Setting null gives up the held reference. In a destructor the virtual call runs this class's
// setNode, not an override from a derived class.
ComRender::~ComRender() { setNode(nullptr); }

ComRender* ComRender::create() {
    auto* component = new ComRender();
    component->init();
    component->autorelease();
    return component;
}

ComRender* ComRender::create(stage::Node* node, const char* comName) {
    auto* component = new ComRender(node, comName);
    component->init();
    component->autorelease();
    return component;
}

stage::Ref* ComRender::createInstance() { return create(); }

void ComRender::onEnter() {
    // A node that already has a parent is left where it is, so entering twice does not add it
    // twice.
    if (_owner != nullptr && _render != nullptr && _render->getParent() == nullptr) _owner->addChild(_render);
}

void ComRender::onExit() {
    // The owner drops its reference here, but _render still holds one, so the same node can be
    // added again on the next onEnter.
    if (_owner != nullptr && _render != nullptr) _owner->removeChild(_render, true);
}

// Only swaps the held reference; putting the node under the owner is left to onEnter.
void ComRender::setNode(stage::Node* node) {
    if (node == _render) return;
    // Retains the new node before releasing the old one: if the old node held the last reference
    // to the new one, the reverse order would destroy the node about to be stored.
    if (node != nullptr) node->retain();
    if (_render != nullptr) _render->release();
    _render = node;
}

bool ComRender::readJson(const std::string& fileName, rapidjson::Document& doc) {
    const std::string text = sceneFileText(fileName);
    // The iterative parser keeps deeply nested input from using up the call stack. Parse copies
    // strings into the document, so the local text may go out of scope. Empty text counts as a
    // parse error and gives false.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
    return !doc.HasParseError();
}

bool ComRender::serialize(void* r) {
    auto* data = static_cast<ComponentSerializeData*>(r);
    SceneComponentFields fields;
    if (!fields.read(data, kRenderFileDataPosition)) return false;
    if (!fields.hasPath && !fields.hasPlist) return false;
    // Type 0 is a file that readFile loads by its path; type 1 is a sprite frame from a plist
    // sheet.
    if (fields.resourceType != 0 && fields.resourceType != 1) return false;
    fields.nameComponent(this);
    stage::Node* node = nullptr;
    if (fields.resourceType == 1) {
        const size_t plist = fields.plist.find(".plist");
        if (fields.className != "STSprite" || plist == std::string::npos) return false;
        // The texture is expected beside the plist under the same name: in "ui/icons.plist" the
        // match is at 8, so the texture is "ui/icons.png".
        const std::string texture = fields.plist.substr(0, plist) + ".png";
        // The sheet must be in the cache first, because the next line looks the frame up by name;
        // here the path field holds a frame name, not a file.
        stage::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(fields.plist, texture);
        node = sceneSprite(stage::Sprite::createWithSpriteFrameName(fields.path), fields.path);
    } else {
        node = readFile(fields.className, fields.path, data);
    }
    // A creator that gives no node (a missing file) fails the read.
    if (node == nullptr) return false;
    setNode(node);
    return true;
}

// The class name and the file type must both fit; any other pair gives null, which makes serialize
// fail.
stage::Node* ComRender::readFile(const std::string& className, const std::string& path,
                                 const ComponentSerializeData* data) {
    if (className == "STSprite") {
        // This test is case-sensitive, so "a.PNG" is refused, whereas the widget and armature
        // branches compare upper-cased extensions and accept ".json" as well as ".JSON".
        if (path.find(".png") != std::string::npos || path.find(".pvr.scz") != std::string::npos) {
            return sceneSprite(stage::Sprite::create(path), path);
        }
        stage::log("editor: scene sprite \"%s\" is no .png or .pvr.scz file; the component is left out", path.c_str());
        return nullptr;
    }
    if (className == "STTMXTiledMap" && path.find(".tmx") != std::string::npos) {
        return stage::TMXTiledMap::create(path);
    }
    if (className == "STParticleSystemQuad" && path.find(".plist") != std::string::npos) {
        stage::ParticleSystemQuad* particles = stage::ParticleSystemQuad::create(path);
        if (particles != nullptr) particles->setPosition(0.0f, 0.0f);
        return particles;
    }
    if (className == "STArmature") return readArmature(path, data);
    if (className == "GUIComponent") {
        const std::string extension = renderExtension(path);
        if (extension == ".JSON" || extension == ".EXPORTJSON") {
            return GUIReader::getInstance()->widgetFromJsonFile(path.c_str());
        }
        if (extension == ".CSB") return GUIReader::getInstance()->widgetFromBinaryFile(path.c_str());
    }
    return nullptr;
}

// Armatures are created by name, not by path, so the file is first read just to learn the name,
// then registered, then used.
stage::Node* ComRender::readArmature(const std::string& path, const ComponentSerializeData* data) {
    const std::string extension = renderExtension(path);
    std::string name;
    if (extension == ".JSON" || extension == ".EXPORTJSON") {
        rapidjson::Document doc;
        if (!readJson(path, doc)) {
            // Checked only after a failure, to let the log tell a missing file from one that is
            // there but does not parse.
            const bool there = stage::FileUtils::getInstance()->isFileExist(path);
            stage::log("editor: scene armature \"%s\" %s; the component is left out", path.c_str(),
                       there ? "is not JSON" : "cannot be read");
            return nullptr;
        }
        DictionaryHelper* dict = DictionaryHelper::getInstance();
        // Index 0 takes the first entry of "armature_data", the same choice packedArmatureName
        // makes for packed files.
        const char* armatureName =
            dict->getStringValue_json(dict->getSubDictionary_json(doc, "armature_data", 0), "name");
        if (armatureName == nullptr) {
            stage::log("editor: armature file \"%s\" names no armature", path.c_str());
            return nullptr;
        }
        name = armatureName;
    } else if (extension == ".CSB") {
        name = packedArmatureName(path);
        if (name.empty()) return nullptr;
    } else {
        return nullptr;
    }
    // Must come before Armature::create, which finds the armature by name in the data registered
    // here.
    ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
    return playSelectedAction(Armature::create(name), data);
}

}  // namespace editor

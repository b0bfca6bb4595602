/*
 * Gathers the class, name and file references a scene component starts from, out of a JSON object
 * or a run of packed sibling nodes, and turns the file names into full paths. A failed read may
 * leave some fields already filled, so they count only when read returns true. Beside that, it
 * serves whole file texts through a cache that exists while at least one SceneFileTextScope is
 * alive. The scopes and sceneFileText share the two file-level variables below.
 */
#include "stage/editor/scene/SceneComponentFields.h"

#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "stage/editor/data/DictionaryHelper.h"
#include "stage/editor/scene/SceneCsb.h"
#include "stage/editor/scene/SceneReader.h"
#include "stage/foundation/Component.h"
#include "stage/platform/FileUtils.h"

namespace editor {

namespace {

constexpr int kComponentClassPosition = 1;
constexpr int kComponentNamePosition = 2;

std::string resolvedScenePath(const std::string& path) {
    return path.empty() ? path : stage::FileUtils::getInstance()->fullPathForFilename(path);
}

// The texts of the scene read in progress; null outside one. Scopes nest (a component may
// read a scene of its own): the outermost owns the cache.
std::unordered_map<std::string, std::string>* sceneTextCache = nullptr;
int sceneTextScopes = 0;

}  // namespace

SceneFileTextScope::SceneFileTextScope() {
    if (sceneTextScopes++ == 0) sceneTextCache = new std::unordered_map<std::string, std::string>();
}

// With an outer and an inner scope the count goes 2, 1, 0. Only the last step frees the texts, and
// clearing the pointer sends later sceneFileText calls back to direct reads.
SceneFileTextScope::~SceneFileTextScope() {
    if (--sceneTextScopes == 0) {
        delete sceneTextCache;
        sceneTextCache = nullptr;
    }
}

// The key is the path as given, so two spellings of one file are read and kept apart. The caller
// gets a copy, which may outlive the cache.
std::string sceneFileText(const std::string& path) {
    if (sceneTextCache == nullptr) return stage::FileUtils::getInstance()->getStringFromFile(path);
    auto found = sceneTextCache->find(path);
    if (found == sceneTextCache->end()) {
        found = sceneTextCache->emplace(path, stage::FileUtils::getInstance()->getStringFromFile(path)).first;
    }
    return found->second;
}

bool SceneComponentFields::read(const ComponentSerializeData* data, int fileDataPosition) {
    if (data == nullptr) return false;
    if (data->jsonValue != nullptr) {
        DictionaryHelper* dict = DictionaryHelper::getInstance();
        const rapidjson::Value& value = *data->jsonValue;
        const char* classText = dict->getStringValue_json(value, "classname");
        if (classText == nullptr) return false;
        className = classText;
        const char* nameText = dict->getStringValue_json(value, "name");
        name = nameText != nullptr ? nameText : "";
        const rapidjson::Value& fileData = dict->getSubDictionary_json(value, "fileData");
        if (!fileData.IsObject()) return false;
        const char* pathText = dict->getStringValue_json(fileData, "path");
        const char* plistText = dict->getStringValue_json(fileData, "plistFile");
        // The flags come from the raw pointers, since an empty path text and a missing one both
        // end as an empty string.
        hasPath = pathText != nullptr;
        hasPlist = plistText != nullptr;
        path = resolvedScenePath(hasPath ? pathText : "");
        plist = resolvedScenePath(hasPlist ? plistText : "");
        resourceType = dict->getIntValue_json(fileData, "resourceType", -1);
        return true;
    }
    if (data->loader == nullptr) return false;
    CsbLoader* loader = data->loader;
    // Positions past packedCount yield null: with a count of 2, the name at position 2 is absent
    // and becomes empty.
    const SceneCsbRun fields{data->packedNode, data->packedCount};
    const char* classText = sceneCsbValue(loader, fields.at(kComponentClassPosition));
    if (classText == nullptr) return false;
    className = classText;
    const char* nameText = sceneCsbValue(loader, fields.at(kComponentNamePosition));
    name = nameText != nullptr ? nameText : "";
    stExpCsbNode* fileDataNode = fields.at(fileDataPosition);
    if (fileDataNode == nullptr || fileDataNode->GetType(loader) != 3) return false;
    const SceneCsbRun fileData = sceneCsbChildren(loader, fileDataNode);
    const char* pathText = sceneCsbValue(loader, fileData.at(0));
    const char* plistText = sceneCsbValue(loader, fileData.at(1));
    const char* typeText = sceneCsbValue(loader, fileData.at(2));
    hasPath = pathText != nullptr;
    hasPlist = plistText != nullptr;
    path = resolvedScenePath(hasPath ? pathText : "");
    plist = resolvedScenePath(hasPlist ? plistText : "");
    // Text that is no number gives 0; a missing entry gives -1.
    resourceType = typeText != nullptr ? std::atoi(typeText) : -1;
    return true;
}

void SceneComponentFields::nameComponent(stage::Component* component) const {
    component->setName(name.empty() ? className : name);
}

}  // namespace editor

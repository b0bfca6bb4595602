#include "stage/editor/scene/ComAttribute.h"

#include "stage/editor/data/DictionaryHelper.h"
#include "stage/editor/scene/SceneComponentFields.h"
#include "stage/platform/FileUtils.h"

namespace editor {

namespace {
// The attribute component's file data sits one child earlier than the others'.
constexpr int kAttributeFileDataPosition = 3;
// Attribute files are small and a scene holds many of them: the parser's default 64 KB
// first block would cost more than the parse.
constexpr size_t kAttributeChunkBytes = 1024;
}  // namespace

stage::ObjectFactory::TInfo ComAttribute::__Type("ComAttribute", &ComAttribute::createInstance);

ComAttribute::ComAttribute() : _docAllocator(kAttributeChunkBytes), _doc(&_docAllocator) { _name = "STComAttribute"; }

ComAttribute* ComAttribute::create() {
    auto* component = new ComAttribute();
    component->init();
    component->autorelease();
    return component;
}

stage::Ref* ComAttribute::createInstance() { return create(); }

bool ComAttribute::init() { return true; }

bool ComAttribute::serialize(void* r) {
    SceneComponentFields fields;
    if (!fields.read(static_cast<ComponentSerializeData*>(r), kAttributeFileDataPosition)) return false;
    if (!fields.hasPath || fields.resourceType != 0) return false;
    fields.nameComponent(this);
    return parse(fields.path);
}

void ComAttribute::setInt(const std::string& key, int value) { _dict[key] = stage::Value(value); }
void ComAttribute::setFloat(const std::string& key, float value) { _dict[key] = stage::Value(value); }
void ComAttribute::setBool(const std::string& key, bool value) { _dict[key] = stage::Value(value); }
void ComAttribute::setString(const std::string& key, const std::string& value) { _dict[key] = stage::Value(value); }

bool ComAttribute::fileHas(const std::string& key) const {
    return DictionaryHelper::getInstance()->checkObjectExist_json(_doc, key.c_str());
}

int ComAttribute::getInt(const std::string& key, int defaultValue) const {
    auto found = _dict.find(key);
    if (found != _dict.end()) return found->second.asInt();
    if (fileHas(key)) return DictionaryHelper::getInstance()->getIntValue_json(_doc, key.c_str(), 0);
    return defaultValue;
}

float ComAttribute::getFloat(const std::string& key, float defaultValue) const {
    auto found = _dict.find(key);
    if (found != _dict.end()) return found->second.asFloat();
    if (fileHas(key)) return DictionaryHelper::getInstance()->getFloatValue_json(_doc, key.c_str(), 0.0f);
    return defaultValue;
}

bool ComAttribute::getBool(const std::string& key, bool defaultValue) const {
    auto found = _dict.find(key);
    if (found != _dict.end()) return found->second.asBool();
    if (fileHas(key)) return DictionaryHelper::getInstance()->getBooleanValue_json(_doc, key.c_str(), false);
    return defaultValue;
}

std::string ComAttribute::getString(const std::string& key, const std::string& defaultValue) const {
    auto found = _dict.find(key);
    if (found != _dict.end()) return found->second.asString();
    if (fileHas(key)) {
        // A member present but null (or not a text) gives no text: the caller's default.
        const char* text = DictionaryHelper::getInstance()->getStringValue_json(_doc, key.c_str(), nullptr);
        return text != nullptr ? std::string(text) : defaultValue;
    }
    return defaultValue;
}

bool ComAttribute::parse(const std::string& jsonFile) {
    const std::string text = sceneFileText(jsonFile);
    _doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
    if (!_doc.HasParseError() && _doc.IsObject()) return true;
    // Not a JSON object (no file, not JSON, cut short, another shape): no values from it.
    _doc.SetObject();
    return false;
}

}  // namespace editor

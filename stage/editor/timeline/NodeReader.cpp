/*
 * Builds a node tree from a JSON node file. createNode fixes the folder for relative names,
 * loadNodeWithFile reads the text, loadNodeWithContent registers the sprite sheets and then walks
 * the tree, and loadNode picks a loader by class name and recurses into the children. A nested
 * file re-enters the same path on the same reader, so the depth, the set of files in progress and
 * the current file name are shared across nesting. Loaders return nodes with one reference beyond
 * the autorelease pool's; whoever attaches or returns the node gives it back.
 */
#include "stage/editor/timeline/NodeReader.h"

#include "stage/editor/data/DictionaryHelper.h"
#include "stage/editor/gui/GUIReader.h"
#include "stage/editor/gui/WidgetPropertiesReader0300.h"
#include "stage/editor/timeline/ActionTimelineCache.h"
#include "stage/editor/timeline/ActionTimelineData.h"
#include "stage/editor/timeline/TimelineJson.h"
#include "stage/foundation/Log.h"
#include "stage/particles/ParticleSystemQuad.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteFrameCache.h"
#include "stage/ui/Widget.h"

#include <unordered_set>

namespace editor::timeline {

namespace {

// Created on demand by getInstance and deleted by destroyInstance.
NodeReader* nodeReaderInstance = nullptr;

// Every reader that exists: the singleton and those that scripts made.
std::unordered_set<const NodeReader*>& liveNodeReaders() {
    // A function-local static is built on first use, so a reader constructed during static
    // initialisation still finds the set ready. The set does not own the readers.
    static std::unordered_set<const NodeReader*> readers;
    return readers;
}

// Deeper trees (also through nested files) are cut there rather than overflow the stack.
constexpr int kNodeFileMaxDepth = 128;

// The node made by a loader: autoreleased plus the extra reference for the caller.
stage::Node* withExtraReference(stage::Node* node) {
    if (node != nullptr) node->retain();
    return node;
}

}  // namespace

// Registration in the constructor and removal in the destructor keep the set equal to the readers
// alive.
NodeReader::NodeReader() { liveNodeReaders().insert(this); }

NodeReader::~NodeReader() { liveNodeReaders().erase(this); }

// Looks the address up without dereferencing it, so a stale or foreign pointer yields null instead
// of a crash. Only the address is compared: if a new reader has been placed where an old one was,
// the new one is returned.
NodeReader* NodeReader::fromLiveAddress(const void* address) {
    auto& readers = liveNodeReaders();
    auto found = readers.find(static_cast<const NodeReader*>(address));
    return found != readers.end() ? const_cast<NodeReader*>(*found) : nullptr;
}

// The constructor does not fill the loader table, so init must run before the first load; with an
// empty table loadNode would leave out every node.
NodeReader* NodeReader::getInstance() {
    if (nodeReaderInstance == nullptr) {
        nodeReaderInstance = new NodeReader();
        nodeReaderInstance->init();
    }
    return nodeReaderInstance;
}

// Deleting null is harmless, so repeated calls are fine. Pointers obtained from getInstance
// earlier are dead afterwards, and the next getInstance starts with a fresh reader.
void NodeReader::destroyInstance() {
    delete nodeReaderInstance;
    nodeReaderInstance = nullptr;
}

// Maps class names to loaders. The lambdas capture this reader, so the table must not be copied
// into another one. Clearing first makes a second call start over from the built-in names.
void NodeReader::init() {
    _nodeReaders.clear();
    _nodeReaders["Node"] = [this](const rapidjson::Value& options) { return loadSimpleNode(options); };
    _nodeReaders["SubGraph"] = [this](const rapidjson::Value& options) { return loadSubGraph(options); };
    _nodeReaders["Sprite"] = [this](const rapidjson::Value& options) { return loadSprite(options); };
    _nodeReaders["Particle"] = [this](const rapidjson::Value& options) { return loadParticle(options); };
    // These classes share one loader, which reads the concrete widget class again from the
    // options. A name missing from this list is refused in loadNode, before any widget code sees
    // it.
    for (const char* widgetClass : {"LabelAtlas", "LabelBMFont", "Panel", "Button", "CheckBox", "ImageView",
                                    "TextAtlas", "TextBMFont", "Text", "LoadingBar", "TextField", "Slider", "Layout",
                                    "ScrollView", "ListView", "PageView", "Widget", "Label"}) {
        _nodeReaders[widgetClass] = [this](const rapidjson::Value& options) { return loadWidget(options); };
    }
}

// Entry point for a file, also used for nested ones. With path recording on, "ui/menu/main.json"
// gives the folder "ui/menu/"; the slash is kept because names are appended directly. Without a
// slash, or with recording off, the folder is empty and names are used as they stand.
stage::Node* NodeReader::createNode(const std::string& fileName) {
    std::string folder;
    if (_recordJsonPath) {
        const size_t slash = fileName.rfind('/');
        if (slash != std::string::npos) folder = fileName.substr(0, slash + 1);
    }
    GUIReader::getInstance()->setFilePath(folder);
    // Must be set before loading starts: sprite sheets and sprite files are prefixed with it.
    _jsonPath = folder;
    return loadNodeWithFile(fileName);
}

// Loads the tree of one file and passes its animations to the action cache. The result is
// autoreleased and may be null when the file holds no tree.
stage::Node* NodeReader::loadNodeWithFile(const std::string& fileName) {
    stage::FileUtils* files = stage::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fileName);
    // The resolved path is the key, so two spellings that resolve to the same file count as one.
    // An unresolved name stands for itself.
    const std::string key = fullPath.empty() ? fileName : fullPath;
    // The set holds only files being read at this moment. If a includes b and b includes a, the
    // inner a becomes an empty node and the recursion ends, while two sibling references to b are
    // both loaded because b is erased in between.
    if (_filesLoading.count(key) != 0) {
        stage::log("editor: node file \"%s\" includes itself; an empty node stands in", fileName.c_str());
        return stage::Node::create();
    }
    _filesLoading.insert(key);
    // The name only serves the log messages; it is saved so that messages after a nested file name
    // the outer file again.
    const std::string outerFile = _fileReading;
    _fileReading = fileName;
    const std::string content = files->getStringFromFile(fileName);
    stage::Node* root = loadNodeWithContent(content);
    // Uses the text already read, under the same name the caller gave, and runs even when no node
    // came out of it.
    ActionTimelineCache::getInstance()->loadAnimationActionWithContent(fileName, content, false);
    _fileReading = outerFile;
    _filesLoading.erase(key);
    return root;
}

// Loads a tree from text; the result is autoreleased, so a caller that keeps it must retain it.
stage::Node* NodeReader::loadNodeWithContent(const std::string& content) {
    rapidjson::Document document;
    parseTimelineJson(document, content, _fileReading.empty() ? "(text)" : _fileReading.c_str());
    // Has to come before the tree: loadSprite looks its frames up in the cache by name, and a
    // frame not yet registered would be taken for a file.
    loadSpriteSheets(document);
    const rapidjson::Value& tree = DictionaryHelper::getInstance()->getSubDictionary_json(document, "nodeTree");
    if (tree.IsNull()) {
        stage::log("editor: node file \"%s\" has no node tree", _fileReading.c_str());
        return nullptr;
    }
    stage::Node* root = loadNode(tree);
    // Gives back the loader's extra reference, leaving only the autorelease pool's.
    if (root != nullptr) root->release();
    return root;
}

// Entry i of one list belongs to entry i of the other. With three sheets and two images, pairs 0
// and 1 are read and the third sheet is skipped.
void NodeReader::loadSpriteSheets(const rapidjson::Value& document) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const int sheets = dict->getArrayCount_json(document, "textures");
    const int images = dict->getArrayCount_json(document, "texturesPng");
    if (sheets != images) {
        stage::log("editor: node file \"%s\" lists %d sprite sheets and %d images; only the pairs are read",
                   _fileReading.c_str(), sheets, images);
    }
    for (int i = 0; i < sheets && i < images; ++i) {
        const char* sheet = dict->getStringValueFromArray_json(document, "textures", i);
        const char* image = dict->getStringValueFromArray_json(document, "texturesPng", i);
        // A pair with a missing name is passed over; later pairs are still read.
        if (sheet == nullptr || image == nullptr) continue;
        stage::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_jsonPath + sheet, _jsonPath + image);
    }
}

// Builds one node with its subtree and returns it with the extra reference, or null when it is
// left out. A dropped node takes its children along, but its siblings are still read.
stage::Node* NodeReader::loadNode(const rapidjson::Value& json) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const char* className = dict->getStringValue_json(json, "classname");
    if (className == nullptr) {
        stage::log("editor: a node of node file \"%s\" has no class; left out", _fileReading.c_str());
        return nullptr;
    }
    auto loader = _nodeReaders.find(className);
    if (loader == _nodeReaders.end()) {
        stage::log("editor: node class \"%s\" is not read; left out with its children", className);
        return nullptr;
    }
    // Tested before counting, so the root is checked at 0 and a path may hold 128 nodes; the next
    // one down is refused.
    if (_depth >= kNodeFileMaxDepth) {
        stage::log("editor: node tree is nested more than %d deep; the deeper nodes are left out", kNodeFileMaxDepth);
        return nullptr;
    }
    // Raised before the loader runs, not just around the children, because the loader for nested
    // files comes back into loadNode and its nodes must count towards the same limit.
    ++_depth;
    stage::Node* node = loader->second(dict->getSubDictionary_json(json, "options"));
    if (node != nullptr) {
        // Children are read after the node exists. For a nested file they are added to that file's
        // root, next to the children it brought itself.
        const int count = dict->getArrayCount_json(json, "children");
        for (int i = 0; i < count; ++i) {
            if (stage::Node* child = loadNode(dict->getSubDictionary_json(json, "children", i))) {
                node->addChild(child);
                // The parent now holds the child, so the loader's extra reference is given back;
                // keeping it would leak the child.
                child->release();
            }
        }
    }
    // Reached for a null node as well, which keeps the counter balanced for the siblings.
    --_depth;
    return node;
}

// Applies the common options to a finished node. Most values are written only when they differ
// from the default, which matters for nested files: a root with scaleX 2 keeps it when the outer
// options say 1, while an outer 3 replaces it.
void NodeReader::initNode(stage::Node* node, const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const float x = dict->getFloatValue_json(options, "x");
    const float y = dict->getFloatValue_json(options, "y");
    const float scaleX = dict->getFloatValue_json(options, "scaleX", 1);
    const float scaleY = dict->getFloatValue_json(options, "scaleY", 1);
    const float rotation = dict->getFloatValue_json(options, "rotation");
    const float rotationSkewX = dict->getFloatValue_json(options, "rotationSkewX");
    const float rotationSkewY = dict->getFloatValue_json(options, "rotationSkewY");
    const float skewX = dict->getFloatValue_json(options, "skewX");
    const float skewY = dict->getFloatValue_json(options, "skewY");
    const float anchorX = dict->getFloatValue_json(options, "anchorPointX", 0.5f);
    const float anchorY = dict->getFloatValue_json(options, "anchorPointY", 0.5f);
    const float width = dict->getFloatValue_json(options, "width");
    const float height = dict->getFloatValue_json(options, "height");
    const int zOrder = dict->getIntValue_json(options, "ZOrder");
    const bool visible = dict->getBooleanValue_json(options, "visible");
    const int opacity = dict->getIntValue_json(options, "opacity", 255);
    const int red = dict->getIntValue_json(options, "colorR", 255);
    const int green = dict->getIntValue_json(options, "colorG", 255);
    const int blue = dict->getIntValue_json(options, "colorB", 255);
    const int tag = dict->getIntValue_json(options, "tag");
    const int actionTag = dict->getIntValue_json(options, "actionTag");

    // The pair is written when either part is set, so x 0 with y 20 also sets x to 0.
    if (x != 0 || y != 0) node->setPosition(stage::Vec2(x, y));
    if (scaleX != 1) node->setScaleX(scaleX);
    if (scaleY != 1) node->setScaleY(scaleY);
    if (rotation != 0) node->setRotation(rotation);
    if (rotationSkewX != 0) node->setRotationSkewX(rotationSkewX);
    if (rotationSkewY != 0) node->setRotationSkewY(rotationSkewY);
    if (skewX != 0) node->setSkewX(skewX);
    if (skewY != 0) node->setSkewY(skewY);
    if (anchorX != 0.5f || anchorY != 0.5f) node->setAnchorPoint(stage::Vec2(anchorX, anchorY));
    if (width != 0 || height != 0) node->setContentSize(stage::Size(width, height));
    if (zOrder != 0) node->setLocalZOrder(zOrder);
    if (!visible) node->setVisible(false);
    // The conversion keeps the low eight bits before comparing: 511 counts as 255 and is not
    // written, while 256 becomes 0.
    if (uint8_t(opacity) != 255) node->setOpacity(uint8_t(opacity));
    if (red != 255 || green != 255 || blue != 255) {
        node->setColor(stage::Color3B(uint8_t(red), uint8_t(green), uint8_t(blue)));
    }
    // Tag and action tag are written without a test, so for a nested file the outer values replace
    // those of its root.
    node->setTag(tag);
    // Timelines find their node through this object, so it has to be attached even when the action
    // tag is 0.
    node->setUserObject(ActionTimelineData::create(actionTag));
}

stage::Node* NodeReader::loadSimpleNode(const rapidjson::Value& options) {
    stage::Node* node = withExtraReference(stage::Node::create());
    initNode(node, options);
    return node;
}

// Loads another node file in place of this node. It goes through createNode on the same reader, so
// the depth limit and the check for files including themselves still hold. The outer options are
// applied afterwards and thus win over the nested root's own.
stage::Node* NodeReader::loadSubGraph(const rapidjson::Value& options) {
    const char* fileName = DictionaryHelper::getInstance()->getStringValue_json(options, "fileName");
    stage::Node* node = nullptr;
    if (fileName != nullptr && fileName[0] != '\0') node = createNode(fileName);
    // A nested file without a node tree still holds the place of its node.
    if (node == nullptr) node = stage::Node::create();
    withExtraReference(node);
    initNode(node, options);
    return node;
}

// A sprite whose name is missing or whose picture cannot be made becomes an empty sprite, so its
// options and children are kept.
stage::Node* NodeReader::loadSprite(const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const char* fileName = dict->getStringValue_json(options, "fileName");
    stage::Sprite* sprite = nullptr;
    if (fileName != nullptr) {
        // The cache is asked with the name as stored, without the folder; only the file fallback
        // adds it.
        if (stage::SpriteFrame* frame = stage::SpriteFrameCache::getInstance()->getSpriteFrameByName(fileName)) {
            sprite = stage::Sprite::createWithSpriteFrame(frame);
        } else {
            sprite = stage::Sprite::create(_jsonPath + fileName);
        }
    }
    if (sprite == nullptr) sprite = stage::Sprite::create();
    withExtraReference(sprite);
    initNode(sprite, options);
    if (dict->getBooleanValue_json(options, "flipX")) sprite->setFlippedX(true);
    if (dict->getBooleanValue_json(options, "flipY")) sprite->setFlippedY(true);
    return sprite;
}

stage::Node* NodeReader::loadParticle(const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    // The list's name as stored: not taken relative to the node file's folder.
    const char* plistFile = dict->getStringValue_json(options, "plistFile", "");
    // The empty default keeps the pointer valid for the log message below when the option is
    // absent.
    stage::ParticleSystemQuad* system = stage::ParticleSystemQuad::create(plistFile);
    stage::Node* node = system;
    if (system != nullptr) {
        // Set after creation, so the count from the node file replaces the one the list gave.
        system->setTotalParticles(dict->getIntValue_json(options, "particleNum"));
    } else {
        // The node keeps its place, properties and children.
        stage::log("editor: particle list \"%s\" of node file \"%s\" cannot be read; an empty node stands in",
                   plistFile, _fileReading.c_str());
        node = stage::Node::create();
    }
    withExtraReference(node);
    initNode(node, options);
    return node;
}

// Makes a widget in three steps: create it by class, find the reader for that class, let the
// properties reader fill it. A failure in the first two drops the node together with its children.
stage::Node* NodeReader::loadWidget(const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const char* className = dict->getStringValue_json(options, "classname");
    // This is the class in the options, which is read separately from the one loadNode used to get
    // here.
    if (className == nullptr) {
        stage::log("editor: a widget of node file \"%s\" has no class; left out", _fileReading.c_str());
        return nullptr;
    }
    stage::ui::Widget* widget = WidgetPropertiesReader::createGUI(className);
    if (widget == nullptr) {
        stage::log("editor: widget class \"%s\" cannot be made; left out with its children", className);
        return nullptr;
    }
    WidgetReaderProtocol* reader =
        WidgetPropertiesReader::createWidgetReaderProtocol(WidgetPropertiesReader::getWidgetReaderClassName(className));
    if (reader == nullptr) {
        stage::log("editor: widget class \"%s\" has no reader; left out with its children", className);
        return nullptr;
    }
    // Taken only after the checks above, so their early returns leave no extra reference behind.
    withExtraReference(widget);
    auto* properties = new WidgetPropertiesReader0300();
    properties->setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
    // Created with new and needed only for this call, so its single reference is dropped at once.
    properties->release();
    // initNode is not run for widgets, so the action tag is attached here; without it timelines
    // could not find the widget.
    widget->setUserObject(ActionTimelineData::create(dict->getIntValue_json(options, "actionTag")));
    return widget;
}

}  // namespace editor::timeline

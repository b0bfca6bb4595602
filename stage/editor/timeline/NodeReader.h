#pragma once

#include <functional>
#include <set>
#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

namespace stage {
class Node;
}

namespace editor::timeline {

// Builds node trees from the node files of the newer editor: plain nodes, sprites, particle
// systems, nested node files and widgets (through the object factory and the widget
// readers), each with the ActionTimelineData of its action tag; the file's animation goes
// to the timeline cache. Main thread only.
class NodeReader {
public:
    static NodeReader* getInstance();
    static void destroyInstance();
    // The reader at address while it exists, else null: scripts hold readers as plain
    // userdata that nothing clears when a reader is deleted.
    static NodeReader* fromLiveAddress(const void* address);

    // A reader of its own, apart from the singleton; init() gives it the node loaders.
    NodeReader();
    ~NodeReader();
    NodeReader(const NodeReader&) = delete;
    NodeReader& operator=(const NodeReader&) = delete;
    void purge() {}

    void init();

    // Takes the JSON path (and the GUI reader's file path) from the file's folder, then
    // reads the file. Autoreleased, or null.
    stage::Node* createNode(const std::string& fileName);
    // Reads the file and caches its animation under `fileName`. A file met again while it
    // is being read (a sub-graph naming itself) gives an empty node.
    stage::Node* loadNodeWithFile(const std::string& fileName);
    // Autoreleased, or null when the text holds no node tree.
    stage::Node* loadNodeWithContent(const std::string& content);
    // The node with one extra reference for the caller, or null.
    stage::Node* loadNode(const rapidjson::Value& json);

    void setJsonPath(const std::string& jsonPath) { _jsonPath = jsonPath; }
    const std::string& getJsonPath() const { return _jsonPath; }
    void setRecordJsonPath(bool record) { _recordJsonPath = record; }
    bool isRecordJsonPath() const { return _recordJsonPath; }

private:

    void initNode(stage::Node* node, const rapidjson::Value& options);
    stage::Node* loadSimpleNode(const rapidjson::Value& options);
    stage::Node* loadSubGraph(const rapidjson::Value& options);
    stage::Node* loadSprite(const rapidjson::Value& options);
    // A quad particle system from "plistFile"; a plain node when the list cannot be read.
    stage::Node* loadParticle(const rapidjson::Value& options);
    stage::Node* loadWidget(const rapidjson::Value& options);
    void loadSpriteSheets(const rapidjson::Value& document);

    using NodeLoader = std::function<stage::Node*(const rapidjson::Value&)>;
    std::unordered_map<std::string, NodeLoader> _nodeReaders;
    bool _recordJsonPath = true;
    std::string _jsonPath;
    std::set<std::string> _filesLoading;  // by full path
    std::string _fileReading;             // named in log lines
    int _depth = 0;                       // of the node being read, across nested files
};

}  // namespace editor::timeline

#pragma once

// A layer that scripts use to read builder documents: it makes readers, reads a document
// (optionally as the graph's owner) from bytes kept in a process-wide cache, names the
// script type of a node, and attaches script functions to menu items and controls.

#include "stage/foundation/Data.h"
#include "stage/scene/Layer.h"

extern "C" {
#include <lua.h>
}

#include <map>
#include <memory>
#include <string>

namespace builder {
class SBReader;
}

namespace stage {

// The bytes of every document read, by full path, until destory. Main thread only.
class FileDataCache {
public:
    // The entry for the full path, read from the file system when missing (an empty
    // result is kept too).
    static std::shared_ptr<Data> data(const std::string& fullPath);
    // Drops the cache with every entry; the next read makes a new one.
    static void destory();
    // Entries held (0 when there is no cache).
    static size_t size();
    // Files read from the file system since the process started.
    static size_t filesRead();

private:
    static std::map<std::string, std::shared_ptr<Data>>* _cache;
    static size_t _filesRead;
};

class SBProxy : public Layer {
public:
    static SBProxy* create();
    ~SBProxy() override = default;

    builder::SBReader* createSBReader();
    // The root node of the document, or null. ".sbi" is appended unless the name ends
    // with it.
    Node* readSBFromFile(const char* fileName, builder::SBReader* reader, bool setOwner = true);
    // The script type for the node, "No Support" for others, null for a null node.
    const char* getNodeTypeName(Node* node);
    // A menu item: kind 1; a control: kind 7 + bit for every bit 0-8 of mask. Each kind
    // gets a function id of its own (a copy of handler's function).
    void setCallback(Node* node, int handler, int controlEvents = 1);
    void removeCache() { FileDataCache::destory(); }
};

}  // namespace stage

// Registers "st.SBProxy" (base "st.Layer"). Returns 1.
int register_stage_extension_SBProxy(lua_State* L);

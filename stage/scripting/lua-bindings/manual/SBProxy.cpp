/*
 * Loads builder documents into node graphs for scripts and connects script functions to the nodes
 * found there. Reading turns a name into a full path, takes the bytes from a process-wide cache
 * that fills on demand, and lets a reader build the graph from them. Scripts can then ask for a
 * node's script type name and attach a function, which is recorded in ScriptHandlerMgr under the
 * node and an event kind.
 */
#include "stage/scripting/lua-bindings/manual/SBProxy.h"

#include "stage/builder/NodeLoaderLibrary.h"
#include "stage/builder/SBReader.h"
#include "stage/extension/ControlButton.h"
#include "stage/extension/Scale9Sprite.h"
#include "stage/foundation/__String.h"
#include "stage/particles/ParticleSystemQuad.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/Director.h"
#include "stage/scene/LayerGradient.h"
#include "stage/scene/Menu.h"
#include "stage/scene/MenuItemImage.h"
#include "stage/scene/MenuItemToggle.h"
#include "stage/scene/Sprite.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "stage/text/Label.h"
#include "stage/text/MenuItemAtlasFont.h"
#include "stage/text/MenuItemFont.h"

namespace stage {

// Null until the first read and again after destory, so each user has to allow for a missing map.
std::map<std::string, std::shared_ptr<Data>>* FileDataCache::_cache = nullptr;
size_t FileDataCache::_filesRead = 0;

std::shared_ptr<Data> FileDataCache::data(const std::string& fullPath) {
    if (!_cache) _cache = new std::map<std::string, std::shared_ptr<Data>>();
    auto found = _cache->find(fullPath);
    if (found != _cache->end()) return found->second;
    // Counted before the read, so a path that yields no bytes counts too; destory does not reset
    // the number.
    ++_filesRead;
    auto bytes = std::make_shared<Data>(FileUtils::getInstance()->getDataFromFile(fullPath));
    _cache->emplace(fullPath, bytes);
    // Callers share ownership, so bytes already handed out stay valid when the cache is dropped.
    return bytes;
}

void FileDataCache::destory() {
    delete _cache;
    _cache = nullptr;
}

size_t FileDataCache::size() { return _cache ? _cache->size() : 0; }
size_t FileDataCache::filesRead() { return _filesRead; }

SBProxy* SBProxy::create() {
    auto* proxy = new (std::nothrow) SBProxy();
    if (proxy && proxy->init()) {
        // The caller gets an object owned by the autorelease pool and must retain it, or add it to
        // a parent, to keep it.
        proxy->autorelease();
        return proxy;
    }
    delete proxy;
    return nullptr;
}

builder::SBReader* SBProxy::createSBReader() {
    auto* reader = new builder::SBReader(builder::NodeLoaderLibrary::getInstance(), nullptr, nullptr, nullptr);
    // The reader belongs to the pool as well, so a script that wants it later has to hold a
    // reference.
    reader->autorelease();
    return reader;
}

Node* SBProxy::readSBFromFile(const char* fileName, builder::SBReader* reader, bool setOwner) {
    if (!reader || !fileName || !*fileName) return nullptr;
    std::string name = fileName;
    // "menu" becomes "menu.sbi", while "menu.sbi" stays as it is.
    if (!builder::SBReader::endsWith(name, ".sbi")) name += ".sbi";
    // Names reach the file system only through the search paths.
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(name);
    std::shared_ptr<Data> bytes = FileDataCache::data(fullPath);
    // The reader receives the name with its extension, not the full path the bytes were cached
    // under.
    return reader->readNodeGraphFromData(bytes, setOwner ? this : nullptr, Director::getInstance()->getWinSize(), name);
}

namespace {

struct ProxyTypeName {
    bool (*is)(Node*);
    const char* name;
};

template <class T>
bool proxyNodeIs(Node* node) {
    return dynamic_cast<T*>(node) != nullptr;
}

// First match wins: subclasses stand before their bases.
const ProxyTypeName kProxyTypeNames[] = {
    {proxyNodeIs<Label>, "st.Label"},
    {proxyNodeIs<Sprite>, "st.Sprite"},
    {proxyNodeIs<extension::ControlButton>, "st.ControlButton"},
    {proxyNodeIs<LayerGradient>, "st.LayerGradient"},
    {proxyNodeIs<LayerColor>, "st.LayerColor"},
    {proxyNodeIs<extension::Scale9Sprite>, "st.Scale9Sprite"},
    {proxyNodeIs<Menu>, "st.Menu"},
    {proxyNodeIs<MenuItemAtlasFont>, "st.MenuItemAtlasFont"},
    {proxyNodeIs<MenuItemFont>, "st.MenuItemFont"},
    {proxyNodeIs<MenuItemLabel>, "st.MenuItemLabel"},
    {proxyNodeIs<MenuItemImage>, "st.MenuItemImage"},
    {proxyNodeIs<MenuItemToggle>, "st.MenuItemToggle"},
    {proxyNodeIs<MenuItemSprite>, "st.MenuItemSprite"},
    {proxyNodeIs<MenuItem>, "st.MenuItem"},
    {proxyNodeIs<Layer>, "st.Layer"},
    {proxyNodeIs<__String>, "st.String"},
    {proxyNodeIs<ParticleSystemQuad>, "st.ParticleSystemQuad"},
};

}  // namespace

const char* SBProxy::getNodeTypeName(Node* node) {
    if (!node) return nullptr;
    // A LayerGradient would also pass the LayerColor and Layer tests, so a new entry has to go
    // above each of its base classes. A plain Node matches no entry.
    for (const ProxyTypeName& entry : kProxyTypeNames) {
        if (entry.is(node)) return entry.name;
    }
    return "No Support";
}

void SBProxy::setCallback(Node* node, int handler, int controlEvents) {
    if (!node) return;
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    // Menu items have a single tap event, so the event mask is ignored for them.
    if (dynamic_cast<MenuItem*>(node)) {
        handlers->addObjectHandler(node, handler, ScriptHandlerMgr::HandlerType::MENU_ITEM_TAP);
        return;
    }
    if (!dynamic_cast<extension::Control*>(node)) return;
    LuaEngine* engine = LuaEngine::_defaultEngine;
    bool first = true;
    for (int bit = 0; bit <= 8; ++bit) {
        // A mask of 5 has bits 0 and 2 set: the first is registered with handler itself, the
        // second with a copied id. A mask without any of bits 0 to 8 registers nothing.
        if (!(controlEvents & (1 << bit))) continue;
        // Every kind but the first holds a copy of the function under an id of its own.
        int id = handler;
        if (!first && handler > 0 && engine && engine->getLuaStack()) {
            id = engine->reallocateScriptHandler(handler);
            // The pop keeps the Lua stack balanced and happens only when a copy was made;
            // otherwise the kind is registered with id 0.
            if (id > 0) lua_pop(engine->getLuaStack()->getLuaState(), 1);  // the function it pushed
            else id = 0;
        }
        first = false;
        // Adding the bit to CONTROL_EVENT_0 relies on the nine control kinds having consecutive
        // values in the enum.
        handlers->addObjectHandler(
            node, id, static_cast<ScriptHandlerMgr::HandlerType>(static_cast<int>(ScriptHandlerMgr::HandlerType::CONTROL_EVENT_0) + bit));
    }
}

}  // namespace stage

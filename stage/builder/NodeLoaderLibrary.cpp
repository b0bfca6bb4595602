/*
 * Keeps the table from record class names to loaders and fills it with the built-in ones. The
 * table holds one reference to each loader: registration retains it, lookup lends it out without a
 * retain, and purge gives it back. The shared instance is built on first use, while the other
 * factories return autoreleased libraries, with or without the built-in loaders.
 */
#include "stage/builder/NodeLoaderLibrary.h"

#include "stage/builder/ControlButtonLoader.h"
#include "stage/builder/LabelLoaders.h"
#include "stage/builder/LayerLoader.h"
#include "stage/builder/MenuItemLoader.h"
#include "stage/builder/ParticleSystemQuadLoader.h"
#include "stage/builder/SBFileLoader.h"
#include "stage/builder/Scale9SpriteLoader.h"
#include "stage/builder/ScrollViewLoader.h"
#include "stage/builder/NodeLoader.h"
#include "stage/builder/SpriteLoader.h"

namespace builder {

static NodeLoaderLibrary* sSharedNodeLoaderLibrary = nullptr;

NodeLoaderLibrary* NodeLoaderLibrary::getInstance() {
    // The defaults are registered in the same step, so later calls find a filled table.
    if (!sSharedNodeLoaderLibrary) {
        sSharedNodeLoaderLibrary = new NodeLoaderLibrary();
        sSharedNodeLoaderLibrary->registerDefaultNodeLoaders();
    }
    return sSharedNodeLoaderLibrary;
}

NodeLoaderLibrary* NodeLoaderLibrary::newDefaultNodeLoaderLibrary() {
    auto* made = library();
    made->registerDefaultNodeLoaders();
    return made;
}

NodeLoaderLibrary* NodeLoaderLibrary::library() {
    auto* made = new NodeLoaderLibrary();
    made->autorelease();
    return made;
}

// Passes true so that the references taken at registration are given back.
NodeLoaderLibrary::~NodeLoaderLibrary() { purge(true); }

// Names already in the table keep their loader, so a custom loader for "STSprite" must be
// registered before this call to take effect.
void NodeLoaderLibrary::registerDefaultNodeLoaders() {
    registerNodeLoader("STNode", NodeLoader::loader());
    registerNodeLoader("STLayer", LayerLoader::loader());
    registerNodeLoader("STLayerColor", LayerColorLoader::loader());
    registerNodeLoader("STLayerGradient", LayerGradientLoader::loader());
    registerNodeLoader("STSprite", SpriteLoader::loader());
    registerNodeLoader("STLabelBMFont", LabelBMFontLoader::loader());
    registerNodeLoader("STLabelTTF", LabelTTFLoader::loader());
    registerNodeLoader("STScale9Sprite", Scale9SpriteLoader::loader());
    registerNodeLoader("STScrollView", ScrollViewLoader::loader());
    registerNodeLoader("SBFile", SBFileLoader::loader());
    registerNodeLoader("STMenu", MenuLoader::loader());
    registerNodeLoader("STMenuItemImage", MenuItemImageLoader::loader());
    registerNodeLoader("STControlButton", ControlButtonLoader::loader());
    registerNodeLoader("STParticleSystemQuad", ParticleSystemQuadLoader::loader());
}

void NodeLoaderLibrary::registerNodeLoader(const char* className, NodeLoader* loader) {
    if (!className || !loader) return;
    if (_nodeLoaders.count(className)) return;
    // Retained after both early returns, so a refused loader gains no reference that purge would
    // never release.
    loader->retain();
    _nodeLoaders.emplace(className, loader);
}

NodeLoader* NodeLoaderLibrary::getNodeLoader(const char* className) const {
    // Must come before the lookup, as a std::string key cannot be built from null.
    if (!className) return nullptr;
    auto it = _nodeLoaders.find(className);
    return it == _nodeLoaders.end() ? nullptr : it->second;
}

void NodeLoaderLibrary::purge(bool releaseNodeLoaders) {
    // With false the table is emptied but its references stay in force, and releasing them falls
    // to the caller.
    if (releaseNodeLoaders)
        for (auto& entry : _nodeLoaders) entry.second->release();
    _nodeLoaders.clear();
}

}  // namespace builder

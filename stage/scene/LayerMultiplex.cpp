/*
 * Keeps retained layers in numbered slots and attaches the one picked by _enabledLayer as a child
 * node. Hidden layers are outside the node tree, so the list's own reference is what keeps them
 * alive. Both switch methods detach the old layer, record the new index and then attach what
 * getLayerAt finds there.
 */
#include "stage/scene/LayerMultiplex.h"

#include "stage/foundation/StringUtils.h"
#include "stage/scene/Director.h"

#include <new>

namespace stage {

LayerMultiplex* LayerMultiplex::createWithArray(const Vector<Layer*>& layers) {
    auto* multiplex = new (std::nothrow) LayerMultiplex();
    if (multiplex && multiplex->initWithArray(layers)) {
        multiplex->autorelease();
        return multiplex;
    }
    delete multiplex;
    return nullptr;
}

LayerMultiplex* LayerMultiplex::create() {
    auto* multiplex = new (std::nothrow) LayerMultiplex();
    if (multiplex && multiplex->init()) {
        multiplex->autorelease();
        return multiplex;
    }
    delete multiplex;
    return nullptr;
}

LayerMultiplex::LayerMultiplex() = default;

LayerMultiplex::~LayerMultiplex() {
    // Cleanup runs over the whole list before the first release, so no layer loses the list's
    // reference while another still waits for its cleanup.
    for (Layer* layer : _layers) {
        if (layer) layer->cleanup();
    }
    for (Layer* layer : _layers) {
        if (layer) layer->release();
    }
    _layers.clear();
}

bool LayerMultiplex::init() {
    if (!Layer::init()) return false;
    _enabledLayer = 0;
    return true;
}

bool LayerMultiplex::initWithArray(const Vector<Layer*>& layers) {
    if (!Layer::init()) return false;
    _layers.reserve(_layers.size() + static_cast<size_t>(layers.size()));
    for (Layer* layer : layers) addLayer(layer);
    _enabledLayer = 0;
    if (Layer* first = getLayerAt(0)) addChild(first);
    return true;
}

void LayerMultiplex::addLayer(Layer* layer) {
    if (!layer) return;
    // This reference is given back by the destructor or by switchToAndReleaseMe; removing the
    // layer as a child does not touch it.
    layer->retain();
    _layers.push_back(layer);
}

Layer* LayerMultiplex::getLayerAt(int n) const {
    if (n < 0 || static_cast<size_t>(n) >= _layers.size()) return nullptr;
    return _layers[static_cast<size_t>(n)];
}

void LayerMultiplex::switchTo(int index) {
    if (Layer* shown = getLayerAt(static_cast<int>(_enabledLayer))) removeChild(shown, true);
    _enabledLayer = static_cast<uint32_t>(index);
    // A layer that sits under another parent already cannot be shown here as well.
    if (Layer* next = getLayerAt(index); next && !next->getParent()) addChild(next);
}

void LayerMultiplex::switchToAndReleaseMe(int index) {
    if (Layer* shown = getLayerAt(static_cast<int>(_enabledLayer))) {
        removeChild(shown, true);
        // The slot is emptied rather than erased, so later layers keep their numbers: after slot 1
        // of 3 is let go, the last layer is still at index 2.
        _layers[_enabledLayer] = nullptr;
        shown->release();
    }
    _enabledLayer = static_cast<uint32_t>(index);
    if (Layer* next = getLayerAt(index); next && !next->getParent()) addChild(next);
}

std::string LayerMultiplex::getDescription() const {
    return StringUtils::format("<LayerMultiplex | Tag = %d, Layers = %d", _tag, static_cast<int>(_children.size()));
}

}  // namespace stage

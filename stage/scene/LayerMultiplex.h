#pragma once

#include "stage/foundation/Vector.h"
#include "stage/scene/Layer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace stage {

// Holds a list of layers and shows one of them at a time as its child.
class LayerMultiplex : public Layer {
public:
    // Shows the first layer of the list (none for an empty list); autoreleased.
    static LayerMultiplex* createWithArray(const Vector<Layer*>& layers);
    // Empty, autoreleased.
    static LayerMultiplex* create();

    LayerMultiplex();
    // Cleans up every layer still in the list.
    ~LayerMultiplex() override;

    bool init() override;
    bool initWithArray(const Vector<Layer*>& layers);

    // Appends the layer (retained); it is not shown.
    void addLayer(Layer* layer);
    // Removes the shown layer with cleanup and shows the layer at index. An index outside the list,
    // or of an emptied slot, names no layer: nothing is removed or shown for it.
    void switchTo(int index);
    // Like switchTo, but the list also lets go of the layer that was shown and keeps its
    // slot empty.
    void switchToAndReleaseMe(int index);

    // "<LayerMultiplex | Tag = %d, Layers = %d" with the number of children.
    std::string getDescription() const override;

    // The layer in slot n; null for an index outside the list or an emptied slot.
    Layer* getLayerAt(int n) const;
    // The number of slots, emptied ones included.
    int getLayerCount() const { return static_cast<int>(_layers.size()); }
    int getEnabledLayer() const { return static_cast<int>(_enabledLayer); }

protected:
    uint32_t _enabledLayer = 0;
    // Retained; an emptied slot holds null.
    std::vector<Layer*> _layers;
};

}  // namespace stage

#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/Types.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/Value.h"
#include "stage/foundation/math/Vec2.h"

#include <cstdint>
#include <string>

namespace stage {

// One layer of a map as read: its GID array (index = x + y * width, rows from the top).
class TMXLayerInfo : public Ref {
public:
    TMXLayerInfo() = default;
    // Frees the GID array while it owns it.
    ~TMXLayerInfo() override;

    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }
    // Null until the layer's data provide it; width * height entries.
    uint32_t* getTiles() const { return _tiles; }
    // Takes a malloc'ed array (freeing an owned earlier one).
    void setTiles(uint32_t* tiles);
    bool isVisible() const { return _visible; }
    void setVisible(bool visible) { _visible = visible; }
    uint8_t getOpacity() const { return _opacity; }
    void setOpacity(uint8_t opacity) { _opacity = opacity; }
    bool getOwnTiles() const { return _ownTiles; }
    void setOwnTiles(bool own) { _ownTiles = own; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }

    // The number of cells, or 0 when the size is not whole, not positive or above
    // kTMXMaxLayerCells.
    uint32_t cellCount() const;

    ValueMap _properties;
    std::string _name;
    Size _layerSize;
    uint32_t* _tiles = nullptr;
    bool _visible = false;
    uint8_t _opacity = 0;
    bool _ownTiles = true;
    Vec2 _offset;
};

}  // namespace stage

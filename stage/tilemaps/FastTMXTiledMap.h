#pragma once

#include "stage/tilemaps/FastTMXLayer.h"
#include "stage/tilemaps/TMXTiledMapBase.h"

#include <string>

namespace stage::experimental {

// A TMX map whose layers are fast tile layers.
class TMXTiledMap : public TMXTiledMapBase<TMXTiledMap, TMXLayer> {
public:
    // "<FastTMXTiledMap | Tag = %d, Layers = %d" (the children counted).
    std::string getDescription() const override;
};

}  // namespace stage::experimental

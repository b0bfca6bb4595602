#pragma once

#include "stage/tilemaps/TMXLayer.h"
#include "stage/tilemaps/TMXTiledMapBase.h"

#include <string>

namespace stage {

// A TMX map whose layers are sprite tile layers.
class TMXTiledMap : public TMXTiledMapBase<TMXTiledMap, TMXLayer> {
public:
    // "<TMXTiledMap | Tag = %d, Layers = %d" (the children counted).
    std::string getDescription() const override;
};

}  // namespace stage

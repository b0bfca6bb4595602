/*
 * Builds a text from the node's tag and the count of all its children.
 */
#include "stage/tilemaps/TMXTiledMap.h"

#include "stage/foundation/StringUtils.h"

namespace stage {

std::string TMXTiledMap::getDescription() const {
    return StringUtils::format("<TMXTiledMap | Tag = %d, Layers = %d", _tag, static_cast<int>(_children.size()));
}

}  // namespace stage

/*
 * Describes a fast tile map in one line of text: its tag and how many children it has.
 */
#include "stage/tilemaps/FastTMXTiledMap.h"

#include "stage/foundation/StringUtils.h"

namespace stage::experimental {

std::string TMXTiledMap::getDescription() const {
    return StringUtils::format("<FastTMXTiledMap | Tag = %d, Layers = %d", _tag, static_cast<int>(_children.size()));
}

}  // namespace stage::experimental

/*
 * Answers two lookups for the map node by scanning the map's records: the tileset a layer draws
 * from, and an object group by name.
 */
#include "stage/tilemaps/TMXTiledMapBase.h"

namespace stage::tmx {

TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    const uint32_t cells = layerInfo->cellCount();
    const uint32_t* tiles = layerInfo->getTiles();
    if (tiles == nullptr || cells == 0) return nullptr;
    Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    // The highest tile id decides, so one pass finds it and the tilesets are then searched
    // from the last.
    uint32_t highest = 0;
    bool anyTile = false;
    for (uint32_t i = 0; i < cells; ++i) {
        if (tiles[i] == 0) continue;
        anyTile = true;
        // The flip bits are masked off, or a flipped tile would compare above every first GID.
        highest = std::max(highest, tiles[i] & kTMXTileGidMask);
    }
    if (!anyTile) return nullptr;
    // This relies on first GIDs rising in list order: with 1 and 101, a highest id of 150 picks
    // the second and 80 the first.
    for (ssize_t i = tilesets.size() - 1; i >= 0; --i) {
        TMXTilesetInfo* tileset = tilesets.at(i);
        if (highest >= static_cast<uint32_t>(tileset->getFirstGid())) return tileset;
    }
    return nullptr;
}

TMXObjectGroup* findObjectGroup(const Vector<TMXObjectGroup*>& groups, const std::string& groupName) {
    for (TMXObjectGroup* group : groups) {
        if (group->getGroupName() == groupName) return group;
    }
    return nullptr;
}

}  // namespace stage::tmx

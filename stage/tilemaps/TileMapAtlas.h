#pragma once

#include "stage/foundation/Value.h"
#include "stage/scene/AtlasNode.h"

#include <string>

namespace stage {

struct sImageTGA;

// A tile map without TMX: each pixel of a small 24- or 32-bit TGA image is a cell whose
// red value picks the tile from a sheet of equal items (0 = empty). Every non-empty cell
// is one quad, all drawn in one call; cell (0, 0) is the lower left and quads are ordered
// column by column. Cells outside the image, or any read or change after releaseMap, log
// and answer black or nothing.
class TileMapAtlas : public AtlasNode {
public:
    // Autoreleased; null when the sheet or the map image cannot be loaded, or the image is
    // not 24 or 32 bits per pixel.
    static TileMapAtlas* create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    TileMapAtlas() = default;
    ~TileMapAtlas() override;

    bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    // The cell's pixel (red, green, blue).
    Color3B getTileAt(const Vec2& position) const;
    // Changes a non-empty cell to a non-zero red value and rewrites its quad; empty cells
    // (no quad) stay empty.
    void setTile(const Color3B& tile, const Vec2& position);
    // Frees the map image; the quads stay.
    void releaseMap();

    // Decodes the map image (null on failure).
    void loadTGAfile(const std::string& file);
    void calculateItemsToRender();
    void updateAtlasValues() override;
    void updateAtlasValueAt(const Vec2& position, const Color3B& value, int index);

    sImageTGA* getTGAInfo() const { return _TGAInfo; }
    int getItemsToRender() const { return _itemsToRender; }
    // Quad index of the cell "x,y".
    const ValueMap& getPositionToAtlasIndex() const { return _posToAtlasIndex; }

protected:
    // The cell's first pixel byte, or null (with a log line) outside the image or after
    // releaseMap.
    unsigned char* pixelAt(const Vec2& position, const char* operation) const;

    ValueMap _posToAtlasIndex;
    int _itemsToRender = 0;
    sImageTGA* _TGAInfo = nullptr;  // owned
};

}  // namespace stage

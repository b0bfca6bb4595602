#pragma once

#include "stage/foundation/Types.h"
#include "stage/renderer/QuadCommand.h"
#include "stage/scene/Node.h"
#include "stage/scene/TextureProtocol.h"

#include <sys/types.h>

#include <string>

namespace stage {

class TextureAtlas;

// A run of equal tiles cut from one texture: the node owns a texture atlas whose quads a
// subclass fills (`updateAtlasValues`), and each frame hands the first "quads to draw"
// of them to the renderer as one quad command. Colours follow the premultiplied-alpha
// convention: with opacity-modifies-RGB on, the node colour is the base colour scaled by
// the displayed opacity.
class AtlasNode : public Node, public TextureProtocol {
public:
    // Autoreleased; null when the image cannot be loaded or the tile size is not positive.
    // Tile sizes are in the texture's points (pixels with ignore-content-scale-factor).
    static AtlasNode* create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);

    AtlasNode() = default;
    ~AtlasNode() override;
    AtlasNode(const AtlasNode&) = delete;
    AtlasNode& operator=(const AtlasNode&) = delete;

    // Loads the image through the director's texture cache.
    bool initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);
    // False (with a log line) for a null texture, a tile side below 1 or an atlas that
    // cannot hold `itemsToRender` quads.
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    // Fills the atlas's quads from the node's content: the subclass's hook.
    virtual void updateAtlasValues() {}

    Texture2D* getTexture() const override;
    // Replaces the atlas's texture, then updates the blend function and opacity-modifies-RGB.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retains the new atlas and releases the old one.
    void setTextureAtlas(TextureAtlas* textureAtlas);
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    // Counts tiles over the texture's pixels instead of its points; takes effect at the
    // next initialisation.
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }

    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }

    // One quad command for the first "quads to draw" quads; nothing without an atlas.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The base colour when opacity modifies RGB, else the node's.
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

protected:
    void calculateMaxItems();
    void updateBlendFunc();

    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    Color3B _colorUnmodified = Color3B();
    TextureAtlas* _textureAtlas = nullptr;  // owned
    bool _isOpacityModifyRGB = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    ssize_t _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;
    QuadCommand _quadCommand;
};

}  // namespace stage

/*
 * Shows a string as a single row of equal cells cut from a grid texture, with one quad for each
 * byte of text. The plist form of initWithString leads to the image-file form, and that to the
 * texture form, which sets up the atlas node and then calls setString. setString makes room in the
 * atlas, has updateAtlasValues fill in positions, texture coordinates and colours, and then sets
 * the content size and the number of quads to draw. A colour change takes the shorter path through
 * updateColor, which leaves the geometry alone.
 */
#include "stage/text/LabelAtlas.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/StringUtils.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "stage/text/CharMapDescription.h"

#include <cstring>

namespace stage {
namespace {

// Settles ownership for the creators: a label whose setup succeeded goes to the autorelease pool,
// a failed one is deleted here and the caller gets null.
LabelAtlas* made(LabelAtlas* label, bool ok) {
    if (ok) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

}  // namespace

// Runs no initWithString, so setString returns early for as long as the label has no texture
// atlas.
LabelAtlas* LabelAtlas::create() { return made(new LabelAtlas(), true); }

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startCharMap) {
    auto* label = new LabelAtlas();
    return made(label, label->initWithString(text, charMapFile, itemWidth, itemHeight, startCharMap));
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& fntFile) {
    auto* label = new LabelAtlas();
    return made(label, label->initWithString(text, fntFile));
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
    return initWithString(text, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& fntFile) {
    CharMapDescription description;
    if (!CharMapDescription::readFile(fntFile, description)) return false;
    return initWithString(text, description.imagePath, description.itemWidth, description.itemHeight,
                          description.firstChar);
}

bool LabelAtlas::initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    // Measured as the atlas node counts its tiles.
    if (texture != nullptr &&
        !CharMapDescription::gridHoldsACell(
            _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize(), itemWidth,
            itemHeight, "LabelAtlas"))
        return false;
    // A null texture skips the grid check above and is left to this call. The capacity asked for
    // is the text's length in bytes.
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(text.size()))) return false;
    // Must be set before setString, because updateAtlasValues subtracts it from each byte to find
    // the cell.
    _mapStartChar = startCharMap;
    setString(text);
    return true;
}

void LabelAtlas::setString(const std::string& label) {
    if (_textureAtlas == nullptr) return;
    const ssize_t length = static_cast<ssize_t>(label.size());
    // Capacity only grows here; a shorter text keeps the larger atlas.
    if (length > _textureAtlas->getCapacity() && !_textureAtlas->resizeCapacity(length)) {
        // Longer than any atlas can hold (or out of memory): keep the text shown.
        log("LabelAtlas: a text of %ld bytes does not fit an atlas", static_cast<long>(length));
        return;
    }
    // Assigned only once the quads are known to fit, and before updateAtlasValues, which reads it.
    _string = label;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    // The atlas's own total is not lowered for a shorter text: going from five bytes to two leaves
    // three old quads in it, and this count is what excludes them.
    _quadsToDraw = length;
}

void LabelAtlas::updateAtlasValues() {
    // A zero _itemsPerRow would otherwise be a divisor in the column and row calculation below.
    if (_itemsPerRow == 0 || _textureAtlas == nullptr) return;
    Texture2D* texture = _textureAtlas->getTexture();
    if (texture == nullptr) return;
    // Never more quads than the atlas holds.
    ssize_t n = static_cast<ssize_t>(_string.size());
    if (n > _textureAtlas->getCapacity()) n = _textureAtlas->getCapacity();

    const float tw = static_cast<float>(texture->getPixelsWide());
    const float th = static_cast<float>(texture->getPixelsHigh());
    // Item sizes are in points but the texture is measured in pixels, so a 16-point item at scale
    // factor 2 covers 32 pixels. With _ignoreContentScaleFactor set, item sizes count as pixels
    // already.
    const float scale = _ignoreContentScaleFactor ? 1.0f : Director::getInstance()->getContentScaleFactor();
    const float cellWidth = static_cast<float>(_itemWidth) * scale;
    const float cellHeight = static_cast<float>(_itemHeight) * scale;
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    const float w = static_cast<float>(_itemWidth);
    const float h = static_cast<float>(_itemHeight);

    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < n; ++i) {
        // Unsigned arithmetic: the 8-bit wrap without overflow for any first character.
        const unsigned byte = static_cast<unsigned char>(_string[static_cast<size_t>(i)]);
        // With a first character of '0' (48), the byte '3' (51) gives cell 3, while '.' (46) wraps
        // round to 254. At ten cells a row, 254 is column 4 of row 25.
        const int index = static_cast<unsigned char>(byte - static_cast<unsigned>(_mapStartChar));
        const int column = index % _itemsPerRow;
        const int row = index / _itemsPerRow;
        V3F_C4B_T2F_Quad& quad = quads[i];
        const float leftPx = static_cast<float>(column) * cellWidth;
        const float topPx = static_cast<float>(row) * cellHeight;
        // A cell past the image's edge (the wrap reaches every index up to 255) draws
        // nothing rather than sampling outside the texture.
        if (leftPx + cellWidth > tw + 0.5f || topPx + cellHeight > th + 0.5f) {
            // All four corners collapse to one point, so a later updateColor cannot make the quad
            // visible. The letter's place stays empty, since x below depends on i alone.
            std::memset(static_cast<void*>(&quad), 0, sizeof quad);
            continue;
        }
        // Column 3 of 32-pixel cells in a 256-pixel-wide texture spans 96/256 = 0.375 to 0.5. Rows
        // count down from v = 0 while vertex y grows upwards, so the top corners take the smaller
        // v.
        const float left = leftPx / tw;
        const float right = left + cellWidth / tw;
        const float top = topPx / th;
        const float bottom = top + cellHeight / th;
        const float x = static_cast<float>(i) * w;

        quad.bl.vertices = Vec3(x, 0, 0);
        quad.br.vertices = Vec3(x + w, 0, 0);
        quad.tl.vertices = Vec3(x, h, 0);
        quad.tr.vertices = Vec3(x + w, h, 0);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.br.texCoords = Tex2F(right, bottom);
        quad.tl.texCoords = Tex2F(left, top);
        quad.tr.texCoords = Tex2F(right, top);
        quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = color;
    }
    if (n > 0) {
        _textureAtlas->setDirty(true);
        const ssize_t total = _textureAtlas->getTotalQuads();
        // Raises the total by the shortfall only: with 3 quads counted and 5 written, it adds 2.
        if (n > total) _textureAtlas->increaseTotalQuadsWith(n - total);
    }
}

// Recolours the quads of the current text without touching vertices or texture coordinates, with
// the same capacity limit as updateAtlasValues.
void LabelAtlas::updateColor() {
    if (_textureAtlas == nullptr) return;
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    ssize_t n = static_cast<ssize_t>(_string.size());
    if (n > _textureAtlas->getCapacity()) n = _textureAtlas->getCapacity();
    // Written in place (which marks the atlas dirty, as updating each quad would).
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < n; ++i)
        quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
}

std::string LabelAtlas::getDescription() const {
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", _tag, _string.c_str());
}

}  // namespace stage

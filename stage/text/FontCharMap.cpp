/*
 * Builds a font from an image cut into equal cells. The three create overloads funnel into one
 * another, from description to image file to texture, so the checks on the texture and its grid
 * are made in one place, the last of them. createFontAtlas then walks the grid and gives the atlas
 * one letter per whole cell. The font keeps a plain pointer to the texture, so the texture has to
 * stay alive until the atlas has been made.
 */
#include "stage/text/FontCharMap.h"

#include "stage/foundation/Log.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "stage/text/CharMapDescription.h"
#include "stage/text/FontAtlas.h"

#include <new>

namespace stage {

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    CharMapDescription description;
    if (!CharMapDescription::readFile(plistFile, description)) return nullptr;
    return create(description.imagePath, description.itemWidth, description.itemHeight, description.firstChar);
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
    if (texture == nullptr) return nullptr;
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (texture == nullptr) {
        log("FontCharMap: no texture for cells of %d x %d", itemWidth, itemHeight);
        return nullptr;
    }
    // A cell side of 0 would divide by zero when the grid is counted, and a grid without
    // a whole cell would be a font without letters.
    if (!CharMapDescription::gridHoldsACell(texture->getContentSize(), itemWidth, itemHeight, "FontCharMap"))
        return nullptr;
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (font) font->autorelease();
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {}

int* FontCharMap::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.length());
    if (outNumLetters == 0) return nullptr;
    return new (std::nothrow) int[outNumLetters]();
}

FontAtlas* FontCharMap::createFontAtlas() {
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (atlas == nullptr) return nullptr;
    atlas->setCommonLineHeight(static_cast<float>(_itemHeight));

    const Size size = _texture->getContentSize();
    // The casts drop partial cells at the right and bottom edges: a 256 x 100 texture with 16 x 32
    // cells gives 16 tiles per row and 3 per column, and the last 4 points of height go unused.
    const int tilesPerColumn = static_cast<int>(size.height / static_cast<float>(_itemHeight));
    const int tilesPerRow = static_cast<int>(size.width / static_cast<float>(_itemWidth));

    FontLetterDefinition definition;
    definition.pageIndex = 0;
    definition.offsetX = 0;
    definition.offsetY = 0;
    definition.isValid = true;
    definition.width = static_cast<float>(_itemWidth);
    definition.height = static_cast<float>(_itemHeight);
    // The advance is in pixels while the cell's size stays in points: a 16-point cell at a content
    // scale factor of 2 advances 32.
    definition.advance =
        static_cast<int>(static_cast<float>(_itemWidth) * Director::getInstance()->getContentScaleFactor());

    // Codes follow the cells in reading order: with 16 tiles per row and a first code of 32, row
    // 1, column 2 is code 50 at u = 32, v = 32.
    int charId = _mapStartChar;
    for (int row = 0; row < tilesPerColumn; ++row) {
        for (int col = 0; col < tilesPerRow; ++col) {
            definition.charCode = static_cast<unsigned short>(charId);
            definition.u = static_cast<float>(_itemWidth * col);
            definition.v = static_cast<float>(_itemHeight * row);
            atlas->addLetterDefinition(definition);
            charId++;
        }
    }
    atlas->addTexture(_texture, 0);
    return atlas;
}

}  // namespace stage

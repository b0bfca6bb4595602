#pragma once

#include "stage/text/Font.h"

#include <string>

namespace stage {

class Texture2D;

// A fixed-grid character map: an image of equal cells in rows whose characters run in
// code order from a first character, made into a one-page atlas without kerning.
class FontCharMap : public Font {
public:
    // Each returns an autoreleased font, or null (with a log line) when the description is
    // invalid, the image cannot be loaded, there is no texture, or the texture does not
    // hold one whole cell (a cell side below 1 or larger than the texture). Item sizes
    // are in the texture's points.
    static FontCharMap* create(const std::string& plistFile);
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    // A zeroed array of the text's length (character maps have no kerning); null for an
    // empty text.
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    // One definition per whole cell of the texture, page 0 the texture (retained by the
    // atlas).
    FontAtlas* createFontAtlas() override;

protected:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

private:
    Texture2D* _texture;  // not retained: the atlas retains it
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

}  // namespace stage

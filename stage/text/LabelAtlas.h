#pragma once

#include "stage/scene/AtlasNode.h"
#include "stage/text/LabelProtocol.h"

#include <string>

namespace stage {

// A text drawn with one tile per byte from a character-map image: equal cells in rows,
// left to right from the top-left corner, holding the characters in code order from the
// first character. A byte's cell is (byte − first character) modulo 256.
class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // Empty, autoreleased; initialise it with one of the initWithString forms.
    static LabelAtlas* create();
    // Autoreleased; null (with a log line) when the image cannot be loaded or does not
    // hold one whole cell (a cell side below 1 or larger than the image). Cell sizes are
    // in the image's points.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                              int itemHeight, int startCharMap);
    // From a character-map description (property list); null when the description is
    // invalid or its image cannot be loaded or holds no whole cell.
    static LabelAtlas* create(const std::string& text, const std::string& fntFile);

    bool initWithString(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                        int startCharMap);
    bool initWithString(const std::string& text, const std::string& fntFile);
    bool initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);

    // Grows the atlas when the text is longer than it, refills the quads and sets the
    // content size to (length × item width, item height).
    void setString(const std::string& label) override;
    const std::string& getString() const override { return _string; }

    // Fills one quad a byte. A cell outside the image gets an empty quad, so nothing is
    // read past the texture's edge.
    void updateAtlasValues() override;
    std::string getDescription() const override;

protected:
    void updateColor() override;

    std::string _string;
    int _mapStartChar = 0;
};

}  // namespace stage

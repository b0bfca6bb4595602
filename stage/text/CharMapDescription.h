#pragma once

#include "stage/foundation/Value.h"
#include "stage/foundation/math/Geometry.h"

#include <string>

namespace stage {

// A character-map description: a property list naming a grid image of equal cells whose
// characters run in code order from a first character. Read by the fixed-grid label and
// the character-map font; the keys are "textureFilename", "itemWidth", "itemHeight" and
// "firstChar" (other keys are not read).
//
// The reader validates what it hands out: a description that lacks a key, names no image,
// or gives a cell size that is not a whole number from 1 to kMaxItemSize pixels (or that
// becomes 0 points at the content scale factor) is refused with a log line, so callers
// never divide by a zero cell size.
class CharMapDescription {
public:
    // Largest cell side accepted, in pixels: no texture the engine loads is wider.
    static constexpr int kMaxItemSize = 16384;

    // Full path of the grid image: the description's folder + "textureFilename".
    std::string imagePath;
    // Cell size in points: the pixel size ÷ content scale factor, truncated; at least 1.
    int itemWidth = 0;
    int itemHeight = 0;
    // Code of the character in the first cell.
    int firstChar = 0;

    // Finds the file through FileUtils and reads it at the director's content scale
    // factor. False (with a log line naming the file and the fault) when the file cannot
    // be read or the description is invalid; `out` is then left unchanged.
    static bool readFile(const std::string& file, CharMapDescription& out);
    // The same checks on a dictionary already read; `fullPath` is the description's path
    // (its folder prefixes the image name; a path without "/" is taken whole as the
    // folder). `contentScaleFactor` must be positive.
    static bool readDictionary(const ValueMap& dict, const std::string& fullPath, float contentScaleFactor,
                               CharMapDescription& out);

    // True when an image of `imageSize` holds at least one whole cell of
    // `itemWidth` x `itemHeight` (the same units). A grid without a cell would make a
    // label without letters, so its makers refuse it: false with a log line that starts
    // with `who`.
    static bool gridHoldsACell(const Size& imageSize, int itemWidth, int itemHeight, const char* who);
};

}  // namespace stage

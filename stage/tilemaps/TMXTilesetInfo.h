#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/Types.h"
#include "stage/foundation/math/Geometry.h"

#include <string>

namespace stage {

// One tile sheet of a map: where its tiles lie in the image and which GIDs they take.
class TMXTilesetInfo : public Ref {
public:
    TMXTilesetInfo() = default;
    ~TMXTilesetInfo() override = default;

    // The pixel rectangle of a GID's tile in the sheet (flag bits ignored).
    Rect getRectForGID(uint32_t gid) const;

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    int getFirstGid() const { return _firstGid; }
    void setFirstGid(int firstGid) { _firstGid = firstGid; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& size) { _tileSize = size; }
    int getSpacing() const { return _spacing; }
    void setSpacing(int spacing) { _spacing = spacing; }
    int getMargin() const { return _margin; }
    void setMargin(int margin) { _margin = margin; }
    const std::string& getSourceImage() const { return _sourceImage; }
    void setSourceImage(const std::string& image) { _sourceImage = image; }
    // Pixels; written by the first layer that loads the sheet.
    const Size& getImageSize() const { return _imageSize; }
    void setImageSize(const Size& size) { _imageSize = size; }

    std::string _name;
    int _firstGid = 0;
    Size _tileSize;
    int _spacing = 0;
    int _margin = 0;
    std::string _sourceImage;
    Size _imageSize;
};

}  // namespace stage

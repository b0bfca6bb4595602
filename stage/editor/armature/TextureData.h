#pragma once

#include <string>

#include "stage/editor/armature/ContourData.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"

namespace editor {

// One image part (a sub-texture of a sprite sheet) used by armature displays.
class TextureData : public stage::Ref {
public:
    static TextureData* create();

    TextureData() = default;
    ~TextureData() override = default;

    virtual bool init() { return true; }

    // Appends, retaining.
    void addContourData(ContourData* contourData);
    // The contour at `index`, or null outside the list.
    ContourData* getContourData(int index);

    float height = 0.0f;
    float width = 0.0f;
    // Fractions of width and height.
    float anchorX = 0.5f;
    float anchorY = 0.5f;
    std::string name;
    stage::Vector<ContourData*> contours;
};

}  // namespace editor

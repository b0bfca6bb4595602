#pragma once

#include <vector>

#include "stage/editor/armature/ContourData.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/math/Vec2.h"

namespace editor {

// One collision contour of a bone's image and its points as last placed by the detector.
class ColliderBody : public stage::Ref {
public:
    // Retains the contour; the calculated list starts with one (0, 0) per contour point.
    explicit ColliderBody(ContourData* contourData);
    ~ColliderBody() override;

    virtual const std::vector<stage::Vec2>& getCalculatedVertexList() const { return calculatedVertexList; }
    ContourData* getContourData() const { return contourData; }

private:
    friend class ColliderDetector;
    std::vector<stage::Vec2> calculatedVertexList;
    ContourData* contourData = nullptr;
};

}  // namespace editor

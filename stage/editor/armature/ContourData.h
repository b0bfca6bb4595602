#pragma once

#include <vector>

#include "stage/foundation/Ref.h"
#include "stage/foundation/math/Vec2.h"

namespace editor {

// One collision polygon of an image part, its vertices in the order added.
class ContourData : public stage::Ref {
public:
    static ContourData* create();

    ContourData() = default;
    ~ContourData() override = default;

    virtual bool init() { return true; }
    // Appends a copy of the point.
    virtual void addVertex(stage::Vec2& vertex);

    std::vector<stage::Vec2> vertices;
};

}  // namespace editor

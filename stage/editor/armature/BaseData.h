#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/Types.h"

namespace editor {

// The transform and colour of a bone or a keyframe. Rotation is carried by the two skews
// (radians).
class BaseData : public stage::Ref {
public:
    static BaseData* create();

    BaseData() = default;
    ~BaseData() override = default;

    // Copies all thirteen fields.
    virtual void copy(const BaseData* other);
    // Makes this record `to` minus `from`. With `limit` each skew difference is brought
    // into [-pi, pi] once; the extra turns of `to` are added to the skews either way.
    // zOrder and extraTurns of this record are left alone.
    virtual void subtract(BaseData* from, BaseData* to, bool limit);
    virtual void setColor(const stage::Color4B& color);
    // Each channel taken to 8 bits.
    virtual stage::Color4B getColor();

    float x = 0.0f;
    float y = 0.0f;
    int zOrder = 0;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // Whole turns added while tweening towards this frame.
    float extraTurns = 0.0f;
    bool hasColor = false;
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

}  // namespace editor

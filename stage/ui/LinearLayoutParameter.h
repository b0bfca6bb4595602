#pragma once

#include "stage/ui/LayoutParameter.h"

namespace stage::ui {

// Placement in a vertical or horizontal layout: margin and gravity. A vertical layout
// reads RIGHT and CENTER_HORIZONTAL (anything else: left); a horizontal one reads BOTTOM
// and CENTER_VERTICAL (anything else: top).
class LinearLayoutParameter : public LayoutParameter {
public:
    enum class LinearGravity { NONE, LEFT, TOP, RIGHT, BOTTOM, CENTER_VERTICAL, CENTER_HORIZONTAL };

    static LinearLayoutParameter* create();

    LinearLayoutParameter() : LayoutParameter(Type::LINEAR) {}

    void setGravity(LinearGravity gravity) { _linearGravity = gravity; }
    LinearGravity getGravity() const { return _linearGravity; }

    LayoutParameter* createCloneInstance() override;
    // The margin, and the gravity when `model` is linear too.
    void copyProperties(LayoutParameter* model) override;

protected:
    LinearGravity _linearGravity = LinearGravity::NONE;
};

}  // namespace stage::ui

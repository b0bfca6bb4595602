#pragma once

namespace stage::ui {

class LayoutParameter;

// How a layout manager reads a child's current layout parameter.
class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    // The parameter of the current kind, or null.
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

}  // namespace stage::ui

#pragma once

#include "stage/foundation/Ref.h"
#include "stage/ui/Margin.h"

namespace stage::ui {

// How a widget is placed by its parent layout: the base kind holds only the margin.
// Subclasses add a gravity (linear) or an alignment rule (relative).
class LayoutParameter : public Ref {
public:
    enum class Type { NONE = 0, LINEAR = 1, RELATIVE = 2 };

    static LayoutParameter* create();

    LayoutParameter() = default;
    ~LayoutParameter() override = default;

    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutParameterType; }

    // A new parameter of the same class with the same settings (autoreleased).
    LayoutParameter* clone();
    virtual LayoutParameter* createCloneInstance();
    // Copies what this class knows of `model` (the base: the margin).
    virtual void copyProperties(LayoutParameter* model);

protected:
    explicit LayoutParameter(Type type) : _layoutParameterType(type) {}

    Margin _margin;
    Type _layoutParameterType = Type::NONE;
};

}  // namespace stage::ui

/*
 * Creates and clones the base placement settings: clone() lets the virtual createCloneInstance()
 * pick the class and copyProperties() fill it, so a subclass overrides those two; failed
 * allocation yields null.
 */
#include "stage/ui/LayoutParameter.h"

#include <new>

namespace stage::ui {

LayoutParameter* LayoutParameter::create() {
    auto* parameter = new (std::nothrow) LayoutParameter();
    if (parameter) parameter->autorelease();
    return parameter;
}

LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* copy = createCloneInstance();
    if (copy) copy->copyProperties(this);
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance() { return LayoutParameter::create(); }

void LayoutParameter::copyProperties(LayoutParameter* model) {
    if (model) _margin = model->_margin;
}

}  // namespace stage::ui

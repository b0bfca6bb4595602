/*
 * Creates, clones and copies linear placement settings; copying takes the margin through the base
 * class first, and a null or non-linear model leaves the gravity as it was.
 */
#include "stage/ui/LinearLayoutParameter.h"

#include <new>

namespace stage::ui {

LinearLayoutParameter* LinearLayoutParameter::create() {
    auto* parameter = new (std::nothrow) LinearLayoutParameter();
    if (parameter) parameter->autorelease();
    return parameter;
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() { return LinearLayoutParameter::create(); }

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) setGravity(linear->_linearGravity);
}

}  // namespace stage::ui

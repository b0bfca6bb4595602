#pragma once

#include "stage/extension/Control.h"

namespace stage {
class Ref;
class Node;
}  // namespace stage

namespace builder {

using SEL_MenuHandler = void (stage::Ref::*)(stage::Ref*);
using SEL_CallFuncN = void (stage::Ref::*)(stage::Node*);

// Implemented by owners and document roots that resolve the handler names of a
// native-bound document.
class SBSelectorResolver {
public:
    virtual ~SBSelectorResolver() = default;
    virtual SEL_MenuHandler resolveMenuItemHandler(stage::Ref* target, const char* selectorName) = 0;
    virtual SEL_CallFuncN resolveCallFuncHandler(stage::Ref* /*target*/, const char* /*selectorName*/) {
        return nullptr;
    }
    virtual stage::extension::Control::Handler resolveControlHandler(stage::Ref* target,
                                                                     const char* selectorName) = 0;
};

}  // namespace builder

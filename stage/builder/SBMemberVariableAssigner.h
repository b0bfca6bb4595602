#pragma once

#include "stage/foundation/Value.h"

namespace stage {
class Ref;
class Node;
}  // namespace stage

namespace builder {

// Implemented by owners, document roots and nodes that take named nodes and custom
// properties of a native-bound document.
class SBMemberVariableAssigner {
public:
    virtual ~SBMemberVariableAssigner() = default;
    virtual bool assignMemberVariable(stage::Ref* target, const char* memberName, stage::Node* node) = 0;
    virtual bool assignCustomProperty(stage::Ref* /*target*/, const char* /*memberName*/,
                                      const stage::Value& /*value*/) {
        return false;
    }
};

}  // namespace builder

#pragma once

#include "stage/foundation/Types.h"

namespace stage {

// Nodes that draw with a blend function of their own expose it through this interface.
class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;

    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

}  // namespace stage

#pragma once

#include "stage/foundation/Ref.h"

namespace stage::ui {

class LayoutProtocol;

// Places a container's widget children from their layout parameters, for one pass.
// Managers only set positions; sizes stay as they are.
class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    virtual void doLayout(LayoutProtocol* layout) = 0;
};

}  // namespace stage::ui

#pragma once

#include "stage/ui/LayoutManager.h"

namespace stage::ui {

// Stacks the children with linear parameters from the top down, in child order.
class LinearVerticalLayoutManager : public LayoutManager {
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

}  // namespace stage::ui

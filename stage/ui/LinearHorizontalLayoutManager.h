#pragma once

#include "stage/ui/LayoutManager.h"

namespace stage::ui {

// Lines the children with linear parameters up from the left, in child order.
class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

}  // namespace stage::ui

#pragma once

#include "stage/ui/Layout.h"

namespace stage::ui {

// A layout whose layout type is vertical from creation on.
class VBox : public Layout {
public:
    static VBox* create();
    // With that content size.
    static VBox* create(const Size& size);

    bool init() override;
    virtual bool initWithSize(const Size& size);
};

}  // namespace stage::ui

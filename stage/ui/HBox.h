#pragma once

#include "stage/ui/Layout.h"

namespace stage::ui {

// A layout whose layout type is horizontal from creation on.
class HBox : public Layout {
public:
    static HBox* create();
    // With that content size.
    static HBox* create(const Size& size);

    bool init() override;
    virtual bool initWithSize(const Size& size);
};

}  // namespace stage::ui

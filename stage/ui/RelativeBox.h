#pragma once

#include "stage/ui/Layout.h"

namespace stage::ui {

// A layout whose layout type is relative from creation on.
class RelativeBox : public Layout {
public:
    static RelativeBox* create();
    // With that content size.
    static RelativeBox* create(const Size& size);

    bool init() override;
    virtual bool initWithSize(const Size& size);
};

}  // namespace stage::ui

#pragma once

#include "stage/actions/GridAction.h"

namespace stage {

// Slides the columns of the picture out, alternately down (even columns) and up, by a
// whole window height at the end.
class SplitCols : public TiledGrid3DAction {
public:
    // A grid of `columns` columns and one row. Null when the duration or column count is
    // refused.
    static SplitCols* create(float duration, unsigned int columns);

    bool initWithDuration(float duration, unsigned int columns);

    SplitCols* clone() const override;
    // Takes the window size in pixels.
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    SplitCols() = default;

    unsigned int _columns = 0;
    Size _winSize;
};

}  // namespace stage

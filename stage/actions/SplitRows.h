#pragma once

#include "stage/actions/GridAction.h"

namespace stage {

// Slides the rows of the picture out sideways, alternately left (even rows) and right,
// by a whole window width at the end.
class SplitRows : public TiledGrid3DAction {
public:
    // A grid of one column and `rows` rows. Null when the duration or row count is refused.
    static SplitRows* create(float duration, unsigned int rows);

    bool initWithDuration(float duration, unsigned int rows);

    SplitRows* clone() const override;
    // Takes the window size in pixels.
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    SplitRows() = default;

    unsigned int _rows = 0;
    Size _winSize;
};

}  // namespace stage

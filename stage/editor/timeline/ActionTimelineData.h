#pragma once

#include "stage/foundation/Ref.h"

namespace editor::timeline {

// A node's user object naming the action tag by which timelines find it.
class ActionTimelineData : public stage::Ref {
public:
    static ActionTimelineData* create(int actionTag);
    bool init(int actionTag);
    void setActionTag(int actionTag) { _actionTag = actionTag; }
    int getActionTag() const { return _actionTag; }

protected:
    int _actionTag = 0;
};

}  // namespace editor::timeline

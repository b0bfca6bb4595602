#pragma once

#include "stage/scene/Node.h"

#include <sys/types.h>

namespace stage::extension {

// One cell of a table view; index -1 while it is not in use.
class TableViewCell : public Node {
public:
    static TableViewCell* create();

    TableViewCell() = default;

    void reset() { _idx = -1; }
    ssize_t getIdx() const { return _idx; }
    void setIdx(ssize_t idx) { _idx = idx; }
    // The older names.
    ssize_t getObjectID() const { return _idx; }
    void setObjectID(ssize_t idx) { _idx = idx; }

private:
    ssize_t _idx = -1;
};

}  // namespace stage::extension

#pragma once

#include <sys/types.h>

#include <vector>

namespace stage {

class RenderCommand;

// The commands of one render group for the current frame, split by global z order into
// a negative, a zero and a positive list. Commands are not owned.
class RenderQueue {
public:
    // The lists, in the order they are drawn.
    enum List { NEGATIVE_Z = 0, ZERO_Z = 1, POSITIVE_Z = 2, LIST_COUNT = 3 };

    void push_back(RenderCommand* command);
    ssize_t size() const;
    // Sorts the negative and positive lists by global z; the zero list keeps insertion order.
    void sort();
    // Counted across the negative, zero and positive lists; null past the end.
    RenderCommand* operator[](ssize_t index) const;
    // One list. A command added goes at the end of its list, so the positions of those
    // already there hold until the queue is cleared.
    const std::vector<RenderCommand*>& list(List which) const { return _lists[which]; }
    void clear();

protected:
    std::vector<RenderCommand*> _lists[LIST_COUNT];
};

}  // namespace stage

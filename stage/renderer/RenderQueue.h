#pragma once

#include <sys/types.h>

#include <vector>

namespace stage {

class RenderCommand;

// The commands of one render group for the current frame, split by global z order into
// a negative, a zero and a positive list. Commands are not owned.
class RenderQueue {
public:
    void push_back(RenderCommand* command);
    ssize_t size() const;
    // Sorts the negative and positive lists by global z; the zero list keeps insertion order.
    void sort();
    // Counted across the negative, zero and positive lists; null past the end.
    RenderCommand* operator[](ssize_t index) const;
    void clear();

protected:
    std::vector<RenderCommand*> _queueNegZ;
    std::vector<RenderCommand*> _queue0;
    std::vector<RenderCommand*> _queuePosZ;
};

}  // namespace stage

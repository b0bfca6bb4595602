#include "stage/renderer/RenderQueue.h"

#include "stage/renderer/RenderCommand.h"

#include <algorithm>

namespace stage {

namespace {
bool compareRenderCommand(RenderCommand* a, RenderCommand* b) {
    return a->getGlobalOrder() < b->getGlobalOrder();
}
}  // namespace

void RenderQueue::push_back(RenderCommand* command) {
    const float z = command->getGlobalOrder();
    if (z < 0)
        _lists[NEGATIVE_Z].push_back(command);
    else if (z > 0)
        _lists[POSITIVE_Z].push_back(command);
    else
        _lists[ZERO_Z].push_back(command);  // zero, and NaN
}

ssize_t RenderQueue::size() const {
    return static_cast<ssize_t>(_lists[NEGATIVE_Z].size() + _lists[ZERO_Z].size() + _lists[POSITIVE_Z].size());
}

void RenderQueue::sort() {
    // Stable: commands of equal global z keep the order they were added in, so nodes that
    // share a z don't swap places from one frame to the next.
    std::stable_sort(_lists[NEGATIVE_Z].begin(), _lists[NEGATIVE_Z].end(), compareRenderCommand);
    std::stable_sort(_lists[POSITIVE_Z].begin(), _lists[POSITIVE_Z].end(), compareRenderCommand);
}

RenderCommand* RenderQueue::operator[](ssize_t index) const {
    if (index < 0) return nullptr;
    size_t i = static_cast<size_t>(index);
    for (const std::vector<RenderCommand*>& commands : _lists) {
        if (i < commands.size()) return commands[i];
        i -= commands.size();
    }
    return nullptr;
}

void RenderQueue::clear() {
    for (std::vector<RenderCommand*>& commands : _lists) commands.clear();
}

}  // namespace stage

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
        _queueNegZ.push_back(command);
    else if (z > 0)
        _queuePosZ.push_back(command);
    else
        _queue0.push_back(command);  // zero, and NaN
}

ssize_t RenderQueue::size() const {
    return static_cast<ssize_t>(_queueNegZ.size() + _queue0.size() + _queuePosZ.size());
}

void RenderQueue::sort() {
    // Stable: commands of equal global z keep the order they were added in, so nodes that
    // share a z don't swap places from one frame to the next.
    std::stable_sort(_queueNegZ.begin(), _queueNegZ.end(), compareRenderCommand);
    std::stable_sort(_queuePosZ.begin(), _queuePosZ.end(), compareRenderCommand);
}

RenderCommand* RenderQueue::operator[](ssize_t index) const {
    if (index < 0) return nullptr;
    size_t i = static_cast<size_t>(index);
    if (i < _queueNegZ.size()) return _queueNegZ[i];
    i -= _queueNegZ.size();
    if (i < _queue0.size()) return _queue0[i];
    i -= _queue0.size();
    if (i < _queuePosZ.size()) return _queuePosZ[i];
    return nullptr;
}

void RenderQueue::clear() {
    _queueNegZ.clear();
    _queue0.clear();
    _queuePosZ.clear();
}

}  // namespace stage

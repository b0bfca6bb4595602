#pragma once

#include <functional>
#include <string>
#include <vector>

namespace stage {

class Node;

namespace utils {

// The descendants of node that Node::enumerateChildren(name, ...) reports, in its order.
std::vector<Node*> findChildren(const Node& node, const std::string& name);

// Saves the next frame, as drawn, to filename (relative names go into the writable
// folder) as RGB, then calls afterCaptured (when set) with the result and the full path.
// Each request draws and calls back once, also when several are made in one frame.
void captureScreen(const std::function<void(bool succeeded, const std::string& outputFile)>& afterCaptured,
                   const std::string& filename);

// Reads the frame buffer and saves it; runs inside the render pass.
void onCaptureScreen(const std::function<void(bool, const std::string&)>& afterCaptured,
                     const std::string& filename);

}  // namespace utils
}  // namespace stage

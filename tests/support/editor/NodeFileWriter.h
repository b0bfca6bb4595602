#pragma once

// The project's own writer of node files (the newer editor's animated node trees, JSON
// only): from a node tree and an action timeline built in code it writes the document
// ("textures", "texturesPng", "nodeTree", "action") so that tests read it back and
// compare node by node and keyframe by keyframe.
//
// Every node is written with all of its common properties; its class is "Sprite" for a
// sprite and "Node" otherwise, unless the content names another class for it (with extra
// option members, e.g. a sprite's or a sub-graph's "fileName"). The action tag is the one
// of the node's ActionTimelineData (0 without). Timelines are written in the action's
// order, each keyframe with its frame index, tween flag and the keys of its kind.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "stage/editor/timeline/ActionTimeline.h"

namespace stage {
class Node;
}

namespace stage::test {

struct NodeFileNode {
    std::string className;  // empty: "Sprite" or "Node" by the node's type
    std::string options;    // extra members of "options", as JSON text without braces
};

struct NodeFileContent {
    stage::Node* root = nullptr;                           // not owned; none: no "nodeTree"
    const editor::timeline::ActionTimeline* action = nullptr;  // none: no "action"
    std::vector<std::pair<std::string, std::string>> sheets;  // ("textures", "texturesPng") pairs
    std::map<const stage::Node*, NodeFileNode> nodes;
};

std::string writeNodeFile(const NodeFileContent& content);
// The "frameType" name of a keyframe's kind.
std::string nodeFileFrameType(const editor::timeline::Frame* frame);

}  // namespace stage::test

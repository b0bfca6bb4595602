#pragma once

// Node files for the reader tests: a small animated tree built in code, written by the
// node file writer.
#include <string>

#include "TimelineTestSupport.h"
#include "support/editor/NodeFileWriter.h"

namespace stage::test {

// A node object of `className` with option members and children (JSON texts).
inline std::string nodeObject(const std::string& className, const std::string& options,
                              const std::string& children = "") {
    return "{\"classname\":\"" + className + "\",\"options\":{" + options + "},\"children\":[" + children + "]}";
}

// A node file around a node tree and an action section (JSON texts; empty leaves out).
inline std::string nodeFile(const std::string& tree, const std::string& action = "", const std::string& extra = "") {
    std::string text = "{" + extra;
    if (!tree.empty()) text += std::string(text.size() > 1 ? "," : "") + "\"nodeTree\":" + tree;
    if (!action.empty()) text += std::string(text.size() > 1 ? "," : "") + "\"action\":" + action;
    return text + "}";
}

// A two-node tree (root tag 1, child `childTag`) and an action of `duration` frames moving
// the child's x from 0 to `duration`.
struct MovingTree {
    Node* root = nullptr;
    Node* child = nullptr;
    editor::timeline::ActionTimeline* action = nullptr;

    explicit MovingTree(int duration = 10, int childTag = 2) {
        using namespace editor::timeline;
        root = taggedNode(1);
        root->setVisible(true);
        child = taggedNode(childTag);
        root->addChild(child);
        action = ActionTimeline::create();
        action->setDuration(duration);
        Timeline* timeline = Timeline::create();
        timeline->setActionTag(childTag);
        auto* first = PositionFrame::create();
        auto* last = PositionFrame::create();
        last->setFrameIndex(unsigned(duration));
        last->setPosition(Vec2(float(duration), 0));
        timeline->addFrame(first);
        timeline->addFrame(last);
        action->addTimeline(timeline);
    }
    std::string file() const {
        NodeFileContent content;
        content.root = root;
        content.action = action;
        return writeNodeFile(content);
    }
};

}  // namespace stage::test

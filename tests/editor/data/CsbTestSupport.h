#pragma once

// Shared by the packed-file tests: a small tree with every node form, a walk that records
// what the five node operations say, and log capture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage/editor/data/CsbLoader.h"
#include "stage/foundation/Log.h"
#include "support/LogCapture.h"
#include "support/editor/CsbWriter.h"

namespace stage::test {

// What the node operations say of one node, in the tree's pre-order.
struct CsbSeen {
    int depth;
    int type;
    std::string name;
    std::string value;
    int children;

    bool operator==(const CsbSeen& o) const {
        return depth == o.depth && type == o.type && name == o.name && value == o.value && children == o.children;
    }
};

inline std::ostream& operator<<(std::ostream& out, const CsbSeen& s) {
    return out << "{" << s.depth << ", " << s.type << ", \"" << s.name << "\", \"" << s.value << "\", " << s.children
               << "}";
}

inline void walkCsb(editor::CsbLoader& loader, editor::stExpCsbNode* node, int depth, std::vector<CsbSeen>& out) {
    out.push_back({depth, node->GetType(&loader), node->GetName(&loader), node->GetValue(&loader),
                   node->GetChildNum()});
    editor::stExpCsbNode* children = node->GetChildArray(&loader);
    for (int i = 0; i < node->GetChildNum(); ++i) walkCsb(loader, children + i, depth + 1, out);
}

inline std::vector<CsbSeen> walkCsb(editor::CsbLoader& loader) {
    std::vector<CsbSeen> seen;
    if (loader.GetRootNode() != nullptr) walkCsb(loader, loader.GetRootNode(), 0, seen);
    return seen;
}

// Kinds: 0 "Root" with one attribute of each letter, 1 "Child" with one text.
// Pre-order: 0 root, 1-5 its attributes, 6 object "child" with 7 its attribute, 8 an
// object named by its kind, 9 array "items" with 10-13 leaves.
inline CsbTree everyNodeForm() {
    CsbTree tree;
    tree.kinds = {{"Root", {{'N', "nothing"}, {'O', "off"}, {'P', "on"}, {'S', "title"}, {'T', "count"}}, 7},
                  {"Child", {{'S', "text"}}, 0}};
    tree.root = CsbNode::object(
        0, "",
        {CsbNode::attribute(0, 0, "null"), CsbNode::attribute(0, 1, "0"), CsbNode::attribute(0, 2, "1"),
         CsbNode::attribute(0, 3, "hello"), CsbNode::attribute(0, 4, "42.5"),
         CsbNode::object(1, "child", {CsbNode::attribute(1, 0, "inner")}), CsbNode::object(1, ""),
         CsbNode::array("items", {CsbNode::leaf(6, "n", "7"), CsbNode::leaf(5, "s", "null"), CsbNode::leaf(1, "b", "0"),
                                  CsbNode::leaf(0, "z", "null")})});
    return tree;
}

inline const std::vector<CsbSeen>& everyNodeFormSeen() {
    static const std::vector<CsbSeen> seen = {
        {0, 3, "Root", "", 8},       {1, 0, "nothing", "null", 0}, {1, 1, "off", "0", 0},   {1, 2, "on", "1", 0},
        {1, 5, "title", "hello", 0}, {1, 6, "count", "42.5", 0},   {1, 3, "child", "child", 1},
        {2, 5, "text", "inner", 0},  {1, 3, "Child", "", 0},       {1, 4, "items", "items", 4},
        {2, 6, "n", "7", 0},         {2, 5, "s", "", 0},           {2, 1, "b", "0", 0},     {2, 0, "z", "null", 0}};
    return seen;
}

// Names the plain (false) and compressed (true) runs of a test over both forms.
inline std::string csbFormName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "compressed" : "plain";
}

using CsbLogCapture = LogCapture;

}  // namespace stage::test

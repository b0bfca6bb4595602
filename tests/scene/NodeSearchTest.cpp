/*
 * Tests the search that hands the descendants of a node to a callback when their names match a
 * pattern. The fixture builds one fixed tree and gives its nodes labels, so that the five nodes
 * named "leaf" can be told apart. The tests compare the labels in the order in which the callback
 * receives them, then stop the search early and change the tree while it runs.
 */
#include "NodeTestSupport.h"

#include <map>
#include <string>
#include <vector>

namespace stage {
namespace {

using test::NodeTest;

// root
//   layer            (tag 1)
//     enemy1
//     enemy2
//       leaf
//     leaf
//   enemy
//     leaf
//   "" (empty name)
//     leaf
//     ab
//   leaf
class NodeSearchTest : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        root = make("root");
        Node* layer = add(root, "layer");
        add(layer, "enemy1");
        // add() returns the new child, so the inner call serves as the parent of the outer one.
        add(add(layer, "enemy2"), "leaf", "enemy2/leaf");
        add(layer, "leaf", "layer/leaf");
        add(add(root, "enemy"), "leaf", "enemy/leaf");
        Node* unnamed = add(root, "");
        add(unnamed, "leaf", "(empty)/leaf");
        add(unnamed, "ab", "(empty)/ab");
        add(root, "leaf", "root/leaf");
    }

    // Adds a named child; `label` is what the search reports for it (its name by default).
    Node* add(Node* parent, const std::string& name, const std::string& label = "") {
        Node* child = make(name);
        parent->addChild(child);
        // The map is keyed by node because names repeat; the label says which of the equal names
        // was found.
        labels[child] = label.empty() ? name : label;
        return child;
    }

    // The callback returns true to end the search. With stopAfter 3 that happens at the third
    // match; the default of -1 lets the search run to its end.
    std::vector<std::string> search(const std::string& pattern, int stopAfter = -1) {
        std::vector<std::string> found;
        root->enumerateChildren(pattern, [&](Node* node) {
            found.push_back(labels[node]);
            return stopAfter > 0 && static_cast<int>(found.size()) >= stopAfter;
        });
        return found;
    }

    Node* root = nullptr;
    std::map<Node*, std::string> labels;
};

TEST_F(NodeSearchTest, PathPatterns) {
    struct Case {
        const char* pattern;
        std::vector<std::string> expected;
    };
    // The order of the labels is checked too. In "//leaf" a parent's own children are matched
    // before the search goes deeper: "root/leaf" comes first although it was added last, and
    // "layer/leaf" comes before "enemy2/leaf".
    const Case cases[] = {
        {"enemy", {"enemy"}},
        {"enemy[0-9]+", {}},  // direct children only
        {"layer", {"layer"}},
        {"layer/enemy[0-9]+", {"enemy1", "enemy2"}},
        {"layer/enemy2/leaf", {"enemy2/leaf"}},
        {"layer/leaf", {"layer/leaf"}},
        {"//leaf", {"root/leaf", "layer/leaf", "enemy2/leaf", "enemy/leaf", "(empty)/leaf"}},
        {"//enemy[0-9]*", {"enemy", "enemy1", "enemy2"}},
        {"leaf/..", {"layer/leaf", "enemy/leaf"}},  // [[:alnum:]]+/leaf: the empty name does not match
        {"ab", {}},
        {"/..", {"(empty)/ab"}},  // length 3: split at "/": "" then ".."
        {"lea", {}},                // whole-name match only
        {".*", {"layer", "enemy", "", "root/leaf"}},
        {"[unclosed", {}},           // a malformed pattern matches nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(search(c.pattern), c.expected);
    }
}

TEST_F(NodeSearchTest, CallbackStopsTheSearch) {
    EXPECT_EQ(search("//leaf", 1), std::vector<std::string>{"root/leaf"});
    EXPECT_EQ(search("//leaf", 3), (std::vector<std::string>{"root/leaf", "layer/leaf", "enemy2/leaf"}));
}

TEST_F(NodeSearchTest, CallbackMayRemoveWhatItFinds) {
    std::vector<std::string> found;
    root->enumerateChildren("//leaf", [&](Node* node) {
        found.push_back(labels[node]);
        // Taking a leaf out of its parent's child list during the walk must not make the search
        // skip the others. The removed nodes stay valid because the autorelease pool still holds
        // them until TearDown.
        node->removeFromParent();
        return false;
    });
    EXPECT_EQ(found.size(), 5u);
    found.clear();
    EXPECT_TRUE(search("//leaf").empty());
}

}  // namespace
}  // namespace stage

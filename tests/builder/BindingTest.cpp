#include "SbiTestSupport.h"
#include "stage/builder/NodeLoaderListener.h"
#include "stage/builder/SBMemberVariableAssigner.h"
#include "stage/scene/Node.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using W = SbiWriter;
using SbiBinding = SbiTest;

// An owner that takes one named member and records what it is offered.
class AssigningOwner : public Ref, public builder::SBMemberVariableAssigner {
public:
    bool assignMemberVariable(Ref* target, const char* name, Node* node) override {
        offered.push_back(name);
        if (target != this || std::string(name) != "hero") return false;
        hero = node;
        return true;
    }
    std::vector<std::string> offered;
    Node* hero = nullptr;
};

// A fallback assigner and listener given to the reader itself.
class ReaderHooks : public builder::SBMemberVariableAssigner, public builder::NodeLoaderListener {
public:
    bool assignMemberVariable(Ref*, const char* name, Node*) override {
        members.push_back(name);
        return true;
    }
    bool assignCustomProperty(Ref*, const char* name, const Value& value) override {
        custom.push_back(std::string(name) + "=" + value.asString());
        return true;
    }
    void nodeLoaded(Node* node, builder::NodeLoader*) override { loaded.push_back(node->getTag()); }
    std::vector<std::string> members;
    std::vector<std::string> custom;
    std::vector<int> loaded;
};

// A node class that takes its custom properties itself.
class CustomNode : public Node, public builder::SBMemberVariableAssigner {
public:
    bool assignMemberVariable(Ref*, const char*, Node*) override { return false; }
    bool assignCustomProperty(Ref*, const char* name, const Value& value) override {
        if (std::string(name) != "speed") return false;
        speed = value.asFloat();
        return true;
    }
    float speed = 0.0f;
};

class CustomNodeLoader : public builder::NodeLoader {
protected:
    Node* createNode(Node*, builder::SBReader*) override {
        auto* node = new CustomNode();
        node->init();
        node->autorelease();
        return node;
    }
};

TEST_F(SbiBinding, MembersCustomPropertiesAndListeners) {
    auto* library = builder::NodeLoaderLibrary::library();
    library->registerDefaultNodeLoaders();
    auto* customLoader = new CustomNodeLoader();
    library->registerNodeLoader("Custom", customLoader);
    customLoader->release();

    W w;
    w.root.properties = {{6, "tag", 0, W::integer(1)}};
    W::Node hero;
    hero.className = "Custom";
    hero.memberType = 2;
    hero.memberName = "hero";
    hero.properties = {{6, "tag", 0, W::integer(2)}, {7, "speed", 0, W::real(4)}, {24, "mood", 0, W::text("calm")}};
    W::Node other;
    other.memberType = 1;
    other.memberName = "badge";
    other.properties = {{6, "tag", 0, W::integer(3)}};
    w.root.children = {hero, other};

    ReaderHooks hooks;
    auto* owner = new AssigningOwner();
    owner->autorelease();
    auto* own = new builder::SBReader(library, &hooks, nullptr, &hooks);
    own->autorelease();
    Node* root = own->readNodeGraphFromData(sbiData(w.build()), owner, Size(10, 10));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(owner->hero, nullptr);
    EXPECT_EQ(owner->hero->getTag(), 2);
    // The root is no assigner, so the reader's own takes the document member.
    EXPECT_EQ(hooks.members, std::vector<std::string>{"badge"});
    auto* custom = dynamic_cast<CustomNode*>(owner->hero);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->speed, 4.0f);
    EXPECT_EQ(hooks.custom, std::vector<std::string>{"mood=calm"});
    // Children are reported before their parent, in file order.
    EXPECT_EQ(hooks.loaded, (std::vector<int>{2, 3, 1}));
}

TEST_F(SbiBinding, HeaderExampleBytes) {
    // Version 5, not script-controlled, empty string table, no sequences, autoplay -1.
    const std::vector<unsigned char> header = {0x69, 0x62, 0x63, 0x63, 0x0C, 0x00, 0x01, 0x01, 0x02};
    builder::SBReader probe;
    probe.beginReading(sbiData(header));
    ASSERT_TRUE(probe.readHeader());
    EXPECT_FALSE(probe.isJSControlled());
    ASSERT_TRUE(probe.readStringCache());
    EXPECT_TRUE(probe.getStringCache().empty());
    ASSERT_TRUE(probe.readSequences());
    EXPECT_EQ(probe.getAnimationManager()->getAutoPlaySequenceId(), -1);
    EXPECT_EQ(probe.bytesLeft(), 0);
    // The root record that should follow is missing: the load fails quietly apart from one line.
    SbiLogCapture log;
    EXPECT_EQ(read(header), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
}  // namespace stage::test

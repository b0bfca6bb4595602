// A class that scripts reach through a script type outside the "st.Ref" chain (an
// interface engine objects add to their Ref) takes its self from the Ref with a
// dynamic_cast: a userdata holds the Ref address, never the interface's.

#include "ScriptBindingFixture.h"

#include "stage/actions/TransitionScene.h"
#include "stage/scene/Node.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace stage::test {
namespace {

namespace lw = stage::lua_words;

// A node with an interface after its Ref: the interface's address differs from the Ref's.
class EasedNode : public Node, public TransitionEaseScene {
public:
    ActionInterval* easeActionWithAction(ActionInterval* action) override { return action; }
};

TransitionEaseScene* g_seen = nullptr;

int probe(lua_State* L) {
    g_seen = lw::selfThroughRef<TransitionEaseScene>(L, "st.TransitionEaseScene");
    lua_pushboolean(L, g_seen != nullptr);
    return 1;
}

class RefSelf : public ScriptBindingTest {};

TEST_F(RefSelf, TheInterfaceIsFoundThroughTheRefAndOtherValuesAreRefused) {
    auto* eased = new EasedNode();
    eased->autorelease();
    object_to_luaval(L(), "st.Node", static_cast<Node*>(eased));
    lua_setglobal(L(), "eased");
    lua_register(L(), "probe", probe);
    run("node = st.Node:create()");

    EXPECT_EQ(eval("probe(eased)"), "true");
    EXPECT_EQ(g_seen, static_cast<TransitionEaseScene*>(eased));
    for (const char* other : {"probe(node)", "probe(1)", "probe('x')", "probe({})", "probe(nil)", "probe(st.Node)"}) {
        EXPECT_EQ(eval(other), "false") << other;
        EXPECT_EQ(g_seen, nullptr) << other;
    }
}

}  // namespace
}  // namespace stage::test

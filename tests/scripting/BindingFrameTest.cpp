// The generated binding frame, seen from scripts through the generator's test-only module
// "stprobe" (tables under generator/tables/probe_a and probe_b): plain objects, objects the
// script's collector owns, a base that no file registers, two files of one module, and the
// container and value words.

#include "BindingProbe.h"
#include "ScriptBindingFixture.h"

#include "stage/scripting/lua-bindings/generated/probe_a/register.h"
#include "stage/scripting/lua-bindings/generated/probe_b/register.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

extern "C" {
#include <lauxlib.h>
}

namespace stage::test {
namespace {

// Loads both probe binding files into the Lua state of the base fixture before each test. The
// tests mostly compare the text that eval gives for a Lua expression with an expected string.
class BindingFrame : public ScriptBindingTest {
protected:
    void SetUp() override {
        ScriptBindingTest::SetUp();
        // The first file goes in before the second, whose class Second derives from the Holder
        // that the first one registers.
        register_all_stage_probe_a(L());
        register_all_stage_probe_b(L());
        // Drops whatever the two registrations left on the Lua stack, so the scripts start from an
        // empty one.
        lua_settop(L(), 0);
        // Tells a call that returned nothing (0) from one that returned a single nil (1), which
        // eval of the bare call would not show clearly.
        run("function count(...) return select('#', ...) end");
    }
};

TEST_F(BindingFrame, TwoFilesFillOneModuleAndTheSecondBuildsOnTheFirst) {
    for (const char* name : {"Plain", "PlainChild", "Owned", "Orphan", "Holder", "Statics", "Second"})
        EXPECT_EQ(eval(std::string("type(stprobe.") + name + ")"), "table") << name;
    EXPECT_EQ(g_typeCast["Second"], "stprobe.Second");
    run("second = stprobe.Second:create()");
    EXPECT_EQ(eval("tolua.type(second)"), "stprobe.Second");
    EXPECT_EQ(eval("second:second()"), "2");
    EXPECT_EQ(eval("second:getLabel(false)"), "label");  // a method of the first file's class
    // The one reference is the one from new, still held for the autorelease pool: pushing the
    // object to the script added none.
    EXPECT_EQ(eval("second:getReferenceCount()"), "1");  // and of module "st"
}

// The root table's size is taken before the push and compared after it, so an entry added for
// either plain object would show.
TEST_F(BindingFrame, PlainObjectsArePushedUnderTheirOwnClassWithoutScriptIds) {
    const int rootBefore = registryTableSize(TOLUA_VALUE_ROOT);
    run("plain = stprobe.Plain:shared() plain:setValue(7) child = stprobe.Plain:sharedChild()");
    EXPECT_EQ(registryTableSize(TOLUA_VALUE_ROOT), rootBefore);
    EXPECT_EQ(ProbePlain::shared()->value, 7);
    EXPECT_EQ(eval("plain:getValue()"), "7");
    EXPECT_EQ(eval("rawequal(plain, stprobe.Plain:shared())"), "true");
    EXPECT_EQ(eval("tolua.type(plain)"), "stprobe.Plain");
    EXPECT_EQ(eval("tolua.type(child)"), "stprobe.PlainChild");
    EXPECT_EQ(eval("child:kind()"), "child");
    // The child is a separate static object, so the 7 written to the shared one does not appear
    // here.
    EXPECT_EQ(eval("child:getValue()"), "0");
    // The shared object lives as long as the process; without this reset a later test that expects
    // 0 would read 7.
    ProbePlain::shared()->value = 0;
}

TEST_F(BindingFrame, AReceiverThatIsNoObjectOfTheClassCallsNothing) {
    run("plain = stprobe.Plain:shared() holder = stprobe.Holder:create() node = st.Node:create()");
    // The functions are called with a dot, so the receiver is passed by hand. The last one is a
    // plain table that merely has a '.c_instance' field.
    for (const char* receiver : {"nil", "5", "'s'", "{}", "node", "{['.c_instance'] = 1}"}) {
        EXPECT_EQ(eval(std::string("count(stprobe.Plain.getValue(") + receiver + "))"), "0") << receiver;
        EXPECT_EQ(eval(std::string("count(stprobe.Plain.setValue(") + receiver + ", 9))"), "0") << receiver;
        EXPECT_EQ(eval(std::string("count(stprobe.Holder.getLabel(") + receiver + ", false))"), "0") << receiver;
    }
    // Objects of another registered class are refused too, as is the class table itself, which is
    // no instance.
    EXPECT_EQ(eval("count(stprobe.Plain.setValue(holder, 9))"), "0");
    EXPECT_EQ(eval("count(stprobe.Plain.getValue(stprobe.Plain))"), "0");
    EXPECT_EQ(eval("count(stprobe.Holder.getLabel(plain, false))"), "0");
    // Still 0, so none of the refused setValue calls with 9 reached the native object.
    EXPECT_EQ(ProbePlain::shared()->value, 0);
}

TEST_F(BindingFrame, ObjectsMadeByNewOfAPlainClassBelongToTheScriptsCollector) {
    // The counter is shared by the whole process, so the test compares differences and not
    // absolute values.
    const int aliveBefore = ProbeOwned::alive;
    run("owned = stprobe.Owned:new() owned:setN(3) other = stprobe.Owned:new()");
    EXPECT_EQ(ProbeOwned::alive, aliveBefore + 2);
    EXPECT_EQ(eval("owned:getN()"), "3");
    EXPECT_EQ(eval("tolua.type(owned)"), "stprobe.Owned");
    // An argument too many makes the constructor return no result, not even nil.
    EXPECT_EQ(eval("count(stprobe.Owned:new(1))"), "0");
    // Only "other" loses its last reference here. "owned" is still a global, so the count drops by
    // exactly one.
    run("other = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(ProbeOwned::alive, aliveBefore + 1);
    run("owned = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(ProbeOwned::alive, aliveBefore);
}

TEST_F(BindingFrame, ABaseThatNoFileRegistersLinksTheClassToNoBase) {
    run("orphan = stprobe.Orphan:create()");
    EXPECT_EQ(eval("orphan:answer()"), "42");
    EXPECT_EQ(eval("tolua.type(orphan)"), "stprobe.Orphan");
    // The C++ class does derive from Ref, but the script class has no registered base to look the
    // method up in.
    EXPECT_EQ(eval("orphan.retain"), "nil");  // no st.Ref methods above it
    EXPECT_EQ(eval("count(stprobe.Orphan.answer(st.Node:create()))"), "0");
}

TEST_F(BindingFrame, AMapResultHoldsItsRegisteredObjectsUnderTheirKeys) {
    run("holder = stprobe.Holder:create() nodes = holder:getNodes() "
        "keys = 0 for k, v in pairs(nodes) do keys = keys + 1 end");
    // The holder's map has three entries; the one of the unregistered class is left out, which
    // leaves two.
    EXPECT_EQ(eval("keys"), "2");
    EXPECT_EQ(eval("nodes.hidden"), "nil");  // a class that no module registers
    EXPECT_EQ(eval("tolua.type(nodes.node)"), "st.Node");
    // The key is 8 bytes long with a zero in the middle; a conversion that stopped at the zero
    // would file the node under "zero".
    EXPECT_EQ(eval("tolua.type(nodes['zero\\0key'])"), "st.Node");
    // A node keeps one script object across calls, while the table around it is built anew each
    // time.
    EXPECT_EQ(eval("rawequal(nodes.node, holder:getNodes().node)"), "true");
    EXPECT_EQ(eval("rawequal(nodes, holder:getNodes())"), "false");
}

TEST_F(BindingFrame, ValueWordsAndResultsWithoutAnObject) {
    run("holder = stprobe.Holder:create()");
    struct Case {
        const char* expression;
        const char* expected;
    };
    // Bytes wrap modulo 256: 300 gives 300 - 256 = 44 and -1 gives 255. A null result is one nil
    // (count 1), a refused argument no result (count 0). In the last case the dot call puts 4 in
    // the receiver's place, so the argument is missing.
    const Case cases[] = {
        {"holder:getLabel(false)", "label"},
        {"holder:getLabel(true)", "nil"},  // a null C string
        {"count(holder:getLabel(true))", "1"},
        {"holder:getHidden()", "nil"},  // a class no module registers: nil, not a stale slot
        {"count(holder:getHidden())", "1"},
        {"holder:sumInts({1, 2, '3'})", "6"},
        {"holder:sumNumbers({0.5, 1.25})", "1.75"},
        {"count(holder:sumInts(5))", "0"},
        {"holder:echoByte(300)", "44"},
        {"holder:echoByte(-1)", "255"},
        {"holder:echoMaterial({density = 2}).density", "2"},
        {"holder:echoMaterial({density = 2}).friction", "0"},
        {"holder:echoMaterial({}).restitution", "0"},
        {"count(holder:echoMaterial(1))", "0"},
        {"holder:getContact(true)", "nil"},
        {"count(holder:getContact(true))", "1"},
        {"type(holder:getContact(false).normal)", "table"},
        {"holder:blendSum({src = 1, dst = 770})", "771"},
        {"count(holder:blendSum({src = 1}))", "0"},
        // An array of objects keeps the objects of its class only.
        {"holder:countNodes({st.Node:create(), holder, 5, st.Sprite:create(), stprobe.Plain:shared()})", "2"},
        {"count(holder:countNodes(5))", "0"},
        {"holder:echoValue('v')", "v"},
        {"holder:echoValue({a = 3}).a", "3"},
        {"holder:echoBlend({src = 1, dst = 770}).dst", "770"},
        {"stprobe.Statics:twice(4)", "8"},
        {"count(stprobe.Statics.twice(4))", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
}

}  // namespace
}  // namespace stage::test

/*
 * Exercises two ways from Lua into native class methods, c_bridge.call and
 * LuaObjcBridge.callStaticMethod, and the way back through action events. The fixture registers a
 * class named Probe in the shared ClassRegistry, opens both modules in a fresh Lua state and
 * undoes this after each test. Scripts check their results with Lua asserts, whose error text run
 * returns. Arguments that reach a Probe method are also recorded natively, so a test can see what
 * crossed over, or that nothing did.
 */
#include "classes/utils/binding/lua_bridge.h"
#include "classes/utils/src/bridge.h"
#include "stage/platform/linux/ClassRegistry.h"
#include "stage/scripting/lua-bindings/manual/LuaObjcBridge.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using stage::BridgeArgKind;
using stage::BridgeResultKind;
using stage::BridgeValue;
using stage::ClassMethod;
using stage::ClassRegistry;

// Arguments the test class received, in call order.
std::vector<BridgeValue>& received() {
    static std::vector<BridgeValue> values;
    return values;
}

// Adds a method to Probe and wraps its body so that the argument is recorded before the body runs.
// A call that ends in an exception therefore still leaves a record.
void method(const char* selector, BridgeArgKind arg, BridgeResultKind result,
            std::function<BridgeValue(const BridgeValue&)> body, const char* encoding = "") {
    ClassMethod m;
    m.arg = arg;
    m.result = result;
    m.encoding = encoding;
    m.invoke = [body](const BridgeValue& v) {
        received().push_back(v);
        return body(v);
    };
    ClassRegistry::instance().add("Probe", selector, m);
}

BridgeValue text(const char* s) { return BridgeValue::ofString(s); }

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list is static and outlives a test, so it has to be emptied here.
        received().clear();
        auto nil = [](const BridgeValue&) { return BridgeValue::nil(); };
        method("hello", BridgeArgKind::None, BridgeResultKind::Object, [](const BridgeValue&) { return text("hi"); });
        method("nothing", BridgeArgKind::None, BridgeResultKind::Object, nil);
        // The trailing colon marks a selector that takes an argument. Scripts leave it out:
        // call('Probe', 'nothing') finds the entry above, and adding 'x' finds this one.
        method("nothing:", BridgeArgKind::String, BridgeResultKind::Object, nil);
        method("echo:", BridgeArgKind::String, BridgeResultKind::Object, [](const BridgeValue& v) {
            if (v.kind == BridgeValue::Kind::Int) return BridgeValue::ofString("int " + std::to_string(v.integer));
            if (v.kind == BridgeValue::Kind::String) return BridgeValue::ofString("string " + v.text);
            std::string joined = "map";
            // Only the text of an entry is joined, so the number 7 shows up as appid=7 because
            // table values reach this method as strings.
            for (const auto& e : v.entries) joined += " " + e.first + "=" + e.second.text;
            return BridgeValue::ofString(joined);
        });
        method("boom", BridgeArgKind::None, BridgeResultKind::Object,
               [](const BridgeValue&) -> BridgeValue { throw std::runtime_error("probe failed"); });
        // Returning the argument unchanged sends a table through the conversion in both
        // directions.
        method("table:", BridgeArgKind::Dictionary, BridgeResultKind::Object, [](const BridgeValue& v) { return v; });
        method("count", BridgeArgKind::None, BridgeResultKind::Int, [](const BridgeValue&) { return BridgeValue::ofInt(7); });
        method("flag", BridgeArgKind::None, BridgeResultKind::Char, [](const BridgeValue&) { return BridgeValue::ofInt(1); });
        method("ratio", BridgeArgKind::None, BridgeResultKind::Float, [](const BridgeValue&) { return BridgeValue::ofFloat(0.5f); });
        method("wide", BridgeArgKind::None, BridgeResultKind::Other, [](const BridgeValue&) { return BridgeValue::ofBool(true); }, "B");
        method("quiet", BridgeArgKind::None, BridgeResultKind::Void, nil);
        method("mixed", BridgeArgKind::None, BridgeResultKind::Object, [](const BridgeValue&) {
            BridgeValue d = BridgeValue::dictionary();
            d.set("n", BridgeValue::ofInt(3));
            d.set("s", text("x"));
            return d;
        });

        L = luaL_newstate();
        luaL_openlibs(L);
        luaopen_bridge(L);
        stage::LuaObjcBridge::luaopen_luaoc(L);
        // Drops whatever opening the modules left on the stack, so that a later check for an empty
        // stack is meaningful.
        lua_settop(L, 0);
    }
    void TearDown() override {
        // The callback is unregistered while the state is still open, and the bridge then forgets
        // the state, so that a later event cannot reach a closed one.
        custom_utils::unregister_action_cb(L);
        lua_close(L);
        bridge::set_action_state(nullptr);
        ClassRegistry::instance().remove("Probe");
    }

    // Runs a chunk; "" when it ran, else its error.
    std::string run(const std::string& chunk) {
        if (luaL_dostring(L, chunk.c_str()) == 0) return "";
        // The message is copied before the pop, because Lua owns the original and may collect it
        // once it is off the stack.
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }

    lua_State* L = nullptr;
};

TEST_F(BridgeTest, CallPicksTheArgumentKindByTheThirdArgument) {
    // On success the first result is nil and the second holds the text. A nil third argument
    // counts as none, 42.9 is cut to 42, and a method that returns nil gives an empty string.
    const struct {
        const char* call;
        const char* expected;
    } cases[] = {
        {"c_bridge.call('Probe', 'hello')", "hi"},
        {"c_bridge.call('Probe', 'hello', nil)", "hi"},
        {"c_bridge.call('Probe', 'hello', 1, 2)", "hi"},  // more than three: no argument
        {"c_bridge.call('Probe', 'echo', 42.9)", "int 42"},
        {"c_bridge.call('Probe', 'echo', 'caf\\195\\169')", "string caf\xc3\xa9"},
        {"c_bridge.call('Probe', 'echo', {appkey = 'k', appid = 7})", "map appid=7 appkey=k"},
        {"c_bridge.call('Probe', 'nothing')", ""},
        {"c_bridge.call('Probe', 'nothing', 'x')", ""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(std::string("local a, b = ") + c.call +
                      " assert(a == nil, 'first result') result = b"),
                  "")
            << c.call;
        lua_getglobal(L, "result");
        EXPECT_STREQ(lua_tostring(L, -1), c.expected) << c.call;
        lua_pop(L, 1);
    }
}

TEST_F(BridgeTest, FailuresGiveTheCodeAndTheReasonStaysNative) {
    // Four different causes give the script the same message. The third one fails because hello is
    // registered without a colon, so there is no variant that takes an argument.
    for (const char* call : {"c_bridge.call('NoSuchClass', 'hello')", "c_bridge.call('Probe', 'missing')",
                             "c_bridge.call('Probe', 'hello', 'x')", "c_bridge.call('Probe', 'boom')"}) {
        EXPECT_EQ(run(std::string("local a, b = ") + call +
                      " assert(a == 'call failed error : 1' and b == nil, tostring(a))"),
                  "")
            << call;
    }
    // The native calls use one string for both purposes: it holds the reason when the return value
    // is 1.
    std::string result;
    EXPECT_EQ(bridge::call_with_none("NoSuchClass", "hello", result), 1);
    EXPECT_EQ(result, "Can not find Class.");
    EXPECT_EQ(bridge::call_with_none("Probe", "", result), 1);
    EXPECT_EQ(result, "Can not find Method.");
    EXPECT_EQ(bridge::call_with_string("Probe", "hello", "x", result), 1);
    EXPECT_EQ(result, "GetClassMethod fail.");
    EXPECT_EQ(bridge::call_with_none("Probe", "boom", result), 1);
    EXPECT_EQ(result, "probe failed");
}

TEST_F(BridgeTest, BadArgumentsAreRefusedBeforeAnythingIsCalled) {
    // A boolean gives back a message as the first result, while the calls below raise a Lua error.
    // That is why this run must succeed and the others must not.
    EXPECT_EQ(run("assert(c_bridge.call('Probe', 'hello', true) == 'unsupported argument type : boolean')"), "");
    for (const char* call : {"c_bridge.call({}, 'hello')", "c_bridge.call('Probe')",
                             "c_bridge.call('Probe', 'echo', {a = {}})", "c_bridge.call('Probe', 'echo', {[1] = 'x'})"}) {
        EXPECT_NE(run(call), "") << call;
    }
    // The recorder runs inside the Probe methods, so an empty list proves that none was invoked.
    EXPECT_TRUE(received().empty());
}

TEST_F(BridgeTest, ActionEventsReachTheRegisteredFunctionOnTheMainState) {
    // The bridge reports its problems on stdout, so the output is collected across the whole
    // sequence and compared at the end.
    testing::internal::CaptureStdout();
    bridge::on_action("User", "login", "login_success");  // nothing registered yet
    // Registered from a coroutine that then ends: events still arrive.
    ASSERT_EQ(run("events = {} local co = coroutine.create(function() c_bridge.reg_action_cb("
                  "function(c, m, r) events[#events + 1] = c .. '.' .. m .. '=' .. r end) end) "
                  "coroutine.resume(co) assert(coroutine.status(co) == 'dead')"),
              "");
    bridge::on_action("User", "login", "login_success");
    bridge::on_action("IAP", "pay", "deafault");
    ASSERT_EQ(run("assert(table.concat(events, ',') == 'User.login=login_success,IAP.pay=deafault', table.concat(events, ','))"), "");

    ASSERT_EQ(run("c_bridge.unregister_action_cb()"), "");
    bridge::on_action("User", "logout", "logout_success");
    // The error raised by this callback must stay inside on_action; the test goes on with the same
    // state and registers another function without unregistering first.
    ASSERT_EQ(run("assert(#events == 2) c_bridge.reg_action_cb(function() error('bad') end)"), "");
    bridge::on_action("User", "logout", "logout_success");
    ASSERT_EQ(run("c_bridge.reg_action_cb(function(c, m, r) events[#events + 1] = r end)"), "");
    bridge::on_action("User", "logout", "logout_fail");
    EXPECT_EQ(run("assert(events[3] == 'logout_fail' and #events == 3)"), "");
    // The error is printed with its text and the calls it passed through.
    const std::string printed = testing::internal::GetCapturedStdout();
    // Finding the text at position 0 makes this a prefix check. The two nil notices come from the
    // events sent before the first registration and after unregistering; the error notice comes
    // from the callback that raised.
    EXPECT_EQ(printed.rfind("call back func nil.call back func nil.on action err\n", 0), 0u) << printed;
    EXPECT_NE(printed.find(": bad\nstack traceback:\n\t"), std::string::npos) << printed;
    // Events, including the failed one, must leave nothing behind on the main stack.
    EXPECT_EQ(lua_gettop(L), 0);

    bridge::set_action_state(nullptr);
    testing::internal::CaptureStdout();
    bridge::on_action("User", "login", "login_fail");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "lus state nil.");
    // Puts the state back so that TearDown starts from the same setup as in the other tests.
    bridge::set_action_state(L);
}

TEST_F(BridgeTest, CallStaticMethodConvertsArgumentsAndResults) {
    // Numbers in a table pass through single precision, so 0.1 comes back slightly off but within
    // 1e-7. Functions turn into numeric ids, the same id for the same function even in a later
    // call, and a nested table is dropped. The call to mixed passes 5, which is not a table, and
    // so runs the variant without an argument.
    EXPECT_EQ(run(R"(
        local function f() end
        local ok, t = LuaObjcBridge.callStaticMethod('Probe', 'table', {b = true, n = 0.1, s = 'x', f = f, g = f, t = {}})
        assert(ok == true and type(t) == 'table')
        assert(t.b == true and t.s == 'x' and t.t == nil)
        assert(t.n ~= 0.1 and math.abs(t.n - 0.1) < 1e-7, 'single precision')
        assert(type(t.f) == 'number' and t.f == t.g, 'one id per function')
        local ok2, t2 = LuaObjcBridge.callStaticMethod('Probe', 'table', {f = f})
        assert(t2.f == t.f, 'the same id next time')
        local function check(method, expected)
            local ok, v = LuaObjcBridge.callStaticMethod('Probe', method, nil)
            assert(ok == true and v == expected, method .. ' gave ' .. tostring(v))
        end
        check('hello', 'hi') check('count', 7) check('flag', true) check('ratio', 0.5)
        check('wide', nil) check('quiet', nil) check('nothing', nil)
        local ok3, m = LuaObjcBridge.callStaticMethod('Probe', 'mixed', 5)
        assert(ok3 and m.n == 3 and m.s == 'x')
    )"),
              "");
    EXPECT_FLOAT_EQ(received()[0].get("n")->number, 0.1f);
}

// Exactly three arguments and a string class name are required, else -1. An unknown class gives
// -2, an empty method name -3 and an exception -4. The last two calls give -5 because a table
// looks for the selector with a colon and nil for the one without, and only the opposite form is
// registered.
TEST_F(BridgeTest, CallStaticMethodReportsEveryFailureCode) {
    EXPECT_EQ(run(R"(
        local function expect(code, ...)
            local ok, v = LuaObjcBridge.callStaticMethod(...)
            assert(ok == false and v == code, 'expected ' .. code .. ' got ' .. tostring(v))
        end
        expect(-1, 'Probe', 'hello')
        expect(-1, 'Probe', 'hello', nil, nil)
        expect(-1, {}, 'hello', nil)
        expect(-2, 'NoSuchClass', 'hello', nil)
        expect(-3, 'Probe', '', nil)
        expect(-4, 'Probe', 'boom', nil)
        expect(-5, 'Probe', 'hello', {})
        expect(-5, 'Probe', 'table', nil)
    )"),
              "");
}

}  // namespace

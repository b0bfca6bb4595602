#include "LuaEngineFixture.h"

#include "stage/extension/Control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace stage::test {
namespace {

using extension::Control;
using HandlerType = ScriptHandlerMgr::HandlerType;

// Logs native invocations into the same Lua list the handlers write to, so the order of
// both kinds shows.
class NativeReceiver : public Ref {
public:
    explicit NativeReceiver(std::function<void(const std::string&)> run) : _run(std::move(run)) {}
    void onEvent(Ref*, Control::EventType event) {
        _run("seen[#seen + 1] = 'native " + std::to_string(static_cast<int>(event)) + "'");
    }

private:
    std::function<void(const std::string&)> _run;
};

class ControlScriptEventTest : public LuaEngineTest {};

TEST_F(ControlScriptEventTest, EachSetBitReachesItsHandlersWithTheWholeValue) {
    // Made while the Lua engine is installed: the control is script-driven.
    Control* control = Control::create();
    ASSERT_NE(control, nullptr);
    control->retain();
    run("seen = {}\n"
        "function down(c, v) seen[#seen + 1] = 'down ' .. tolua.type(c) .. ' ' .. v end\n"
        "function upInside(c, v) seen[#seen + 1] = 'up ' .. tolua.type(c) .. ' ' .. v end\n"
        "function changed(c, v) seen[#seen + 1] = 'changed ' .. v end\n");
    registerHandler(control, "down", HandlerType::CONTROL_EVENT_0);
    registerHandler(control, "upInside", HandlerType::CONTROL_EVENT_5);
    registerHandler(control, "changed", HandlerType::CONTROL_EVENT_8);
    NativeReceiver native([this](const std::string& code) { run(code); });
    control->addTargetWithActionForControlEvents(&native, STAGE_CONTROL_SELECTOR(NativeReceiver::onEvent),
                                                 static_cast<Control::EventType>(33));

    control->sendActionsForControlEvents(static_cast<Control::EventType>(33));
    // Each bit: its native invocations, then one script event carrying 33, which reaches the
    // handlers of both set bits, with the control under its own script type.
    EXPECT_EQ(eval("table.concat(seen, '|')"),
              "native 1|down st.Control 33|up st.Control 33|native 32|down st.Control 33|up st.Control 33");
    run("seen = {}");
    control->sendActionsForControlEvents(Control::EventType::VALUE_CHANGED);
    control->sendActionsForControlEvents(static_cast<Control::EventType>(0));
    EXPECT_EQ(eval("table.concat(seen, '|')"), "changed 256");
    EXPECT_TRUE(errors().empty());
    control->release();
}

}  // namespace
}  // namespace stage::test

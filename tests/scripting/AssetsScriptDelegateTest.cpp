// The asset updater's script delegate as the engine sees it: one delegate per updater that
// collects the kinds of every setDelegate call, kept alive by its own slot when a script
// replaces the updater's user object.

#include "ScriptBindingFixture.h"

#include "stage/extension/AssetsManager.h"
#include "stage/scripting/lua-bindings/manual/LuaExtensionAdapters.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

#include <string>

namespace stage::test {
namespace {

using AssetsKind = ScriptHandlerMgr::HandlerType;

class AssetsScriptDelegateTest : public ScriptBindingTest {
protected:
    int handlerOf(Ref* delegate, AssetsKind kind) {
        return ScriptHandlerMgr::getInstance()->getObjectHandler(delegate, kind);
    }
    // Runs the script, which leaves an updater in global "updater", and takes the updater
    // and its script delegate.
    void takeUpdater(const std::string& script) {
        run(script);
        manager = global<extension::AssetsManager>("updater");
        ASSERT_NE(manager, nullptr);
        delegate = dynamic_cast<LuaAssetsManagerDelegateProtocol*>(manager->getDelegate());
        ASSERT_NE(delegate, nullptr);
    }

    extension::AssetsManager* manager = nullptr;
    LuaAssetsManagerDelegateProtocol* delegate = nullptr;
};

TEST_F(AssetsScriptDelegateTest, ThreeCallsMakeOneDelegateWithThreeKinds) {
    ASSERT_NO_FATAL_FAILURE(takeUpdater("updater = st.AssetsManager:new('', '') updater:setDelegate(function() end, 0)"));
    EXPECT_EQ(manager->getUserObject(), delegate);
    run("updater:setDelegate(function() end, 1) updater:setDelegate(function() end, 2)");
    EXPECT_EQ(manager->getDelegate(), delegate);
    const int progress = handlerOf(delegate, AssetsKind::ASSETS_MANAGER_PROGRESS);
    const int success = handlerOf(delegate, AssetsKind::ASSETS_MANAGER_SUCCESS);
    const int error = handlerOf(delegate, AssetsKind::ASSETS_MANAGER_ERROR);
    EXPECT_NE(progress, 0);
    EXPECT_NE(success, 0);
    EXPECT_NE(error, 0);
    EXPECT_EQ(handlerOf(manager, AssetsKind::ASSETS_MANAGER_PROGRESS), 0);  // keyed by the delegate

    // Kind 0 again replaces that kind only; wrong counts add nothing.
    run("updater:setDelegate(function() end, 0) updater:setDelegate(function() end)");
    EXPECT_NE(handlerOf(delegate, AssetsKind::ASSETS_MANAGER_PROGRESS), progress);
    EXPECT_EQ(handlerOf(delegate, AssetsKind::ASSETS_MANAGER_SUCCESS), success);
    EXPECT_EQ(handlerOf(delegate, AssetsKind::ASSETS_MANAGER_ERROR), error);
}

TEST_F(AssetsScriptDelegateTest, ANewUserObjectLeavesTheDelegateAlive) {
    ASSERT_NO_FATAL_FAILURE(
        takeUpdater("updater = st.AssetsManager:new('', '') updater:retain() updater:setDelegate(function() end, 2)"));
    run("updater:setUserObject(st.Node:create())");
    // Still the updater's delegate and still held (a freed one would be reported here).
    EXPECT_EQ(manager->getDelegate(), delegate);
    EXPECT_EQ(ExtensionAdapterSlots::held(manager, ExtensionAdapterSlots::Role::AssetsDelegate), delegate);
    EXPECT_GE(delegate->getReferenceCount(), 1u);
    EXPECT_NE(handlerOf(delegate, AssetsKind::ASSETS_MANAGER_ERROR), 0);
    // A later call reuses it.
    run("updater:setDelegate(function() end, 1)");
    EXPECT_EQ(manager->getDelegate(), delegate);
    run("updater:release() updater = nil");
}

}  // namespace
}  // namespace stage::test

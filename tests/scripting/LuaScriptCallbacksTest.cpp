// Script functions kept by nodes, menu items, call actions and the console: what they
// are called with and when their function ids are released.

#include "ScriptBindingFixture.h"

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Scheduler.h"
#include "stage/scene/Console.h"
#include "stage/scene/Director.h"
#include "stage/scene/MenuItem.h"
#include "stage/scene/Node.h"
#include "stage/scripting/lua-bindings/manual/LuaCallFunc.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"
#include "support/ConsoleClient.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace stage::test {
namespace {

using LuaScriptCallbacksTest = ScriptBindingTest;

TEST_F(LuaScriptCallbacksTest, ACallActionWithoutATargetPassesNil) {
    // select('#', ...) counts nil arguments too, and the extra parentheses cut ... down to its
    // first value. The first run gets nil for the node plus the data table, recorded as 2:nil. The
    // data is handed over once, so the second run records 1:nil.
    run("calls = {} action = st.CallFunc:create(function(...) calls[#calls + 1] = select('#', ...) .. ':' .."
        " tostring((...)) end, {1})");
    auto* action = global<LuaCallFunc>("action");
    ASSERT_NE(action, nullptr);
    action->execute();
    action->execute();
    EXPECT_EQ(eval("table.concat(calls, ',')"), "2:nil,1:nil");
}

TEST_F(LuaScriptCallbacksTest, ACloneOfACallActionRunsAfterItsSourceIsGone) {
    const int ids = liveFunctionIds();
    run("calls = 0 source = st.CallFunc:create(function(node, data) calls = calls + 1 got = data end, {7})");
    LuaCallFunc* copy = global<LuaCallFunc>("source")->clone();
    ASSERT_NE(copy, nullptr);
    // Without this reference, clearing the pool below would destroy the copy as well. Source and
    // copy each hold a function id of their own, hence ids + 2 here and ids + 1 once the source is
    // gone.
    copy->retain();
    EXPECT_EQ(liveFunctionIds(), ids + 2);
    run("source = nil");
    PoolManager::getInstance()->getCurrentPool()->clear();  // the source is destroyed
    EXPECT_EQ(liveFunctionIds(), ids + 1);
    Node target;
    copy->startWithTarget(&target);
    copy->execute();
    EXPECT_EQ(eval("calls"), "1");
    EXPECT_EQ(eval("type(got)"), "table");  // the data was never used by the source
    copy->execute();
    EXPECT_EQ(eval("got"), "nil");
    copy->release();
    EXPECT_EQ(liveFunctionIds(), ids);
}

TEST_F(LuaScriptCallbacksTest, ACallActionsUnusedDataGoesWithTheAction) {
    // The weak table does not keep data alive and the block ends the local's scope, so weak[1]
    // survives the collection through the action. The script stores the action nowhere; it lives
    // until the pool is cleared.
    run("weak = setmetatable({}, {__mode = 'v'})\n"
        "do local data = {} weak[1] = data st.CallFunc:create(function() end, data) end collectgarbage()");
    EXPECT_EQ(eval("type(weak[1])"), "table");  // the action holds it
    PoolManager::getInstance()->getCurrentPool()->clear();
    run("collectgarbage()");
    EXPECT_EQ(eval("weak[1]"), "nil");
}

TEST_F(LuaScriptCallbacksTest, MenuItemTapsReachTheScriptWithTagItemAndWord) {
    MenuItem* item = MenuItem::create();
    item->setTag(12);
    object_to_luaval<MenuItem>(L(), "st.MenuItem", item);
    lua_setglobal(L(), "item");
    const int ids = liveFunctionIds();
    // The second registration passes a string. It takes no id and leaves the first handler in
    // place, as activate() then shows.
    run("item:registerScriptTapHandler(function(tag, sender, word) seen = tag .. ',' .. tolua.type(sender) .. ',' .. word end)\n"
        "item:registerScriptTapHandler('not a function')");
    EXPECT_EQ(liveFunctionIds(), ids + 1);
    item->activate();
    EXPECT_EQ(eval("seen"), "12,st.MenuItem,clicked");
    run("item:unregisterScriptTapHandler()");
    EXPECT_EQ(liveFunctionIds(), ids);
}

TEST_F(LuaScriptCallbacksTest, MethodsCalledOnAnObjectOfAnotherClassDoNothing) {
    const int ids = liveFunctionIds();
    // The dot calls pass self by hand: a scheduler where a node is expected, a node where a
    // scheduler is, nil, and finally a proper node with a string for the function. An unchanged id
    // count shows that none of them kept a reference to fn.
    run("scheduler = st.Director:getInstance():getScheduler() node = st.Node:create() fn = function() end\n"
        "st.Node.registerScriptHandler(scheduler, fn) st.Node.scheduleUpdateWithPriorityLua(scheduler, fn, 0)\n"
        "st.Scheduler.scheduleScriptFunc(node, fn, 0, false) st.Node.enumerateChildren(scheduler, 'x', fn)\n"
        "st.Node.registerScriptHandler(nil, fn) node:enumerateChildren('x', 'not a function')");
    EXPECT_EQ(liveFunctionIds(), ids);
}

TEST_F(LuaScriptCallbacksTest, ConsoleCommandsRunOnTheMainThreadAndListTheirHelp) {
    auto* console = new Console();
    object_to_luaval<Console>(L(), "st.Console", console);
    lua_setglobal(L(), "console");
    const int ids = liveFunctionIds();
    // Of the three, the first alone is registered: the second has a number for its name and a
    // string for its function, the third has no table.
    run("console:addCommand({name = 'shout'}, function(fd, args) got = type(fd) .. ':' .. args end)\n"
        "console:addCommand({name = 1, help = 'x'}, 'not a function') console:addCommand('no table', function() end)");
    EXPECT_EQ(liveFunctionIds(), ids + 1);

    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // The loop further down reads until nothing is left. With fds[1] still open, a blocking read
    // would wait there instead of ending the loop with -1.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    ASSERT_EQ(write(fds[0], "shout hello there\n", 18), 18);
    ASSERT_TRUE(console->parseCommand(fds[1]));
    EXPECT_EQ(eval("got"), "nil");  // posted to the main thread
    Director::getInstance()->getScheduler()->update(0.0f);
    EXPECT_EQ(eval("got"), "number:hello there");

    // help is answered inside parseCommand(), so no scheduler update is needed before reading.
    // shout was added without a help text, so nothing follows the tabs on its line.
    ASSERT_EQ(write(fds[0], "help\n", 5), 5);
    ASSERT_TRUE(console->parseCommand(fds[1]));
    std::string reply;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) reply.append(buffer, static_cast<size_t>(n));
    EXPECT_NE(reply.find("\tshout\t\t\t\n"), std::string::npos) << reply;
    close(fds[0]);
    close(fds[1]);

    console->release();  // its handlers go with it
    EXPECT_EQ(liveFunctionIds(), ids);
}

// A script's command over a real connection: what its function sends, then one prompt,
// in the order of the commands; a command answered at once keeps its single prompt.
TEST_F(LuaScriptCallbacksTest, ConsoleCommandsAnswerBeforeTheirPromptOverTCP) {
    auto* console = new Console();
    object_to_luaval<Console>(L(), "st.Console", console);
    lua_setglobal(L(), "console");
    // twice sends its line in two pieces, which must arrive joined and with a single prompt after
    // them. quiet sends nothing and still has to get its prompt.
    run("console:addCommand({name = 'ping'}, function(client, args) console:send(client, 'pong ' .. args .. '\\n') end)\n"
        "console:addCommand({name = 'twice'}, function(client) console:send(client, 'a') console:send(client, 'b\\n') end)\n"
        "console:addCommand({name = 'quiet'}, function() end)");
    int port = 0;
    const int fd = listenOnLoopback(&port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(console->listenOnFileDescriptor(fd));
    // The main thread's frames, as far as posted work is concerned.
    ConsoleClient client(port, [] { Director::getInstance()->getScheduler()->update(0.0f); });
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(client.read(3), kConsolePrompt);
    const std::string& p = kConsolePrompt;
    struct Case {
        const char* lines;
        std::string replies;
    };
    // The mixed case puts version, answered at once, between two pings that wait for the main
    // thread, so its answer has to hold back until the first ping is done.
    const Case cases[] = {
        {"ping hello there\n", "pong hello there\n" + p},
        {"twice\n", "ab\n" + p},
        {"quiet\n", p},
        {"version\n", "stage 3.2\n" + p},
        {"ping 1\nversion\nping 2\n", "pong 1\n" + p + "stage 3.2\n" + p + "pong 2\n" + p},
        {"version\n", "stage 3.2\n" + p},  // and nothing before it
    };
    for (const Case& c : cases)
        EXPECT_EQ(client.exchange(c.lines, c.replies.size()), c.replies) << c.lines;
    console->release();
}

// A script keeps the client number its command's function was given and answers later,
// from a schedule say: the answer reaches that client, and once it has left nobody, not
// the client that came after it on the same socket number.
TEST_F(LuaScriptCallbacksTest, ALateAnswerReachesItsClientAndNoLaterOne) {
    auto* console = new Console();
    object_to_luaval<Console>(L(), "st.Console", console);
    lua_setglobal(L(), "console");
    run("console:addCommand({name = 'later'}, function(client) kept = client end)");
    int port = 0;
    const int fd = listenOnLoopback(&port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(console->listenOnFileDescriptor(fd));
    auto frames = [] { Director::getInstance()->getScheduler()->update(0.0f); };
    const std::string& p = kConsolePrompt;
    {
        // The first client has its own block and is closed before the second connects, which frees
        // its socket number for reuse.
        ConsoleClient first(port, frames);
        EXPECT_EQ(first.read(3), p);
        EXPECT_EQ(first.exchange("later\n", 3), p);
        run("console:send(kept, 'while here\\n')");
        EXPECT_EQ(first.read(10), "while here\n");
        first.send("exit\n");
        EXPECT_TRUE(first.waitClosed(false));
    }
    ConsoleClient second(port, frames);
    EXPECT_EQ(second.read(3), p);
    run("console:send(kept, 'late answer for the client of ' .. kept .. '\\n')");
    // A late answer delivered to this client would come ahead of the version reply and break the
    // comparison. The 13 bytes are 10 for the version line and 3 for the prompt.
    EXPECT_EQ(second.exchange("version\n", 13), "stage 3.2\n" + p);
    // This puts the second client's number in kept, so the next send shows that answers outside a
    // command still arrive.
    EXPECT_EQ(second.exchange("later\n", 3), p);
    run("console:send(kept, 'now\\n')");
    EXPECT_EQ(second.read(4), "now\n");
    console->release();
}

}  // namespace
}  // namespace stage::test

// A real contact handed to a script: its data tables ({points, normal, POINT_MAX}), the
// absent pre-contact data of the begin phase and the phase codes, read through the
// "st.PhysicsContact" functions. Scripts set no contact callbacks in this module, so the
// listener's callbacks are C++ that pass the contact on.

#include "ScriptBindingFixture.h"

#include "stage/physics/EventListenerPhysicsContact.h"
#include "stage/physics/PhysicsContact.h"
#include "stage/physics/PhysicsWorld.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Scene.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"

#include <string>

namespace stage::test {
namespace {

class PhysicsContactScriptTest : public ScriptBindingTest {
protected:
    void SetUp() override {
        ScriptBindingTest::SetUp();
        scene = Scene::createWithPhysics();
        ASSERT_NE(scene, nullptr);
        scene->retain();
        world = scene->getPhysicsWorld();
        // Without a view the director keeps its dispatcher off.
        dispatcher = scene->getEventDispatcher();
        wasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);
    }
    void TearDown() override {
        if (listener) dispatcher->removeEventListener(listener);
        dispatcher->setEnabled(wasEnabled);
        scene->release();
        ScriptBindingTest::TearDown();
    }

    // Calls the script function `seen` with the contact pushed as a script value.
    void hand(PhysicsContact& contact) {
        lua_getglobal(L(), "seen");
        object_to_luaval(L(), "st.PhysicsContact", &contact);
        ASSERT_EQ(lua_pcall(L(), 1, 0, 0), 0) << lua_tostring(L(), -1);
    }

    Node* place(PhysicsBody* body, const Vec2& position) {
        Node* node = Node::create();
        node->setPosition(position);
        node->setPhysicsBody(body);
        scene->addChild(node);
        return node;
    }

    Scene* scene = nullptr;
    PhysicsWorld* world = nullptr;
    EventDispatcher* dispatcher = nullptr;
    EventListenerPhysicsContact* listener = nullptr;
    bool wasEnabled = false;
};

TEST_F(PhysicsContactScriptTest, AContactReadsItsDataAndPhaseInScripts) {
    run(R"(
        log = {}
        function seen(contact)
            local data, pre = contact:getContactData(), contact:getPreContactData()
            local entry = { code = contact:getEventCode(), data = data, pre = pre,
                            shapes = contact:getShapeA() ~= nil and contact:getShapeB() ~= nil,
                            class = getmetatable(contact) == st.PhysicsContact }
            log[#log + 1] = entry
        end
    )");
    world->setGravity(Vec2(0, -500));
    PhysicsBody* floor = PhysicsBody::createEdgeSegment(Vec2(-500, 0), Vec2(500, 0));
    floor->getFirstShape()->setContactTestBitmask(-1);
    place(floor, Vec2::ZERO);
    PhysicsBody* ball = PhysicsBody::createCircle(10);
    ball->getFirstShape()->setContactTestBitmask(-1);
    place(ball, Vec2(0, 12));
    listener = EventListenerPhysicsContact::create();
    listener->onContactBegin = [this](PhysicsContact& c) {
        hand(c);
        return true;
    };
    listener->onContactPreSolve = [this](PhysicsContact& c, PhysicsContactPreSolve&) {
        hand(c);
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    for (int i = 0; i < 10; ++i) scene->update(1.0f / 60);

    EXPECT_EQ(eval("#log >= 2"), "true");
    EXPECT_EQ(eval("log[1].code * 10 + log[2].code"), "12");
    EXPECT_EQ(eval("log[1].class and log[1].shapes"), "true");
    EXPECT_EQ(eval("log[1].data.POINT_MAX"), "4");
    EXPECT_EQ(eval("#log[1].data.points >= 1 and type(log[1].data.points[1].x) == 'number'"), "true");
    EXPECT_EQ(eval("math.abs(log[1].data.normal.y) > 0.9"), "true");
    EXPECT_EQ(eval("log[1].pre"), "nil");
    // From the pre-solve phase on the earlier data is kept as the pre-contact data.
    EXPECT_EQ(eval("type(log[2].pre) == 'table' and log[2].pre.POINT_MAX"), "4");
}

}  // namespace
}  // namespace stage::test

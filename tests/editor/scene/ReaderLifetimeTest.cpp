/*
 * Checks what is left after editor objects are reset, released or destroyed. Attribute components
 * must not keep old values after a failed parse. Reference-counted singletons can outlive
 * destroyInstance while someone holds them, whereas plain readers are deleted by their owner and
 * can only be looked up by address. The last test follows an action's playing state through stop,
 * completion and looping.
 */
#include <gtest/gtest.h>

#include <string>

#include "stage/editor/gui/ActionManagerEx.h"
#include "stage/editor/gui/ActionObject.h"
#include "stage/editor/gui/GUIReader.h"
#include "stage/editor/scene/ComAttribute.h"
#include "stage/editor/scene/SceneReader.h"
#include "stage/editor/timeline/NodeReader.h"
#include "stage/foundation/AutoreleasePool.h"
#include "support/TempDir.h"

namespace stage::test {
namespace {

TEST(ReaderLifetimeTest, AttributeFilesWithoutAnObjectParseFalseAndLeaveNoValues) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("good.json"), "{\"hp\":5,\"name\":\"x\"}"));
    // The first three are empty, not JSON, or cut off inside a string. The rest are valid JSON
    // whose root is not an object, and they must fail in the same way.
    const char* bad[] = {"", "hp = 5", "{\"hp\":5,\"name\":\"x", "[1,2]", "42", "\"hp\"", "null"};
    for (const char* text : bad) {
        ASSERT_TRUE(writeFile(dir.file("bad.json"), text));
        editor::ComAttribute* attributes = editor::ComAttribute::create();
        // A good file is parsed first on the same component. Without it, the defaults expected
        // below would prove nothing about values left over from an earlier parse.
        ASSERT_TRUE(attributes->parse(dir.file("good.json")));
        EXPECT_EQ(attributes->getInt("hp"), 5);
        EXPECT_FALSE(attributes->parse(dir.file("bad.json"))) << text;
        EXPECT_EQ(attributes->getInt("hp", -1), -1) << text;
        EXPECT_EQ(attributes->getString("name", "d"), "d") << text;
    }
    editor::ComAttribute* attributes = editor::ComAttribute::create();
    EXPECT_FALSE(attributes->parse(dir.file("missing.json")));
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// A reference held elsewhere (a script, the autorelease pool) outlives destroyInstance:
// the singleton is released, not deleted, and the next getInstance makes a new one.
TEST(ReaderLifetimeTest, RefSingletonsHeldElsewhereOutliveDestroyInstance) {
    editor::GUIReader* reader = editor::GUIReader::getInstance();
    // The count goes from 1 to 2 here and back to 1 in destroyInstance, so the object stays usable
    // through this pointer until the release below.
    reader->retain();
    editor::GUIReader::destroyInstance();
    EXPECT_EQ(editor::GUIReader::existingInstance(), nullptr);
    EXPECT_EQ(reader->getReferenceCount(), 1u);
    // The dots are dropped and the digits joined. The call also shows that the object still works
    // after destroyInstance.
    EXPECT_EQ(reader->getVersionInteger("1.2.3.4"), 1234);
    reader->release();
    EXPECT_NE(editor::GUIReader::getInstance(), nullptr);
    // Ends the new instance made by the line above, so that none is left for later tests.
    editor::GUIReader::destroyInstance();

    editor::ActionManagerEx* manager = editor::ActionManagerEx::getInstance();
    // Hands the singleton's own reference to the pool without raising the count. With the retain
    // the count is 2, destroyInstance brings it to 1, and clearing the pool ends the object.
    manager->autorelease();
    manager->retain();
    editor::ActionManagerEx::destroyInstance();
    EXPECT_EQ(editor::ActionManagerEx::existingInstance(), nullptr);
    EXPECT_EQ(manager->getActionByName("a", "b"), nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(editor::ActionManagerEx::existingInstance(), nullptr);
}

TEST(ReaderLifetimeTest, PlainReadersAreKnownOnlyWhileTheyExist) {
    editor::SceneReader* scene = editor::SceneReader::getInstance();
    EXPECT_EQ(editor::SceneReader::fromLiveAddress(scene), scene);
    EXPECT_EQ(editor::SceneReader::fromLiveAddress(nullptr), nullptr);
    editor::SceneReader::destroyInstance();
    // The pointer is stale and may only be compared, not followed. Nothing should be allocated
    // between the destruction and this check, since a new reader could land on the same address
    // and look like the old one.
    EXPECT_EQ(editor::SceneReader::fromLiveAddress(scene), nullptr);

    using editor::timeline::NodeReader;
    // A reader made with new is known by address just like the shared one, and destroyInstance
    // must leave it alone.
    auto* own = new NodeReader();
    NodeReader* shared = NodeReader::getInstance();
    EXPECT_EQ(NodeReader::fromLiveAddress(own), own);
    EXPECT_EQ(NodeReader::fromLiveAddress(shared), shared);
    NodeReader::destroyInstance();
    EXPECT_EQ(NodeReader::fromLiveAddress(shared), nullptr);
    EXPECT_EQ(NodeReader::fromLiveAddress(own), own);
    delete own;
    EXPECT_EQ(NodeReader::fromLiveAddress(own), nullptr);
}

TEST(ReaderLifetimeTest, ActionObjectsReportPlayingUntilStoppedOrDone) {
    auto* action = new editor::ActionObject();
    EXPECT_FALSE(action->isPlaying());
    action->play();
    EXPECT_TRUE(action->isPlaying());
    action->stop();
    EXPECT_FALSE(action->isPlaying());
    // Without nodes an action is done at its first update; a looping one starts again.
    action->play();
    action->simulationActionUpdate(0.1f);
    EXPECT_FALSE(action->isPlaying());
    action->setLoop(true);
    action->play();
    action->simulationActionUpdate(0.1f);
    EXPECT_TRUE(action->isPlaying());
    action->stop();
    // The action came from new and was not put in a pool, so this gives up its only reference.
    action->release();
}

}  // namespace
}  // namespace stage::test

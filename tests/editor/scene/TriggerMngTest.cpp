/*
 * Checks how scene triggers travel from scene text to running behaviour, and how the packed
 * trigger section turns back into JSON. The parameterized tests read a scene in each SceneForm,
 * then dispatch events by number and compare the shared trigger journal with the exact calls
 * expected. The fixture tests pack a scene root, load the binary and call the manager's buildJson
 * or parse directly. The manager, the journal and the recorded script calls outlive a single read,
 * so a test clears them between its steps.
 */
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "editor/scene/SceneTestSupport.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"

namespace stage::test {
namespace {

using editor::TriggerMng;

// The event name is the id in decimal, so a trigger built with event 7 is reached by dispatching
// "7".
void fireSceneEvent(int id) { Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(std::to_string(id)); }

// The plain Writer puts no whitespace between tokens, which lets tests compare whole documents as
// exact strings.
std::string compactJson(const rapidjson::Value& value) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    value.Accept(writer);
    return text.GetString();
}

// Values are passed on as raw JSON text: the name gets its own quotes while the result stays a
// bare number. Nothing is escaped, so a name must not contain quotes or backslashes.
std::string condition(const std::string& name, int result) {
    return triggerPart("SceneTestCondition", {{"name", "\"" + name + "\""}, {"result", std::to_string(result)}});
}
std::string action(const std::string& name) { return triggerPart("SceneTestAction", {{"name", "\"" + name + "\""}}); }

using TriggerTest = SceneFormTest;

TEST_P(TriggerTest, ScriptEngineGetsOneCompactArrayOfEveryTrigger) {
    // Set before the read, because the presence of a script engine decides where the triggers go
    // while the scene loads.
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine());
    const std::string triggers =
        sceneTrigger(1, {3}, {condition("c", 1)}, {action("a")}) + "," + sceneTrigger(2, {4}, {}, {action("b")});
    ASSERT_NE(readScene(GetParam(), sceneRoot(tagged(1), {}, {}, triggers)), nullptr);
    ASSERT_EQ(RecordingScriptEngine::calls().size(), 1u);
    EXPECT_EQ(RecordingScriptEngine::calls()[0].first, 1);
    rapidjson::Document handed;
    handed.Parse(RecordingScriptEngine::calls()[0].second.c_str());
    ASSERT_TRUE(handed.IsArray());
    EXPECT_EQ(handed.Size(), 2u);
    EXPECT_EQ(RecordingScriptEngine::calls()[0].second.find(' '), std::string::npos);
    // With a script engine present the native manager receives none of the triggers, so they
    // cannot run twice.
    EXPECT_EQ(TriggerMng::getInstance()->triggerCount(), 0u);

    // The record is shared by all engine instances, so the first read's call must go before
    // silence can be checked.
    RecordingScriptEngine::calls().clear();
    ASSERT_NE(readScene(GetParam(), sceneRoot(tagged(1), {}), 0, "plain"), nullptr);
    EXPECT_TRUE(RecordingScriptEngine::calls().empty());
}

TEST_P(TriggerTest, NativeTriggerRunsItsActionsWhenAConditionHolds) {
    const std::string triggers =
        sceneTrigger(1, {3, 7}, {condition("first", 1), condition("second", 1)}, {action("a1"), action("a2")}) + "," +
        sceneTrigger(2, {4}, {condition("never", 0)}, {action("b")}) + "," + sceneTrigger(3, {5}, {}, {action("free")});
    ASSERT_NE(readScene(GetParam(), sceneRoot(tagged(1), {}, {}, triggers)), nullptr);
    EXPECT_EQ(TriggerMng::getInstance()->triggerCount(), 3u);

    // Event 7 is the second id of trigger 1, so this also shows that each id of a trigger gets a
    // listener. One holding condition is enough: conditions are joined by "or", and then every
    // action runs in order.
    fireSceneEvent(7);
    // The second condition is not asked once the first holds.
    EXPECT_EQ(triggerJournal(), (std::vector<std::string>{"ask first", "done a1", "done a2"}));
    triggerJournal().clear();
    fireSceneEvent(4);
    EXPECT_EQ(triggerJournal(), (std::vector<std::string>{"ask never"}));
    triggerJournal().clear();
    // Trigger 3 has no conditions at all, which counts as holding, so its action runs without
    // anything being asked.
    fireSceneEvent(5);
    EXPECT_EQ(triggerJournal(), (std::vector<std::string>{"done free"}));

    triggerJournal().clear();
    // A disabled trigger stays registered but neither asks its conditions nor runs its actions.
    TriggerMng::getInstance()->getTriggerObj(1)->setEnabled(false);
    fireSceneEvent(3);
    EXPECT_TRUE(triggerJournal().empty());

    TriggerMng::getInstance()->removeAll();
    // Cleared after the removal, so that entries written while triggers are torn down do not count
    // against the silence checked below.
    triggerJournal().clear();
    for (int id : {3, 4, 5, 7}) fireSceneEvent(id);
    EXPECT_TRUE(triggerJournal().empty());
    EXPECT_EQ(TriggerMng::getInstance()->triggerCount(), 0u);
}

TEST_P(TriggerTest, LaterTriggerOfTheSameIdReplacesTheEarlier) {
    const std::string triggers = sceneTrigger(9, {3}, {}, {action("old")}) + "," +
                                 sceneTrigger(9, {3}, {}, {action("new")});
    ASSERT_NE(readScene(GetParam(), sceneRoot(tagged(1), {}, {}, triggers)), nullptr);
    EXPECT_EQ(TriggerMng::getInstance()->triggerCount(), 1u);
    // The replaced trigger's action is ended during the read itself, before any event is fired.
    EXPECT_EQ(triggerJournal(), (std::vector<std::string>{"end old"}));
    triggerJournal().clear();
    fireSceneEvent(3);
    // A listener left over from the replaced trigger would show up here as a second entry.
    EXPECT_EQ(triggerJournal(), (std::vector<std::string>{"done new"}));
}

TEST_P(TriggerTest, UnknownClassesAndNegativeEventsAreSkipped) {
    // Class names are also swapped between the lists: an action class among the conditions and a
    // condition class among the actions are dropped just like an unknown name. Of the events, -1
    // is dropped while 0 is a valid id.
    const std::string triggers =
        sceneTrigger(1, {-1, 0}, {triggerPart("NoSuchCondition", {}), triggerPart("SceneTestAction", {})},
                     {triggerPart("SceneTestCondition", {}), action("a")});
    ASSERT_NE(readScene(GetParam(), sceneRoot(tagged(1), {}, {}, triggers)), nullptr);
    editor::TriggerObj* trigger = TriggerMng::getInstance()->getTriggerObj(1);
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->getConditions().empty());
    EXPECT_EQ(trigger->getActions().size(), 1);
    EXPECT_EQ(trigger->getListeners().size(), 1);
    // Dropping every condition leaves the trigger unconditional, so the one remaining action runs.
    fireSceneEvent(0);
    EXPECT_EQ(triggerJournal(), (std::vector<std::string>{"done a"}));
}

INSTANTIATE_TEST_SUITE_P(Forms, TriggerTest, ::testing::Values(SceneForm::Json, SceneForm::Csb), sceneFormName);

// The packed section as JSON, from a scene root packed by the writer.
class TriggerJsonTest : public SceneTest {
protected:
    // Uses EXPECT rather than ASSERT because a fatal assertion can only return from a void
    // function. The size is passed along with the pointer since packed data may contain zero
    // bytes.
    std::string built(const std::string& triggers) {
        std::string file, error;
        EXPECT_TRUE(packJson(sceneRoot(tagged(1), {}, {}, triggers), false, file, &error)) << error;
        editor::CsbLoader loader;
        EXPECT_TRUE(loader.ReadCsbBinBuff(&file[0], file.size()));
        editor::stExpCsbNode* root = loader.GetRootNode();
        rapidjson::Document out;
        TriggerMng::getInstance()->buildJson(out, &loader, root->GetChildArray(&loader), root->GetChildNum());
        return compactJson(out);
    }
};

TEST_F(TriggerJsonTest, EventsIdsAndDataItemsKeepTheirValues) {
    EXPECT_EQ(built(sceneTrigger(4, {3, 7}, {}, {})), "[{\"id\":4,\"events\":[{\"id\":3},{\"id\":7}],\"conditions\":[],"
                                                        "\"actions\":[]}]");
    // A number keeps its fraction; a text stays a text.
    EXPECT_EQ(built(sceneTrigger(1, {}, {triggerPart("C", {{"k", "2.5"}, {"n", "3"}, {"s", "\"2.5\""}})}, {})),
              "[{\"id\":1,\"events\":[],\"conditions\":[{\"classname\":\"C\",\"dataitems\":[{\"key\":\"k\","
              "\"value\":2.5},{\"key\":\"n\",\"value\":3},{\"key\":\"s\",\"value\":\"2.5\"}]}],\"actions\":[]}]");
}

TEST_F(TriggerJsonTest, RootWithoutTriggerSectionBuildsAnEmptyArray) {
    // The root has members, but none of them is a trigger section, so both buildJson and parse
    // must search the children and find nothing.
    std::string file, error;
    ASSERT_TRUE(packJson("{\"a\":1,\"b\":2}", false, file, &error)) << error;
    editor::CsbLoader loader;
    ASSERT_TRUE(loader.ReadCsbBinBuff(&file[0], file.size()));
    editor::stExpCsbNode* root = loader.GetRootNode();
    rapidjson::Document out;
    TriggerMng::getInstance()->buildJson(out, &loader, root->GetChildArray(&loader), root->GetChildNum());
    EXPECT_EQ(compactJson(out), "[]");
    TriggerMng::getInstance()->parse(&loader, root->GetChildArray(&loader), root->GetChildNum());
    EXPECT_EQ(TriggerMng::getInstance()->triggerCount(), 0u);
}

TEST_F(TriggerJsonTest, MovementDispatchersAreEmptied) {
    TriggerMng* manager = TriggerMng::getInstance();
    // Both removals run on a manager holding no dispatchers, where they must do nothing.
    manager->removeAllArmatureMovementCallBack();
    manager->removeArmatureMovementCallBack(nullptr);
    // These addresses point to no object. They work only as long as the manager treats an armature
    // as a lookup key and does not dereference it on adding or removing.
    auto* a = reinterpret_cast<editor::Armature*>(0x10);
    auto* b = reinterpret_cast<editor::Armature*>(0x20);
    manager->addArmatureMovementDispatcher(a, std::make_unique<editor::ArmatureMovementDispatcher>());
    manager->addArmatureMovementDispatcher(b, std::make_unique<editor::ArmatureMovementDispatcher>());
    manager->removeArmatureMovementCallBack(a);
    EXPECT_EQ(manager->armatureDispatcherCount(), 1u);
    manager->removeAllArmatureMovementCallBack();
    EXPECT_EQ(manager->armatureDispatcherCount(), 0u);
}

}  // namespace
}  // namespace stage::test

/*
 * Builds scene documents as text, puts them on disk in either form, and turns the tree that was
 * read back into one line of text. A test composes strings from the inside out, from component to
 * object to root, and passes the result to SceneTest::readScene, which writes or packs it and
 * calls the reader. Trigger parts are composed the same way and report what they did in a journal.
 * The journal, the recorded script calls and the editor managers are shared by the process, so
 * SceneTest clears or destroys them around each test.
 */
#pragma once

// Shared by the scene tests: scene files written as JSON and packed from the same document
// by the test writer (the members are laid out so that each packed position holds what the
// reader looks for there), a recording script engine, and a trigger condition and action
// registered with the object factory.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scene/DrawingTestSupport.h"
#include "stage/audio/SimpleAudioEngine.h"
#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/editor/gui/GUIReader.h"
#include "stage/editor/scene/SceneReader.h"
#include "stage/editor/scene/TriggerBase.h"
#include "stage/editor/scene/TriggerMng.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/ObjectFactory.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/platform/FileUtils.h"
#include "support/TempDir.h"
#include "support/TestImage.h"
#include "support/editor/CsbWriter.h"

namespace stage::test {

enum class SceneForm { Json, Csb };

// The result becomes part of a test name, so it has to be unique within the suite and made of
// letters, digits or underscores.
inline std::string sceneFormName(const ::testing::TestParamInfo<SceneForm>& info) {
    return info.param == SceneForm::Json ? "json" : "csb";
}

// The eight node properties, in the members 3 to 10 of an object.
struct SceneProps {
    // The defaults describe a plain visible node without scaling or rotation, so a test sets only
    // what it is about. Visibility is an int because it is written as the number 1 or 0.
    int tag = -1;
    float x = 0, y = 0;
    int visible = 1;
    int zorder = 0;
    float scalex = 1, scaley = 1, rotation = 0;

    // The order is fixed, because the packed form is read by position. The text has no comma at
    // either end, so the caller has to supply both.
    std::string members() const {
        // to_string writes six decimals, so 0.5 becomes 0.500000 and any smaller fraction is lost.
        auto num = [](float v) {
            std::string s = std::to_string(v);
            return s;
        };
        return "\"objecttag\":" + std::to_string(tag) + ",\"x\":" + num(x) + ",\"y\":" + num(y) +
               ",\"visible\":" + std::to_string(visible) + ",\"zorder\":" + std::to_string(zorder) +
               ",\"scalex\":" + num(scalex) + ",\"scaley\":" + num(scaley) + ",\"rotation\":" + num(rotation);
    }
};

inline SceneProps tagged(int tag) {
    SceneProps p;
    p.tag = tag;
    return p;
}

// {"a", "b"} gives "a,b". An empty list gives an empty string, which becomes "[]" between the
// callers' brackets.
inline std::string joinScene(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + parts[i];
    return out;
}

// A game object: class at 1, children at 12, components at 13.
inline std::string sceneObject(const SceneProps& props, const std::vector<std::string>& components = {},
                               const std::vector<std::string>& children = {}, const std::string& className = "STNode") {
    // The type, class and name take positions 0 to 2 and the properties 3 to 10. The layerdepth at
    // 11 is what keeps the children at 12, so it cannot be removed or moved.
    return "{\"__type\":\"GameObject\",\"classname\":\"" + className + "\",\"name\":\"obj\"," + props.members() +
           ",\"layerdepth\":0,\"gameobjects\":[" + joinScene(children) + "],\"components\":[" + joinScene(components) +
           "]}";
}

// A scene root: objects at 11, triggers at 13, components at 15.
inline std::string sceneRoot(const SceneProps& props, const std::vector<std::string>& children,
                             const std::vector<std::string>& components = {}, const std::string& triggers = "") {
    // A root has no layerdepth, so its objects are at 11, one earlier than in an object.
    // CanvasSize and Version fill 12 and 14. Triggers come as text already joined by commas,
    // unlike the two lists.
    return "{\"__type\":\"Scene\",\"classname\":\"STNode\",\"name\":\"scene\"," + props.members() +
           ",\"gameobjects\":[" + joinScene(children) + "],\"CanvasSize\":0,\"Triggers\":[" + triggers +
           "],\"Version\":\"1.0\",\"components\":[" + joinScene(components) + "]}";
}

// A component: class at 1, name at 2, file data at 3 (attributes) or 4, loop at 5, action at 6.
inline std::string sceneFileData(const std::string& path, const std::string& plist, int resourceType) {
    // The strings go in as they are. A quote or a backslash in a path would have to be escaped by
    // the caller.
    return "{\"path\":\"" + path + "\",\"plistFile\":\"" + plist + "\",\"resourceType\":" + std::to_string(resourceType) +
           "}";
}

inline std::string attributeComponent(const std::string& path, const std::string& name = "") {
    // Nothing stands between the name and the file data here, which puts the data at position 3.
    return "{\"__type\":\"Attribute\",\"classname\":\"STComAttribute\",\"name\":\"" + name + "\",\"fileData\":" +
           sceneFileData(path, "", 0) + "}";
}

inline std::string sceneComponent(const std::string& className, const std::string& path, int resourceType = 0,
                                  const std::string& plist = "", int loop = 0, const std::string& action = "",
                                  const std::string& name = "") {
    // The __slot member takes position 3 and so moves the file data to 4, which is where the
    // packed reader expects it for components other than attributes.
    return "{\"__type\":\"Component\",\"classname\":\"" + className + "\",\"name\":\"" + name +
           "\",\"__slot\":0,\"fileData\":" + sceneFileData(path, plist, resourceType) + ",\"loop\":" +
           std::to_string(loop) + ",\"selectedactionname\":\"" + action + "\"}";
}

// A trigger listening for `events`, with conditions and actions of the test classes.
inline std::string sceneTrigger(int id, const std::vector<int>& events, const std::vector<std::string>& conditions,
                                const std::vector<std::string>& actions) {
    // Each event becomes an object of its own: {1, 2} gives [{"id":1},{"id":2}].
    std::vector<std::string> eventTexts;
    for (int e : events) eventTexts.push_back("{\"id\":" + std::to_string(e) + "}");
    return "{\"id\":" + std::to_string(id) + ",\"events\":[" + joinScene(eventTexts) + "],\"conditions\":[" +
           joinScene(conditions) + "],\"actions\":[" + joinScene(actions) + "]}";
}

// A condition or action of class `className` with data items (key, JSON value text).
inline std::string triggerPart(const std::string& className,
                               const std::vector<std::pair<std::string, std::string>>& items) {
    // The second string of an item is raw JSON. A text value must bring its own quotes, as in
    // "\"c1\"", while a number is just "1".
    std::vector<std::string> texts;
    for (const auto& item : items) texts.push_back("{\"key\":\"" + item.first + "\",\"value\":" + item.second + "}");
    return "{\"classname\":\"" + className + "\",\"dataitems\":[" + joinScene(texts) + "]}";
}

// What the test conditions and actions did, in order ("ask c1", "done a1", "end c1").
inline std::vector<std::string>& triggerJournal() {
    // One list serves every file that includes this header and lives as long as the process, so
    // SetUp empties it before each test.
    static std::vector<std::string> journal;
    return journal;
}

// The data items of a trigger part, from JSON or from a packed "dataitems" node.
inline std::map<std::string, std::string> triggerItems(const rapidjson::Value& value) {
    // The argument is the whole trigger part, and the list is looked up inside it. A part without
    // a "dataitems" array gives an empty map.
    std::map<std::string, std::string> items;
    const rapidjson::Value& list = editor::DictionaryHelper::getInstance()->getSubDictionary_json(value, "dataitems");
    for (rapidjson::SizeType i = 0; list.IsArray() && i < list.Size(); ++i) {
        const char* key = editor::DictionaryHelper::getInstance()->getStringValue_json(list[i], "key");
        const rapidjson::Value& v = editor::DictionaryHelper::getInstance()->getSubDictionary_json(list[i], "value");
        if (key == nullptr) continue;
        // A text stays as it is and an integer becomes its digits. Another number becomes "1", so
        // 2.5 gives "1", and anything else, such as true or null, gives an empty text. A repeated
        // key keeps its last value.
        items[key] = v.IsString() ? v.GetString() : v.IsInt() ? std::to_string(v.GetInt()) : v.IsNumber() ? "1" : "";
    }
    return items;
}

inline std::map<std::string, std::string> triggerItems(editor::CsbLoader* loader, editor::stExpCsbNode* node) {
    std::map<std::string, std::string> items;
    // Here the node is the item list itself, not the part around it. A null node or one without
    // children counts as an empty list.
    if (node == nullptr || node->isLeaf()) return items;
    editor::stExpCsbNode* item = node->GetChildArray(loader);
    for (int i = 0; item != nullptr && i < node->GetChildNum(); ++i) {
        std::string key, value;
        // An item without fields leaves this null, which skips the inner loop and then the item,
        // as its key stays empty.
        editor::stExpCsbNode* field = item[i].isLeaf() ? nullptr : item[i].GetChildArray(loader);
        // A field not named "key" is taken as the value, so an item should hold just those two.
        // Packed values are already text and need no conversion.
        for (int f = 0; field != nullptr && f < item[i].GetChildNum(); ++f) {
            (std::string(field[f].GetName(loader)) == "key" ? key : value) = field[f].GetValue(loader);
        }
        if (!key.empty()) items[key] = value;
    }
    return items;
}

// Holds when its item "result" is non-zero; journals each question.
class SceneTestCondition : public editor::BaseTriggerCondition {
public:
    // The new object's only reference goes to the autorelease pool, so a caller that wants to keep
    // it has to retain it.
    static Ref* createInstance() {
        auto* c = new SceneTestCondition();
        c->autorelease();
        return c;
    }
    bool detect() override {
        // The question is noted before the answer is worked out, so the journal also shows
        // conditions that do not hold.
        triggerJournal().push_back("ask " + items["name"]);
        // Looking up a missing item adds an empty one, so a condition without "result" does not
        // hold, just as with "0". Any other text, such as "1", makes it hold.
        return items["result"] != "0" && !items["result"].empty();
    }
    void serialize(const rapidjson::Value& value) override { items = triggerItems(value); }
    void serialize(editor::CsbLoader* loader, editor::stExpCsbNode* node) override { items = triggerItems(loader, node); }
    // Only a note is made; the items stay, since the name is needed for the entry.
    void removeAll() override { triggerJournal().push_back("end " + items["name"]); }

    std::map<std::string, std::string> items;
};

// The counterpart of the condition. It takes its items the same way but gives no answer, so its
// trace is the "done" and "end" entries.
class SceneTestAction : public editor::BaseTriggerAction {
public:
    static Ref* createInstance() {
        auto* a = new SceneTestAction();
        a->autorelease();
        return a;
    }
    void done() override { triggerJournal().push_back("done " + items["name"]); }
    void serialize(const rapidjson::Value& value) override { items = triggerItems(value); }
    void serialize(editor::CsbLoader* loader, editor::stExpCsbNode* node) override { items = triggerItems(loader, node); }
    void removeAll() override { triggerJournal().push_back("end " + items["name"]); }

    std::map<std::string, std::string> items;
};

// These are the class names to pass to triggerPart. Each SetUp calls this, so the same names are
// registered again for every test.
inline void registerSceneTestTriggers() {
    ObjectFactory::TInfo("SceneTestCondition", &SceneTestCondition::createInstance);
    ObjectFactory::TInfo("SceneTestAction", &SceneTestAction::createInstance);
}

// Records what the scripts are handed.
class RecordingScriptEngine : public ScriptEngineProtocol {
public:
    // Each call is recorded and reported as handled, whatever the type or text.
    bool parseConfig(ConfigType type, const std::string& str) override {
        calls().push_back({int(type), str});
        return true;
    }
    // The list is static so that it can be read and cleared without an engine at hand. TearDown
    // removes the engine first and clears the list afterwards.
    static std::vector<std::pair<int, std::string>>& calls() {
        static std::vector<std::pair<int, std::string>> recorded;
        return recorded;
    }
};

// Tags, positions, order, scales, rotation, visibility, components and children, depth first.
inline void describeSceneNode(Node* node, std::ostringstream& out) {
    // The stream drops trailing zeros, so a node may start as "{10 12.5,-4 z3 s2,0.5 r30 v". The
    // word "sprite" tells a sprite standing in the tree from a plain node.
    out << "{" << node->getTag() << " " << node->getPositionX() << "," << node->getPositionY() << " z"
        << node->getLocalZOrder() << " s" << node->getScaleX() << "," << node->getScaleY() << " r"
        << node->getRotation() << (node->isVisible() ? " v" : " h") << (dynamic_cast<Sprite*>(node) ? " sprite" : "");
    // Names are printed in this fixed order, not in the order of attaching, so the text does not
    // depend on that. A component under any other name is not shown.
    for (const char* name : {"STComAttribute", "STComAudio", "STSprite", "STComController"}) {
        if (node->getComponent(name) != nullptr) out << " " << name;
    }
    for (Node* child : node->getChildren()) describeSceneNode(child, out);
    out << "}";
}

// A null tree gives an empty string. Two failed reads therefore compare as equal, and a test
// should also look for text it knows.
inline std::string describeScene(Node* node) {
    std::ostringstream out;
    if (node != nullptr) describeSceneNode(node, out);
    return out.str();
}

class SceneTest : public DrawingTest {
protected:
    // The reader is fetched again for each test because TearDown destroys the previous instance.
    void SetUp() override {
        DrawingTest::SetUp();
        registerSceneTestTriggers();
        triggerJournal().clear();
        reader = editor::SceneReader::getInstance();
    }
    void TearDown() override {
        // The editor singletons go before the drawing base is torn down. From here on the reader
        // pointer of the fixture must not be used.
        editor::SceneReader::destroyInstance();
        editor::ArmatureDataManager::destroyInstance();
        editor::GUIReader::destroyInstance();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        RecordingScriptEngine::calls().clear();
        DrawingTest::TearDown();
    }

    // These helpers use EXPECT because ASSERT works only in functions that return void. After a
    // failed write the path is still returned and the test goes on.
    std::string writeJson(const std::string& name, const std::string& json) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeFile(path, json));
        return path;
    }
    std::string writePacked(const std::string& name, const std::string& json) {
        std::string file, error;
        // The packer's own message is added to the failure, which helps when a composed document
        // is not valid JSON.
        EXPECT_TRUE(packJson(json, false, file, &error)) << error;
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeFile(path, file));
        return path;
    }
    // The scene text read in `form`, the packed one from the same document.
    Node* readScene(SceneForm form, const std::string& json, int attach = 0, const std::string& name = "scene") {
        // Each form has its own extension, so one name can serve both. A second read in the same
        // form with the same name overwrites the first file.
        const std::string path =
            form == SceneForm::Json ? writeJson(name + ".json", json) : writePacked(name + ".csb", json);
        return reader->createNodeWithSceneFile(path, attach);
    }
    // An 8 x 8 red image beside the scene files; its path.
    std::string writeImage(const std::string& name) {
        Image* image = makeTestImage(8, 8, [](int, int) { return Color4B(255, 0, 0, 255); });
        EXPECT_NE(image, nullptr);
        const std::string path = dir.file(name);
        EXPECT_TRUE(image->saveToFile(path, false));
        // The test owns the image that makeTestImage returned and gives it up once the file is
        // written.
        image->release();
        return path;
    }
    // A JSON file of attribute values; its path.
    std::string writeAttributes(const std::string& name, const std::string& json) { return writeJson(name, json); }

    TempDir dir;
    // Borrowed from the singleton: valid from SetUp to TearDown and never released by a test.
    editor::SceneReader* reader = nullptr;
};

// Adds the form as a test parameter. Tests on this fixture need TEST_P and an instantiation that
// lists the forms.
class SceneFormTest : public SceneTest, public ::testing::WithParamInterface<SceneForm> {
protected:
    // For expectations that differ between the forms. It reads the parameter, so it works only
    // inside a parameterised test.
    bool json() const { return GetParam() == SceneForm::Json; }
};

}  // namespace stage::test

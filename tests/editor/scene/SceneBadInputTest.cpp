// Hostile scene files: each gives null, a node without the bad part, or a refused
// component, never a crash.
#include <filesystem>

#include "editor/scene/SceneTestSupport.h"
#include "stage/editor/scene/ComAttribute.h"
#include "support/TestPaths.h"

namespace stage::test {
namespace {

// The text describeScene gives for a lone root with tag 1 at 0,0 and otherwise default properties.
// The tag comes first, then the position; children are nested inside the braces.
const std::string kPlainRoot = "{1 0,0 z0 s1,1 r0 v}";

// One damaged scene with the result expected from each form. The name only labels failures: scene
// files and fuzz seeds are numbered by position in the list, so a case put in the middle renumbers
// the seeds after it.
struct BadScene {
    const char* name;
    std::string json;
    std::string expected;  // the tree's description; empty: null
    // The packed twin's, when it differs: the packed form reads children by position and
    // does not ask the root's class.
    std::string packedExpected = "same";
};

// Where a part is bad, the rest of the scene must survive. In the JSON form a null among the
// children keeps child 2, read before it, and loses child 3, after it; the packed form of the same
// document gives no children at all. A rotation of 1e300 does not fit a float and is read as 0.
// The trigger id 4294967296 is 2^32, one more than 32 bits can hold, and must not harm the tree
// either.
std::vector<BadScene> badJsonScenes() {
    // An intact scene, root 1 with child 2. It is cut in half for the first case and wrapped in an
    // array for the second.
    const std::string good = sceneRoot(tagged(1), {sceneObject(tagged(2))});
    // The description of that intact scene. Cases that spoil only a component or a trigger expect
    // it, since node 2 has to stay even when nothing can be attached to it.
    const std::string oneChild = "{1 0,0 z0 s1,1 r0 v{2 0,0 z0 s1,1 r0 v}}";
    return {
        {"truncated", good.substr(0, good.size() / 2), ""},
        {"array root", "[" + good + "]", ""},
        {"root of another class", sceneObject(tagged(1), {}, {}, "STSprite"), "", kPlainRoot},
        {"children not an array", "{\"classname\":\"STNode\",\"objecttag\":1,\"gameobjects\":5}", kPlainRoot},
        {"components not an array", "{\"classname\":\"STNode\",\"objecttag\":1,\"components\":{\"a\":1}}", kPlainRoot},
        {"properties of the wrong type",
         "{\"classname\":\"STNode\",\"objecttag\":1,\"x\":\"far\",\"scalex\":[2],\"visible\":{},\"rotation\":1e300}",
         kPlainRoot},
        {"null child ends the children",
         "{\"classname\":\"STNode\",\"objecttag\":1,\"gameobjects\":[" + sceneObject(tagged(2)) + ",null," +
             sceneObject(tagged(3)) + "]}",
         oneChild, kPlainRoot},
        {"child not an object", "{\"classname\":\"STNode\",\"objecttag\":1,\"gameobjects\":[7,\"x\",[]]}", kPlainRoot},
        {"components without file data",
         sceneRoot(tagged(1), {sceneObject(tagged(2), {"{\"classname\":\"STComAttribute\"}",
                                                       "{\"classname\":\"STSprite\",\"fileData\":7}",
                                                       "{\"classname\":\"SBackgroundAudio\",\"fileData\":null}"})}),
         oneChild},
        {"resource types outside the set",
         sceneRoot(tagged(1), {sceneObject(tagged(2), {sceneComponent("STComAudio", "a.wav", 1),
                                                       sceneComponent("STSprite", "a.png", -1),
                                                       sceneComponent("STComAttribute", "a.json", 1)})}),
         oneChild},
        {"component classes of the wrong type",
         sceneRoot(tagged(1), {sceneObject(tagged(2), {"{\"classname\":7,\"fileData\":{}}", "null"})}), oneChild},
        {"triggers of bad ids",
         sceneRoot(tagged(1), {sceneObject(tagged(2))}, {},
                   "{\"id\":\"seven\",\"events\":[{\"id\":\"x\"},null,5,{\"id\":-3}],\"conditions\":7,\"actions\":"
                   "[null,{\"classname\":null}]},7,null,{\"id\":4294967296}"),
         oneChild},
        {"triggers not an array", "{\"classname\":\"STNode\",\"objecttag\":1,\"Triggers\":{\"id\":1}}", kPlainRoot},
    };
}

class SceneBadJsonTest : public SceneFormTest {};

TEST_P(SceneBadJsonTest, EachCaseGivesNullOrATreeWithoutTheBadPart) {
    int index = 0;
    for (const BadScene& scene : badJsonScenes()) {
        // The index moves on before a document can be skipped, so a case has the same number in
        // both forms.
        const std::string name = "bad" + std::to_string(index++);
        // The packed twin exists only for documents the writer packs.
        std::string packed;
        // The packed bytes serve only as a test of whether packing works; readScene is given the
        // JSON text in both forms.
        if (!json() && !packJson(scene.json, false, packed)) continue;
        // "same" stands for no difference because an empty string already means that null is
        // expected.
        const std::string& expected = json() || scene.packedExpected == "same" ? scene.expected : scene.packedExpected;
        Node* root = readScene(GetParam(), scene.json, 0, name);
        EXPECT_EQ(describeScene(root), expected) << scene.name;
        // The reader is shared by all cases, so this also shows that a failed read does not leave
        // the previous scene's root to be found by its tag.
        EXPECT_EQ(reader->getNodeByTag(1), expected.empty() ? nullptr : root) << scene.name;
        // Triggers are held by a singleton and would otherwise carry over into the next case.
        editor::TriggerMng::getInstance()->removeAll();
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, SceneBadJsonTest, ::testing::Values(SceneForm::Json, SceneForm::Csb), sceneFormName);

class SceneBadPackedTest : public SceneTest {
protected:
    // Writes the bytes as they are, so a test can hand the reader files that packJson would not
    // produce. Each call in a test needs its own name, or it overwrites the file before it.
    Node* readBytes(const std::string& bytes, const std::string& name) {
        const std::string path = dir.file(name + ".csb");
        EXPECT_TRUE(writeFile(path, bytes));
        return reader->createNodeWithSceneFile(path);
    }
    Node* readTree(const CsbTree& tree, const std::string& name) { return readBytes(writeCsb(tree, false), name); }
};

TEST_F(SceneBadPackedTest, UnreadableFilesGiveNull) {
    const std::string good = [] {
        std::string file;
        packJson(sceneRoot(tagged(1), {}), false, file);
        return file;
    }();
    EXPECT_EQ(readBytes("", "empty"), nullptr);
    // Only the first byte is changed; the length and everything after it are those of the good
    // file.
    EXPECT_EQ(readBytes(std::string(1, '\0') + good.substr(1), "zero"), nullptr);
    EXPECT_EQ(readBytes(good.substr(0, good.size() / 2), "cut"), nullptr);
    std::string array;
    ASSERT_TRUE(packJson("[1,2,3]", false, array));
    // An array packs without error, so it is the reader that has to refuse it. The same goes for
    // the empty object below, whose root has no children.
    EXPECT_EQ(readBytes(array, "array"), nullptr);
    std::string empty;
    ASSERT_TRUE(packJson("{}", false, empty));
    EXPECT_EQ(readBytes(empty, "childless"), nullptr);
    // None of the failed reads may leave a node that can be found by tag.
    EXPECT_EQ(reader->getNodeByTag(-1), nullptr);
}

TEST_F(SceneBadPackedTest, ShortRootsAndObjectsReadWhatTheyHave) {
    // A root of three children: properties only.
    std::string file;
    ASSERT_TRUE(packJson("{\"objecttag\":1,\"x\":2,\"gameobjects\":[]}", false, file));
    // Both properties are read although the positions for components, triggers and children do not
    // exist. Properties go by key, not by position: objecttag is child 0 here and child 9 in the
    // next file.
    EXPECT_EQ(describeScene(readBytes(file, "short")), "{1 2,0 z0 s1,1 r0 v}");
    // Objects without their component or children positions, and one whose child 1 is
    // not the class name.
    const std::string objects =
        "{\"a\":0,\"b\":0,\"c\":0,\"d\":0,\"e\":0,\"f\":0,\"g\":0,\"h\":0,\"i\":0,\"objecttag\":1,\"k\":0,"
        "\"gameobjects\":[{\"__type\":0,\"classname\":\"STNode\",\"objecttag\":2},{\"classname\":\"STNode\","
        "\"__type\":0,\"objecttag\":3},{\"__type\":0}]}";
    // The filler keys a to i and k are there for their places: with objecttag among them they push
    // gameobjects to child 11, counted from 0, where the packed form looks for the list of
    // objects.
    ASSERT_TRUE(packJson(objects, false, file));
    // Only the first object has its class name at child 1 and becomes node 2. The second has it at
    // child 0 and the third has none, so both are left out.
    EXPECT_EQ(describeScene(readBytes(file, "objects")), "{1 0,0 z0 s1,1 r0 v{2 0,0 z0 s1,1 r0 v}}");
}

TEST_F(SceneBadPackedTest, ComponentsMissingPositionalChildrenAreRefused) {
    const std::string values = writeAttributes("values.json", "{\"hp\":1}");
    // The cases are an attribute component with no file data, with a number in its place and with
    // an empty object, a sprite whose file data holds a path but no plist or type, and two
    // components too short to hold more. The sprite's image does exist, so a missing picture is
    // not the reason for its refusal.
    for (const std::string& component :
         {std::string("{\"__type\":0,\"classname\":\"STComAttribute\"}"),
          std::string("{\"__type\":0,\"classname\":\"STComAttribute\",\"name\":\"n\",\"fileData\":7}"),
          std::string("{\"__type\":0,\"classname\":\"STComAttribute\",\"name\":\"n\",\"fileData\":{}}"),
          "{\"__type\":0,\"classname\":\"STSprite\",\"name\":\"\",\"x\":0,\"fileData\":{\"path\":\"" +
              writeImage("a.png") + "\"}}",
          std::string("{\"classname\":\"STComAudio\"}"), std::string("{\"__type\":0}")}) {
        Node* root = readScene(SceneForm::Csb, sceneRoot(tagged(1), {sceneObject(tagged(2), {component})}), 1);
        // The component is refused but its owner, node 2, stays in the tree.
        EXPECT_EQ(describeScene(root), "{1 0,0 z0 s1,1 r0 v{2 0,0 z0 s1,1 r0 v}}") << component;
    }
}

TEST_F(SceneBadPackedTest, LeavesWhereListsBelongGiveNothing) {
    // A root whose object, trigger and component positions hold leaves, made node by node.
    CsbTree tree;
    // One class with a single key, which is all the root needs: the attribute set below refers to
    // that class and key by index 0 and 0.
    tree.kinds = {{"Scene", {{'S', "objecttag"}}, 0}};
    std::vector<CsbNode> children;
    // Sixteen leaves fill positions 0 to 15, so the places where lists of objects, triggers and
    // components belong all exist but hold plain text. Treating such a leaf as a list would mean
    // following children it does not have.
    for (int i = 0; i < 16; ++i) children.push_back(CsbNode::leaf(5, i == 13 ? "Triggers" : "gameobjects", "x"));
    children[15] = CsbNode::leaf(5, "components", "x");
    // Takes the place of one filler leaf and gives the root tag 4. Seeing it in the description
    // shows that the root was read and that only the lists came out empty.
    children[3] = CsbNode::attribute(0, 0, "4");
    tree.root = CsbNode::object(0, "", children);
    EXPECT_EQ(describeScene(readTree(tree, "leaves")), "{4 0,0 z0 s1,1 r0 v}");
    EXPECT_EQ(editor::TriggerMng::getInstance()->triggerCount(), 0u);
}

TEST_F(SceneBadPackedTest, PackedTriggersWithBadPartsKeepWhatIsWhole) {
    // Events without a child, an id that is no number, parts without data.
    const std::string triggers =
        "{\"id\":\"abc\",\"events\":[{},{\"id\":\"x\"},{\"id\":5}],\"conditions\":[{},{\"classname\":\"SceneTestCondition\"}],"
        "\"actions\":[{\"classname\":\"NoSuchAction\",\"dataitems\":[]}]}";
    ASSERT_NE(readScene(SceneForm::Csb, sceneRoot(tagged(1), {}, {}, triggers)), nullptr);
    // The id "abc" is no number and reads as 0, so the trigger is filed under 0.
    editor::TriggerObj* trigger = editor::TriggerMng::getInstance()->getTriggerObj(0);
    ASSERT_NE(trigger, nullptr);
    // The condition without a class name is dropped and the named one beside it is kept.
    EXPECT_EQ(trigger->getConditions().size(), 1);
    // No action class goes by this name, so the action is left out and the trigger stays.
    EXPECT_EQ(trigger->getActions().size(), 0);
    // "x" reads as 0 and 5 as itself.
    EXPECT_EQ(trigger->getListeners().size(), 2);
}

// The seeds of the two scene fuzz targets: made here with STAGE_WRITE_FUZZ_SEEDS set, and
// checked here: every seed reads without harm.
std::string sceneSeedFolder(bool packed) {
    // The path ends in a slash, so callers append the seed's name directly.
    return std::string(fixturesDir()) + "/../../fuzz/corpus/" + (packed ? "scene_csb/" : "scene_json/");
}

// Pairs of seed name and JSON text, used for both folders. The good scene brings together many
// kinds of parts: nested objects, sprites from a file and from a plist, audio, an armature, a GUI
// file, attributes and two triggers. The bad scenes follow, numbered as in their list.
std::vector<std::pair<std::string, std::string>> sceneSeedDocuments() {
    const std::string trigger =
        sceneTrigger(1, {3, 7}, {triggerPart("SceneTestCondition", {{"name", "\"c\""}, {"result", "2.5"}})},
                     {triggerPart("SceneTestAction", {{"name", "\"a\""}})});
    const std::string objects = sceneRoot(
        tagged(1),
        {sceneObject(tagged(2), {attributeComponent("scene.json"), sceneComponent("STSprite", "scene.png")},
                     {sceneObject(tagged(3), {sceneComponent("STComController", "")})}),
         sceneObject(tagged(4), {sceneComponent("SBackgroundAudio", "music.wav", 0, "", 1),
                                 sceneComponent("STArmature", "knight.ExportJson", 0, "", 0, "walk"),
                                 sceneComponent("GUIComponent", "ui.csb"), sceneComponent("STSprite", "f", 1, "s.plist")})},
        {attributeComponent("values.json")}, trigger + "," + sceneTrigger(2, {0}, {}, {}));
    std::vector<std::pair<std::string, std::string>> seeds = {{"good-scene", objects}};
    int index = 0;
    for (const BadScene& bad : badJsonScenes()) seeds.push_back({"bad-scene-" + std::to_string(index++), bad.json});
    return seeds;
}

TEST(SceneFuzzSeedsTest, SeedsAreThere) {
    for (bool packed : {false, true}) {
        // Any value of the variable, even an empty one, turns writing on. Without it the test only
        // looks for good-scene in each folder; the other seeds are not checked here.
        if (std::getenv("STAGE_WRITE_FUZZ_SEEDS") != nullptr) {
            std::filesystem::create_directories(sceneSeedFolder(packed));
            for (const auto& seed : sceneSeedDocuments()) {
                std::string bytes = seed.second;
                // The JSON folder gets the text as it stands. For the packed folder a document
                // that cannot be packed is skipped, so that folder may hold fewer numbered seeds.
                if (packed && !packJson(seed.second, false, bytes)) continue;
                ASSERT_TRUE(writeFile(sceneSeedFolder(packed) + seed.first, bytes));
                if (packed && seed.first == "good-scene") {
                    // Half of the packed good scene, a damage that the JSON documents cannot
                    // express.
                    ASSERT_TRUE(writeFile(sceneSeedFolder(packed) + "bad-scene-cut", bytes.substr(0, bytes.size() / 2)));
                }
                // Packs again into the same buffer, this time compressed. It has to come after the
                // two writes above, which still need the uncompressed bytes.
                if (packed && seed.first == "good-scene" && packJson(seed.second, true, bytes)) {
                    ASSERT_TRUE(writeFile(sceneSeedFolder(packed) + seed.first + "-compressed", bytes));
                }
            }
        }
        // The replay tests read every seed under the sanitizers.
        EXPECT_TRUE(std::filesystem::exists(sceneSeedFolder(packed) + "good-scene")) << sceneSeedFolder(packed);
    }
}

}  // namespace
}  // namespace stage::test

/*
 * Checks how the reader turns a scene document into a node tree, and which inputs it refuses or
 * leaves out. Tests of whole trees compare the text made by describeScene, while the others
 * question the reader that SceneTest fetches for each test. The reader keeps the last tree for
 * lookup by tag and keeps the listener once it is set, so the order of calls within a test
 * matters. The fixture destroys the reader afterwards, which stops either from reaching the next
 * test.
 */
#include "editor/scene/SceneTestSupport.h"
#include "stage/editor/scene/ComAttribute.h"
#include "stage/editor/scene/ComRender.h"
#include "support/LogCapture.h"

namespace stage::test {
namespace {

class SceneReaderTest : public SceneTest {
protected:
    // A scene of nested objects with every property, attributes and a sprite.
    std::string richScene() {
        // The tree is 1 with children 10 and 13, and 10 with children 12 and 11. The files are
        // written here, so both forms refer to the same image and values.
        const std::string image = writeImage("hero.png");
        const std::string values = writeAttributes("values.json", "{\"hp\":3}");
        // The numbers differ from each other and from the defaults, so two swapped members would
        // change the description.
        SceneProps a = tagged(10);
        a.x = 12.5f;
        a.y = -4;
        a.zorder = 3;
        a.scalex = 2;
        a.scaley = 0.5f;
        a.rotation = 30;
        SceneProps b = tagged(11);
        b.visible = 0;
        b.zorder = -1;
        const std::string leaf = sceneObject(tagged(12), {attributeComponent(values)});
        // Object 11 has a sprite and attributes together, which shows whether the attributes
        // survive when the sprite replaces the object.
        const std::string sprite = sceneObject(b, {sceneComponent("STSprite", image), attributeComponent(values)});
        SceneProps root = tagged(1);
        root.x = 5;
        return sceneRoot(root, {sceneObject(a, {attributeComponent(values)}, {leaf, sprite}), sceneObject(tagged(13))},
                         {attributeComponent(values), sceneComponent("STComController", "")});
    }
};

// Equal text alone would also hold if both reads failed, because a null tree is described as an
// empty string. The searches for known parts rule that out.
TEST_F(SceneReaderTest, PackedTwinGivesTheSameTreeInBothAttachModes) {
    const std::string scene = richScene();
    for (int attach : {0, 1}) {
        const std::string fromJson = describeScene(readScene(SceneForm::Json, scene, attach));
        const std::string fromCsb = describeScene(readScene(SceneForm::Csb, scene, attach));
        EXPECT_EQ(fromJson, fromCsb) << "attach " << attach;
        EXPECT_NE(fromJson.find("{10 12.5,-4 z3 s2,0.5 r30 v STComAttribute"), std::string::npos) << fromJson;
        if (attach == 0) {
            // An empty node carries the render component, whose sprite it shows as a child.
            EXPECT_NE(fromJson.find("{11 0,0 z-1 s1,1 r0 h STComAttribute STSprite{-1"), std::string::npos)
                << fromJson;
        } else {
            // Here the node is the sprite itself. It keeps its z order of -1, stays hidden and
            // takes the attributes, and the closing brace shows that it has no child.
            EXPECT_NE(fromJson.find("{11 0,0 z-1 s1,1 r0 h sprite STComAttribute}"), std::string::npos) << fromJson;
        }
        // The root takes its attribute and controller components.
        EXPECT_EQ(fromJson.rfind("{1 5,0 z0 s1,1 r0 v STComAttribute STComController", 0), 0u) << fromJson;
        // The mode belongs to one read only: after the pass with attach 1 the reader still reports
        // 0.
        EXPECT_EQ(reader->getAttachComponentType(), 0);
    }
}

TEST_F(SceneReaderTest, ExtensionsAreCaseBlindAndOthersAreRefused) {
    const std::string scene = sceneRoot(tagged(1), {});
    EXPECT_NE(reader->createNodeWithSceneFile(writeJson("a.Json", scene)), nullptr);
    EXPECT_NE(reader->createNodeWithSceneFile(writePacked("a.CSB", scene)), nullptr);
    LogCapture log;
    // The content is a valid scene, so the extension is the only reason for the refusal.
    const std::string txt = writeJson("s.txt", scene);
    EXPECT_EQ(reader->createNodeWithSceneFile(txt), nullptr);
    EXPECT_NE(LogCapture::all().find("read file [" + txt + "] error!"), std::string::npos) << LogCapture::all();
}

TEST_F(SceneReaderTest, NodeByTagIsTheFirstMetDepthFirst) {
    // Before the first read there is no tree to search, and the lookup gives null.
    EXPECT_EQ(reader->getNodeByTag(1), nullptr);
    // Two nodes share tag 7 and differ in x. The one with x 1 lies under object 5, and the one
    // with x 2 comes later but higher up. Depth first finds x 1, while a search level by level
    // would find x 2.
    SceneProps deep = tagged(7);
    deep.x = 1;
    SceneProps later = tagged(7);
    later.x = 2;
    Node* root = readScene(SceneForm::Json,
                           sceneRoot(tagged(1), {sceneObject(tagged(5), {}, {sceneObject(deep)}), sceneObject(later)}));
    ASSERT_NE(root, nullptr);
    // The search includes the root itself, not only the nodes below it.
    EXPECT_EQ(reader->getNodeByTag(1), root);
    ASSERT_NE(reader->getNodeByTag(7), nullptr);
    EXPECT_EQ(reader->getNodeByTag(7)->getPositionX(), 1);
    EXPECT_EQ(reader->getNodeByTag(99), nullptr);
}

TEST_F(SceneReaderTest, ObjectOfAnotherClassIsLeftOutWithItsChildren) {
    Node* root = readScene(SceneForm::Csb, sceneRoot(tagged(1), {sceneObject(tagged(2), {}, {sceneObject(tagged(3))},
                                                                             "STSprite"),
                                                                 sceneObject(tagged(4))}));
    ASSERT_NE(root, nullptr);
    // Object 2 is not an STNode and is dropped. Object 3 would be accepted on its own but goes
    // with its parent, and the sibling 4 stays.
    EXPECT_EQ(describeScene(root), "{1 0,0 z0 s1,1 r0 v{4 0,0 z0 s1,1 r0 v}}");
}

// The nine members a to i fill positions 2 to 10, so the packed reader still finds the objects at
// 11 and the components at 15 although no name or property is given.
TEST_F(SceneReaderTest, TagDefaultsDifferBetweenForms) {
    // The JSON form gives -1 to an object without a tag; the packed form leaves the node's own.
    const std::string scene = "{\"__type\":\"Scene\",\"classname\":\"STNode\",\"a\":0,\"b\":0,\"c\":0,\"d\":0,\"e\":0,"
                              "\"f\":0,\"g\":0,\"h\":0,\"i\":0,\"gameobjects\":[],\"CanvasSize\":0,\"Triggers\":[],"
                              "\"Version\":0,\"components\":[]}";
    Node* fromJson = readScene(SceneForm::Json, scene);
    ASSERT_NE(fromJson, nullptr);
    EXPECT_EQ(fromJson->getTag(), -1);
    Node* fromCsb = readScene(SceneForm::Csb, scene);
    ASSERT_NE(fromCsb, nullptr);
    // The expected tag is taken from a new node instead of a literal, so the check follows
    // whatever tag a node starts with.
    EXPECT_EQ(fromCsb->getTag(), Node::create()->getTag());
}

TEST_F(SceneReaderTest, ListenerSeesEveryComponentEntry) {
    std::vector<std::string> seen;
    // The listener is also called when no component was made. The cast of a null pointer gives
    // null, which is noted as "none". It holds seen by reference, so it must not be called after
    // this test ends.
    reader->setTarget([&seen](Ref* component, void*) {
        auto* c = dynamic_cast<Component*>(component);
        seen.push_back(c != nullptr ? c->getName() : "none");
    });
    const std::string values = writeAttributes("values.json", "{}");
    // STScene makes no component, which gives the first entry "none". The other two follow in the
    // order of the description.
    readScene(SceneForm::Json,
              sceneRoot(tagged(1), {sceneObject(tagged(2), {sceneComponent("STScene", ""), attributeComponent(values),
                                                            sceneComponent("SBackgroundAudio", "", 5)})}));
    // The failed audio read is still handed over from JSON.
    EXPECT_EQ(seen, (std::vector<std::string>{"none", "STComAttribute", "STComAudio"}));
}

// Five render classes share one factory name. STNode is no component class and maps to an empty
// name.
TEST_F(SceneReaderTest, ComponentClassesMapToFactoryNames) {
    for (const char* render : {"STSprite", "STTMXTiledMap", "STParticleSystemQuad", "STArmature", "GUIComponent"}) {
        EXPECT_EQ(editor::SceneReader::getComponentClassName(render), "ComRender");
    }
    EXPECT_EQ(editor::SceneReader::getComponentClassName("SBackgroundAudio"), "ComAudio");
    EXPECT_EQ(editor::SceneReader::getComponentClassName("STScene"), "Scene");
    EXPECT_EQ(editor::SceneReader::getComponentClassName("STNode"), "");
    EXPECT_NE(dynamic_cast<editor::ComAttribute*>(reader->createComponent("STComAttribute")), nullptr);
    // STScene does map to the name "Scene", yet asking for a component of that class gives null.
    EXPECT_EQ(reader->createComponent("STScene"), nullptr);
    EXPECT_STREQ(editor::SceneReader::sceneReaderVersion(), "1.0.0.0");
}

}  // namespace
}  // namespace stage::test

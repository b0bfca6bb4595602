/*
 * Reads small scene files from disk and checks what their components leave behind: attribute
 * values, audio state, or a sprite, armature or widget. A typical test composes a scene with one
 * object, reads it through readObject in the form its parameter names, then picks the component
 * out with componentOf. The suites run for both Json and Csb, so an expectation written without
 * json() is one that both forms must meet. The last test reads no file and follows the reference
 * count of a node handed to ComRender. The audio device and the sprite frame cache are shared by
 * the process, so tests that change them put them back.
 */
#include "audio/AudioFixtures.h"
#include "editor/armature/KnightDescription.h"
#include "editor/gui/GuiReadSupport.h"
#include "editor/scene/SceneTestSupport.h"
#include "stage/audio/linux/CDSoundEngine.h"
#include "stage/editor/armature/Armature.h"
#include "stage/editor/armature/ArmatureAnimation.h"
#include "stage/editor/scene/ComAttribute.h"
#include "stage/editor/scene/ComAudio.h"
#include "stage/editor/scene/ComRender.h"
#include "stage/scene/SpriteFrameCache.h"
#include "stage/ui/Widget.h"
#include "support/LogCapture.h"
#include "support/editor/ArmatureWriter.h"

namespace stage::test {
namespace {

// The component that the object tagged 2 of a one-object scene carries, read in one form.
template <class C>
C* componentOf(Node* root, const std::string& name) {
    // A null root or a child count other than one ends here, before at(0) is reached. The cast
    // gives null for a component of another class too, so callers need to assert on one pointer
    // only.
    if (root == nullptr || root->getChildrenCount() != 1) return nullptr;
    return dynamic_cast<C*>(root->getChildren().at(0)->getComponent(name));
}

// The attribute and render suites are aliases of this fixture. TEST_P takes the suite name from
// the alias, so each one is a separate suite and needs its own instantiation to run.
class SceneComponentTest : public SceneFormTest {
protected:
    // With attach 0 a rendered node stays inside a component of the object. With attach 1 it takes
    // the object's place, and there is no render component to look up.
    Node* readObject(const std::vector<std::string>& components, int attach = 0) {
        // The counter goes up before it is used, so the reads of one test go to scene1, scene2 and
        // so on, and a later read never opens the scene file of an earlier one.
        return readScene(GetParam(), sceneRoot(tagged(1), {sceneObject(tagged(2), components)}), attach,
                         "scene" + std::to_string(++reads));
    }
    // The test framework builds a new fixture for each test, so the numbering starts again at
    // scene1.
    int reads = 0;
};

// ---- attributes ----

using SceneAttributeTest = SceneComponentTest;

// Every lookup passes a default that differs from the expected result, except where the default
// itself is expected. A lookup that wrongly falls back therefore shows up.
TEST_P(SceneAttributeTest, FileValuesWithCodeValuesShadowingThem) {
    const std::string values =
        writeAttributes("values.json", "{\"hp\":7,\"speed\":1.5,\"alive\":true,\"title\":\"knight\",\"gone\":null}");
    auto* attribute = componentOf<editor::ComAttribute>(readObject({attributeComponent(values)}), "STComAttribute");
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->getInt("hp", 5), 7);
    EXPECT_FLOAT_EQ(attribute->getFloat("speed", 0), 1.5f);
    EXPECT_TRUE(attribute->getBool("alive", false));
    EXPECT_EQ(attribute->getString("title", "none"), "knight");
    // No such key is in the file, so the caller's 5 comes back. This is unlike the null member
    // below, which counts as present.
    EXPECT_EQ(attribute->getInt("missing", 5), 5);
    // A member present but null: 0 for a number, the caller's default for a text.
    EXPECT_EQ(attribute->getInt("gone", 5), 0);
    EXPECT_EQ(attribute->getString("gone", "fallback"), "fallback");
    // The setters reuse keys that the file holds. After hp is set to 9, getInt must give 9,
    // neither the file's 7 nor the default 5.
    attribute->setInt("hp", 9);
    attribute->setString("title", "queen");
    attribute->setFloat("speed", 2.5f);
    attribute->setBool("alive", false);
    EXPECT_EQ(attribute->getInt("hp", 5), 9);
    EXPECT_EQ(attribute->getString("title", "none"), "queen");
    EXPECT_FLOAT_EQ(attribute->getFloat("speed", 0), 2.5f);
    // The default is true and the file says true as well, so only the value set by code can give
    // false.
    EXPECT_FALSE(attribute->getBool("alive", true));
}

// With an empty name the other tests find the component under its class name, STComAttribute. A
// name in the description replaces that as the lookup key.
TEST_P(SceneAttributeTest, NameComesFromTheDescription) {
    const std::string values = writeAttributes("values.json", "{}");
    Node* root = readObject({attributeComponent(values, "stats")});
    EXPECT_NE(componentOf<editor::ComAttribute>(root, "stats"), nullptr);
}

// Two objects of one scene point at the same values file, and each must get the values. The file
// is then rewritten under the same path before a second scene is read.
TEST_P(SceneAttributeTest, SharedFileIsReadAgainByTheNextScene) {
    const std::string values = writeAttributes("values.json", "{\"hp\":1}");
    Node* first = readScene(GetParam(), sceneRoot(tagged(1), {sceneObject(tagged(2), {attributeComponent(values)}),
                                                             sceneObject(tagged(3), {attributeComponent(values)})}));
    ASSERT_NE(first, nullptr);
    for (Node* object : first->getChildren()) {
        EXPECT_EQ(dynamic_cast<editor::ComAttribute*>(object->getComponent("STComAttribute"))->getInt("hp"), 1);
    }
    // The path stays the same and only the content changes, so values remembered by path from the
    // first scene would show as 1 in the last check.
    writeAttributes("values.json", "{\"hp\":2}");
    auto* attribute = componentOf<editor::ComAttribute>(readObject({attributeComponent(values)}), "STComAttribute");
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->getInt("hp"), 2);
}

// sceneFormName supplies the endings json and csb, so a failing run tells which form it used.
INSTANTIATE_TEST_SUITE_P(Forms, SceneAttributeTest, ::testing::Values(SceneForm::Json, SceneForm::Csb), sceneFormName);

// ---- audio ----

class SceneAudioTest : public SceneComponentTest {
protected:
    // The device is chosen before a test body runs because background music starts during the
    // scene read itself, not at a later play call.
    void SetUp() override {
        SceneComponentTest::SetUp();
        sound::CDSoundEngine::useLoopbackDevice(44100);
        music = dir.file("music.wav");
        // The rate in the wave header is the same 44100 that the loopback device was given above.
        audio::WaveSpec spec;
        spec.channels = 2;
        spec.rate = 44100;
        writeFile(music, audio::waveBytes(spec, audio::int16Bytes(audio::sineWave(44100, 441.0, 44100, 0.4, 2))));
    }
    // The device setting belongs to the sound engine class and not to this fixture, so it would
    // carry over into later tests if it were not changed here. The base fixture destroys the scene
    // reader first.
    void TearDown() override {
        SceneComponentTest::TearDown();
        sound::CDSoundEngine::useLoopbackDevice(0);
    }
    std::string music;
};

// Nothing here calls play. Reading the component is enough to start the music, and onExit is
// called directly to stop it.
TEST_P(SceneAudioTest, BackgroundMusicPlaysFromTheReadUntilExit) {
    // The last argument is the loop flag, which isLoop gives back below.
    Node* root = readObject({sceneComponent("SBackgroundAudio", music, 0, "", 1)});
    auto* audio = componentOf<editor::ComAudio>(root, "SBackgroundAudio");
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(sound::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
    EXPECT_TRUE(audio->isLoop());
    EXPECT_EQ(std::string(audio->getFile()), music);
    audio->onExit();
    EXPECT_FALSE(sound::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
}

// One body covers both outcomes. For Json the right side is false, so no component may be found;
// for Csb it is true, so one must be found. In neither form may music start.
TEST_P(SceneAudioTest, EmptyPathIsAcceptedOnlyWhenPacked) {
    Node* root = readObject({sceneComponent("STComAudio", "")});
    EXPECT_EQ(componentOf<editor::ComAudio>(root, "STComAudio") != nullptr, !json());
    EXPECT_FALSE(sound::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
}

// STComAudio with the same file and loop flag as the background test must keep the path but start
// nothing.
TEST_P(SceneAudioTest, EffectIsPreloadedNotPlayed) {
    auto* audio = componentOf<editor::ComAudio>(readObject({sceneComponent("STComAudio", music, 0, "", 1)}),
                                                "STComAudio");
    ASSERT_NE(audio, nullptr);
    // The description asks for loop 1, yet the component reports false: the flag reaches
    // background music but not an effect.
    EXPECT_FALSE(audio->isLoop());
    EXPECT_EQ(std::string(audio->getFile()), music);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->setBackgroundMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.25f);
}

INSTANTIATE_TEST_SUITE_P(Forms, SceneAudioTest, ::testing::Values(SceneForm::Json, SceneForm::Csb), sceneFormName);

// ---- render ----

using SceneRenderTest = SceneComponentTest;

// With attach 1 the sprite stands in the tree itself, so it is fetched as a child of the root
// instead of through componentOf.
TEST_P(SceneRenderTest, SpriteFromAnImageFile) {
    const std::string image = writeImage("hero.png");
    Node* root = readObject({sceneComponent("STSprite", image)}, 1);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1);
    auto* sprite = dynamic_cast<Sprite*>(root->getChildren().at(0));
    ASSERT_NE(sprite, nullptr);
    // The sprite carries the tag of the object it replaced, so a lookup by tag still finds it.
    EXPECT_EQ(sprite->getTag(), 2);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(8, 8)));
}

// The sheet describes one frame, "corner", 4 by 2 in size. Its metadata names no image, and the
// picture written beside it shares its stem, sheet.png.
TEST_P(SceneRenderTest, SpriteFrameFromASheet) {
    writeImage("sheet.png");
    const std::string sheet = dir.file("sheet.plist");
    writeFile(sheet, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>frames</key>"
                     "<dict><key>corner</key><dict><key>frame</key><string>{{0,0},{4,2}}</string><key>offset</key><string>{0,0}</string>"
                     "<key>sourceSize</key><string>{4,2}</string><key>rotated</key>"
                     "<false/></dict></dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict>\n"
                     "</dict>\n</plist>\n");
    // Resource type 1 makes the path a frame name and the last argument the sheet that holds it.
    // With type 0 the path is the image file itself.
    Node* root = readObject({sceneComponent("STSprite", "corner", 1, sheet)});
    auto* render = componentOf<editor::ComRender>(root, "STSprite");
    ASSERT_NE(render, nullptr);
    auto* sprite = dynamic_cast<Sprite*>(render->getNode());
    ASSERT_NE(sprite, nullptr);
    // The whole image is 8 by 8, so a size of 4 by 2 shows that the frame was used and not the
    // full texture.
    EXPECT_TRUE(sprite->getContentSize().equals(Size(4, 2)))
        << sprite->getContentSize().width << "x" << sprite->getContentSize().height;
    // The render node sits under its owner.
    EXPECT_EQ(sprite->getParent(), root->getChildren().at(0));
    // The cache outlives the test. If "corner" stayed in it, the later test that expects no frame
    // of that name could find it.
    SpriteFrameCache::getInstance()->removeSpriteFrames();
}

// The same knight is written as an armature in JSON and in packed form, and each is read from a
// scene in the form of the parameter. The two runs together cover four pairings.
TEST_P(SceneRenderTest, ArmaturePlaysTheSelectedAction) {
    KnightDescription knight;
    ArmatureFileContent content;
    content.armatures = {knight.armature};
    content.animations = {knight.animation};
    content.textures = {knight.texture};
    const std::string jsonFile = dir.file("knight.ExportJson");
    const std::string csbFile = dir.file("knight.csb");
    writeFile(jsonFile, writeArmatureJson(content));
    writeFile(csbFile, writeArmatureCsb(content));
    for (const std::string& file : {jsonFile, csbFile}) {
        // "walk" is the action name of the component. Nothing in the test starts it, so the
        // movement checked below was begun by the read.
        auto* render =
            componentOf<editor::ComRender>(readObject({sceneComponent("STArmature", file, 0, "", 0, "walk")}), "STArmature");
        ASSERT_NE(render, nullptr) << file;
        auto* armature = dynamic_cast<editor::Armature*>(render->getNode());
        ASSERT_NE(armature, nullptr) << file;
        EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "walk") << file;
    }
}

// The file holds a panel inside a panel. The component must hold a widget, and its child count
// shows that the nested panel was read too.
TEST_P(SceneRenderTest, UiWidgetTreeFromAUiFile) {
    const std::string ui = dir.file("panel.json");
    writeFile(ui, guiFile(guiNode("Panel", "\"width\":16,\"height\":16,\"tag\":4",
                                  guiNode("Panel", "\"width\":4,\"height\":4,\"tag\":5"))));
    auto* render = componentOf<editor::ComRender>(readObject({sceneComponent("GUIComponent", ui)}), "GUIComponent");
    ASSERT_NE(render, nullptr);
    auto* widget = dynamic_cast<ui::Widget*>(render->getNode());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getChildrenCount(), 1);
}

// A component that cannot give a node is dropped, but its object has to stay. The eight cases
// cover missing files, a .jpg image, an armature without a name, a path without an extension, a
// resource type of 2 with a good image, and a sheet that is not a .plist.
TEST_P(SceneRenderTest, CreatorsThatGiveNoNodeRefuseTheComponent) {
    const std::string image = writeImage("hero.png");
    writeFile(dir.file("noname.json"), "{\"armature_data\":[{}]}");
    // Takes in the messages that the failing reads produce. Their wording is checked in the next
    // test, not here.
    LogCapture log;
    for (const std::string& component :
         {sceneComponent("STSprite", dir.file("missing.png")), sceneComponent("STSprite", writeImage("bg.jpg")),
          sceneComponent("STArmature", dir.file("missing.ExportJson")), sceneComponent("STArmature", dir.file("noname.json")),
          sceneComponent("STArmature", dir.file("noext")), sceneComponent("GUIComponent", dir.file("missing.json")),
          sceneComponent("STSprite", image, 2), sceneComponent("STSprite", "corner", 1, dir.file("sheet.txt"))}) {
        // Both modes matter: attach 1 would use the rendered node as the object, so a plain node
        // has to be made when there is none.
        for (int attach : {0, 1}) {
            Node* root = readObject({component}, attach);
            ASSERT_NE(root, nullptr) << component;
            ASSERT_EQ(root->getChildrenCount(), 1) << component;
            Node* object = root->getChildren().at(0);
            // No children means that no half-built sprite or widget was hung under the object, and
            // the tag shows that the object kept its own properties.
            EXPECT_EQ(object->getChildrenCount(), 0) << component;
            EXPECT_EQ(object->getTag(), 2) << component;
        }
    }
}

// A sprite or an armature left out of the scene is named in the log, with what is wrong.
TEST_P(SceneRenderTest, LeftOutSpritesAndArmaturesAreNamedInTheLog) {
    // These two files exist but hold the wrong content, which separates unreadable content from a
    // missing file.
    writeFile(dir.file("words.png"), "not a picture");
    writeFile(dir.file("words.json"), "not JSON");
    const std::string bg = writeImage("bg.jpg");
    // Each case lists its complete log in order. For a failed image the Sprite message comes first
    // and the editor's second. The .jpg case has only the editor's line, as it is refused by its
    // extension before a sprite is tried.
    const struct {
        std::string component;
        std::vector<std::string> lines;
    } cases[] = {
        {sceneComponent("STSprite", dir.file("missing.png")),
         {"Sprite: cannot load image '" + dir.file("missing.png") + "'",
          "editor: scene sprite \"" + dir.file("missing.png") + "\" cannot be loaded; the component is left out"}},
        {sceneComponent("STSprite", dir.file("words.png")),
         {"Sprite: cannot load image '" + dir.file("words.png") + "'",
          "editor: scene sprite \"" + dir.file("words.png") + "\" cannot be loaded; the component is left out"}},
        {sceneComponent("STSprite", bg),
         {"editor: scene sprite \"" + bg + "\" is no .png or .pvr.scz file; the component is left out"}},
        {sceneComponent("STSprite", "corner", 1, dir.file("sheet.plist")),
         {"Sprite: no sprite frame named 'corner'",
          "editor: scene sprite \"corner\" cannot be loaded; the component is left out"}},
        {sceneComponent("STArmature", dir.file("missing.ExportJson")),
         {"editor: scene armature \"" + dir.file("missing.ExportJson") + "\" cannot be read; the component is left out"}},
        {sceneComponent("STArmature", dir.file("words.json")),
         {"editor: scene armature \"" + dir.file("words.json") + "\" is not JSON; the component is left out"}},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the lines of one read apart from those of the next.
        LogCapture log;
        Node* root = readObject({c.component});
        ASSERT_NE(root, nullptr) << c.component;
        Node* object = root->getChildren().at(0);
        EXPECT_EQ(object->getComponent("STSprite"), nullptr) << c.component;
        EXPECT_EQ(object->getComponent("STArmature"), nullptr) << c.component;
        std::vector<std::string> lines;
        // Cuts trailing newlines. For "ab\n" the last other character is at index 1, so two
        // characters are kept. A line of newlines only gives npos, and npos + 1 wraps to 0, which
        // leaves an empty string.
        for (std::string line : log.lines()) lines.push_back(line.substr(0, line.find_last_not_of('\n') + 1));
        // Comparing whole lists also fails on an extra or repeated message, which a search for a
        // substring would let through.
        EXPECT_EQ(lines, c.lines) << c.component;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, SceneRenderTest, ::testing::Values(SceneForm::Json, SceneForm::Csb), sceneFormName);

// Follows the count through each step: 1 from create, 2 after retain, 3 once the render component
// holds the node.
TEST(SceneRenderNodeTest, SetNodeHoldsOneReference) {
    Node* node = Node::create();
    // The test's own reference keeps the node alive after the pool is emptied, so its count can
    // still be read at the end.
    node->retain();
    {
        editor::ComRender* render = editor::ComRender::create(node, "shown");
        render->retain();
        EXPECT_EQ(render->getName(), "shown");
        EXPECT_EQ(node->getReferenceCount(), 3u);
        // Setting the node it already holds must leave the count at 3. One more would leak the
        // node, and one less would free it too early.
        render->setNode(node);
        EXPECT_EQ(node->getReferenceCount(), 3u);
        render->setNode(nullptr);
        EXPECT_EQ(render->getNode(), nullptr);
        render->release();
    }
    // Emptying the pool drops the reference from create. The component gave up its own with
    // setNode(nullptr), so only the test's reference is left: 3, then 2, then 1.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(node->getReferenceCount(), 1u);
    node->release();
}

}  // namespace
}  // namespace stage::test

// The timeline cache and the node reader on node files made by the writer: round trips,
// paths, sprites, nested files, widgets, and the faults of hostile files.
#include <climits>
#include <filesystem>
#include <vector>

#include "NodeFileSupport.h"
#include "stage/editor/timeline/Frame.h"
#include "stage/platform/FileUtils.h"
#include "stage/renderer/Texture2D.h"
#include "stage/ui/Button.h"
#include "support/LogCapture.h"

namespace stage::test {
namespace {

using namespace editor::timeline;

// Feeds node files, written by the test helpers or by hand, to the node reader and the timeline
// cache and checks the trees, actions and log lines that come out. A tree comes from the reader
// and its action from the cache, either from the same text or under the same file name, and they
// meet when the action runs on the root. Both are shared objects that keep state between calls:
// the reader a folder path, the cache one action per name. Tests therefore set the path where it
// matters and use a new name for each action text.
class NodeFileReadTest : public TimelineTest {
protected:
    void SetUp() override {
        TimelineTest::SetUp();
        // Lets the tests name files relative to the test folder, as in "scenes/a.json".
        FileUtils::getInstance()->addSearchPath(dir.path(), true);
    }
    void TearDown() override {
        FileUtils::getInstance()->setSearchPaths({});
        TimelineTest::TearDown();
    }
    static ActionTimelineCache* cache() { return ActionTimelineCache::getInstance(); }
    static NodeReader* reader() { return NodeReader::getInstance(); }
    // An action section read from text under a throwaway name.
    ActionTimeline* readAction(const std::string& action) {
        // The counter makes each name new. The cache returns the action it already has for a known
        // name and ignores the new text, so a second call under the same name would get the first
        // one's timelines.
        return cache()->loadAnimationActionWithContent("mem" + std::to_string(++reads), nodeFile("", action));
    }
    int reads = 0;
};

// Gives null for a null action, for a timeline or frame past the end, and for a frame of another
// type, so one null check in the test covers them all. Indexes must not be negative. The timeline
// index counts the timelines that were made, not the entries in the file: dropped entries shift
// the later ones down.
template <class F>
F* frameAt(ActionTimeline* action, int timeline, int frame) {
    if (action == nullptr || action->getTimelines().size() <= timeline) return nullptr;
    const auto& frames = action->getTimelines().at(timeline)->getFrames();
    return frame < frames.size() ? dynamic_cast<F*>(frames.at(frame)) : nullptr;
}

TEST_F(NodeFileReadTest, AWrittenFileReadsBackIntoTheSameTreeAndTimelines) {
    EveryKindFile made;
    const std::string text = made.file();
    // The reader puts this path before loose texture names. A folder left in it would show up in
    // the text written back and make the comparison fail.
    reader()->setJsonPath("");
    Node* root = reader()->loadNodeWithContent(text);
    ActionTimeline* action = cache()->loadAnimationActionWithContent("every.json", text);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(action, nullptr);

    // Node by node and keyframe by keyframe: what the writer sees in the read objects is
    // what it wrote from the made ones.
    NodeFileContent again;
    // The reader's objects go back through the same writer, so a property lost or changed on the
    // way in appears as a difference in the text, provided the writer stores it.
    again.root = root;
    again.action = action;
    const std::string back = writeNodeFile(again);
    size_t differs = 0;
    while (differs < back.size() && differs < text.size() && back[differs] == text[differs]) ++differs;
    // The message starts up to 80 characters before the first difference and shows 200, since the
    // full texts are too long to compare by eye. The loop stops at the shorter text's end, so the
    // start passed to substr is within both.
    EXPECT_EQ(back, text) << "from " << differs << ": " << back.substr(differs > 80 ? differs - 80 : 0, 200)
                          << "\n instead of " << text.substr(differs > 80 ? differs - 80 : 0, 200);

    // And a few values seen directly.
    EXPECT_EQ(root->getPosition(), Vec2(3, -4));
    EXPECT_EQ(root->getTag(), 11);
    ASSERT_EQ(root->getChildrenCount(), 1);
    Node* hidden = root->getChildren().at(0);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(hidden->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(hidden->getLocalZOrder(), -3);
    ASSERT_EQ(hidden->getChildrenCount(), 1);
    EXPECT_NE(dynamic_cast<Sprite*>(hidden->getChildren().at(0)), nullptr);
    EXPECT_EQ(static_cast<ActionTimelineData*>(hidden->getUserObject())->getActionTag(), 8);
    EXPECT_EQ(action->getDuration(), 48);
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 0.75f);
    EXPECT_EQ(action->getTimelines().size(), 12);
    auto* color = frameAt<ColorFrame>(action, 9, 0);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->getAlpha(), 128);
    EXPECT_TRUE(color->isTween());
    // The second colour key lies at frame 12 and does not tween, while the first does: the flag
    // belongs to the keyframe, not to the timeline.
    EXPECT_EQ(frameAt<ColorFrame>(action, 9, 1)->getFrameIndex(), 12u);
    EXPECT_FALSE(frameAt<ColorFrame>(action, 9, 1)->isTween());
}

TEST_F(NodeFileReadTest, FrameTypesDefaultsAndUnknownNames) {
    // Seven entries covering known, unknown and missing type names, and keyframes with few or no
    // keys.
    ActionTimeline* action = readAction(
        "{\"timelines\":["
        "{\"frameType\":\"ZOrderFrame\",\"actionTag\":4,\"frames\":[{\"frameIndex\":5,\"value\":3}]},"
        "{\"frameType\":\"AnchorFrame\",\"frames\":[{\"x\":0.25,\"y\":0.75,\"tween\":true}]},"
        "{\"frameType\":\"AnchorPointFrame\",\"frames\":[{}]},"
        "{\"frameType\":\"NoSuchFrame\",\"frames\":[{}]},"
        "{\"frames\":[{}]},"
        "{\"frameType\":\"ColorFrame\",\"frames\":[{}]},"
        "{\"frameType\":\"EventFrame\",\"frames\":[{\"value\":null}]}]}");
    // Not worked out from the keyframes: without a "duration" it is 0 even though a key lies at
    // frame 5.
    EXPECT_EQ(action->getDuration(), 0);
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 1.0f);  // no "speed"
    // Four of the seven remain. "AnchorPointFrame" is the class name but not the name used in
    // files, which is "AnchorFrame"; it is dropped like "NoSuchFrame" and the entry without a
    // type. So the colour timeline, sixth in the file, is found at index 2.
    ASSERT_EQ(action->getTimelines().size(), 4);
    auto* zOrder = frameAt<ZOrderFrame>(action, 0, 0);
    ASSERT_NE(zOrder, nullptr);
    EXPECT_EQ(action->getTimelines().at(0)->getActionTag(), 4);
    EXPECT_EQ(zOrder->getFrameIndex(), 5u);
    EXPECT_EQ(zOrder->getZOrder(), 3);
    EXPECT_FALSE(zOrder->isTween());
    auto* anchor = frameAt<AnchorPointFrame>(action, 1, 0);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_TRUE(anchor->isTween());
    auto* color = frameAt<ColorFrame>(action, 2, 0);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->getAlpha(), 0);  // absent keys read as 0 here
    EXPECT_EQ(color->getColor(), Color3B(0, 0, 0));
    ASSERT_NE(frameAt<EventFrame>(action, 3, 0), nullptr);
    // A null value reads as an empty event name, the same as no text.
    EXPECT_EQ(frameAt<EventFrame>(action, 3, 0)->getEvent(), "");
}

// Shows that the cache parses a file once and hands out copies, by deleting the file between two
// calls.
TEST_F(NodeFileReadTest, OneParseManyClones) {
    const std::string path = writeText("anim.json", MovingTree().file());
    ActionTimeline* first = cache()->createAction(path);
    ASSERT_NE(first, nullptr);
    std::filesystem::remove(path);  // a second read would find nothing
    ActionTimeline* second = cache()->createAction(path);
    ASSERT_NE(second, nullptr);
    // Separate objects, so that playing one does not move the other.
    EXPECT_NE(first, second);
    EXPECT_EQ(second->getTimelines().size(), 1);
    EXPECT_EQ(second->getDuration(), 10);
    // Returns the stored action itself, which is why it differs from the clone in first.
    ActionTimeline* cached = cache()->loadAnimationActionWithContent(path, "{}");
    EXPECT_NE(cached, first);
    EXPECT_EQ(cached->getTimelines().size(), 1);  // the known name keeps its action
    // Until the name is removed the cache does not look at the disk again, so a changed file would
    // not be noticed.
    cache()->removeAction(path);
    EXPECT_TRUE(cache()->createAction(path)->getTimelines().empty());  // the missing file, read now
    // The last read left an empty action stored under this path; this drops it.
    cache()->purge();
}

TEST_F(NodeFileReadTest, TextureNamesAreBareForCachedFramesAndBesideTheFileOtherwise) {
    SpriteFrame* frame = SpriteFrame::create(writeImage("sheet.png", 8, 8), Rect(0, 0, 2, 2));
    // The reader looks a texture name up here first, and a hit is kept bare since it names a frame
    // and not a file.
    SpriteFrameCache::getInstance()->addSpriteFrame(frame, "cached.png");
    reader()->setJsonPath("scenes/");
    ActionTimeline* action = readAction(
        "{\"timelines\":[{\"frameType\":\"TextureFrame\",\"frames\":[{\"value\":\"cached.png\"},"
        "{\"frameIndex\":1,\"value\":\"loose.png\"},{\"frameIndex\":2}]}]}");
    // If frame 2 exists then so do 0 and 1, which are used below without a check of their own.
    ASSERT_NE(frameAt<TextureFrame>(action, 0, 2), nullptr);
    EXPECT_EQ(frameAt<TextureFrame>(action, 0, 0)->getTextureName(), "cached.png");
    EXPECT_EQ(frameAt<TextureFrame>(action, 0, 1)->getTextureName(), "scenes/loose.png");
    // A missing name stays empty and does not become the bare folder "scenes/".
    EXPECT_EQ(frameAt<TextureFrame>(action, 0, 2)->getTextureName(), "");
}

TEST_F(NodeFileReadTest, CreateNodeTakesThePathsFromTheFileName) {
    writeText("scenes/a.json", nodeFile(nodeObject("Node", "\"visible\":true")));
    writeText("a.json", nodeFile(nodeObject("Node", "")));
    EXPECT_NE(reader()->createNode("scenes/a.json"), nullptr);
    // The folder part of the name, slash included, so that a file name can be put straight after
    // it.
    EXPECT_EQ(reader()->getJsonPath(), "scenes/");
    EXPECT_EQ(editor::GUIReader::getInstance()->getFilePath(), "scenes/");
    EXPECT_NE(reader()->createNode("a.json"), nullptr);
    // A name without a folder clears the path left by the previous call; otherwise "scenes/" would
    // be put before names in a file that lies elsewhere.
    EXPECT_EQ(reader()->getJsonPath(), "");
    EXPECT_EQ(editor::GUIReader::getInstance()->getFilePath(), "");
    // With recording off createNode leaves both paths as they are, here still empty from "a.json",
    // though the next file is in scenes/.
    reader()->setRecordJsonPath(false);
    EXPECT_FALSE(reader()->isRecordJsonPath());
    EXPECT_NE(reader()->createNode("scenes/a.json"), nullptr);
    EXPECT_EQ(reader()->getJsonPath(), "");
    EXPECT_EQ(editor::GUIReader::getInstance()->getFilePath(), "");
}

TEST_F(NodeFileReadTest, CommonPropertiesAreSetOnlyWhenTheyDiffer) {
    // Four children: no options, opacity 511, opacity 256, and a sub-graph without a file name.
    Node* root = reader()->loadNodeWithContent(nodeFile(nodeObject(
        "Node", "\"visible\":true",
        nodeObject("Node", "") + "," + nodeObject("Node", "\"visible\":true,\"opacity\":511,\"colorR\":255") + "," +
            nodeObject("Node", "\"visible\":true,\"opacity\":256,\"colorB\":0,\"tag\":5,\"actionTag\":6") + "," +
            nodeObject("SubGraph", "\"fileName\":\"\",\"x\":2,\"visible\":true"))));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(root->getTag(), 0);  // set even when 0
    ASSERT_EQ(root->getChildrenCount(), 4);
    const auto& children = root->getChildren();
    EXPECT_FALSE(children.at(0)->isVisible());  // no "visible": hidden
    EXPECT_EQ(children.at(1)->getOpacity(), 255);  // low byte 255
    // Only red is given here. A missing colour channel of a node reads as 255, unlike in a colour
    // keyframe, where it reads as 0.
    EXPECT_EQ(children.at(1)->getColor(), Color3B(255, 255, 255));
    // 256 is 0x100, whose low byte is 0, so a value just above the range gives full transparency
    // and is not clamped to 255.
    EXPECT_EQ(children.at(2)->getOpacity(), 0);
    EXPECT_EQ(children.at(2)->getColor(), Color3B(255, 255, 0));
    EXPECT_EQ(children.at(2)->getTag(), 5);
    auto* data = dynamic_cast<ActionTimelineData*>(children.at(2)->getUserObject());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getActionTag(), 6);
    EXPECT_EQ(typeid(*children.at(3)), typeid(Node));  // an empty sub-graph is a plain node
    EXPECT_EQ(children.at(3)->getPositionX(), 2);
    // A higher count would mean that the reader kept a reference and the tree would never be
    // freed.
    EXPECT_EQ(root->getReferenceCount(), 1u);  // held by the pool only
}

TEST_F(NodeFileReadTest, SpritesUseCachedFramesOrFilesBesideTheNodeFile) {
    SpriteFrame* frame = SpriteFrame::create(writeImage("sheet.png", 8, 8), Rect(0, 0, 6, 4));
    SpriteFrameCache::getInstance()->addSpriteFrame(frame, "cached.png");
    // Only the file in scenes/ exists, while the node file says just "pic.png", so the sprite gets
    // its texture only if the folder is put before the name.
    writeImage("scenes/pic.png", 3, 5);
    writeText("scenes/s.json",
              nodeFile(nodeObject("Node", "\"visible\":true",
                                  nodeObject("Sprite", "\"fileName\":\"cached.png\",\"flipX\":true") + "," +
                                      nodeObject("Sprite", "\"fileName\":\"pic.png\",\"flipY\":true") + "," +
                                      nodeObject("Sprite", "\"fileName\":\"missing.png\"") + "," +
                                      nodeObject("Sprite", ""))));
    Node* root = reader()->createNode("scenes/s.json");
    ASSERT_NE(root, nullptr);
    // Sprites without a usable image still count, which keeps the order and the number of children
    // as in the file.
    ASSERT_EQ(root->getChildrenCount(), 4);
    auto sprite = [root](int i) { return dynamic_cast<Sprite*>(root->getChildren().at(i)); };
    ASSERT_NE(sprite(0), nullptr);
    // The frame is 6 wide and its sheet 8, so 6 shows that the cached frame was used and not the
    // whole image.
    EXPECT_EQ(sprite(0)->getSpriteFrame()->getRect().size.width, 6);
    EXPECT_TRUE(sprite(0)->isFlippedX());
    ASSERT_NE(sprite(1)->getTexture(), nullptr);
    // The width of scenes/pic.png, proof that this file was the one loaded.
    EXPECT_EQ(sprite(1)->getTexture()->getPixelsWide(), 3);
    EXPECT_TRUE(sprite(1)->isFlippedY());
    ASSERT_NE(sprite(2), nullptr);  // an image that cannot be loaded: an empty sprite
    ASSERT_NE(sprite(3), nullptr);
}

TEST_F(NodeFileReadTest, SpriteSheetsAreReadInPairsBesideTheFile) {
    const std::string sheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict><key>frames</key><dict>"
        "<key>leaf.png</key><dict><key>frame</key><string>{{0,0},{2,3}}</string></dict></dict>"
        "<key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>\n";
    // The lists give a frame leaf.png of 2 x 3 at the corner of the sheet.
    writeText("scenes/leaves.plist", sheet);
    writeImage("scenes/leaves.png", 8, 8);
    writeText("scenes/more.plist", sheet);
    LogCapture log;
    // Three lists face one image, and the third list is not even a text. Lists and images are
    // matched by position, so just leaves.plist with leaves.png is read, and the rest is reported
    // in the log.
    writeText("scenes/t.json",
              nodeFile(nodeObject("Sprite", "\"fileName\":\"leaf.png\""), "",
                       "\"textures\":[\"leaves.plist\",\"more.plist\",7],\"texturesPng\":[\"leaves.png\"]"));
    Node* root = reader()->createNode("scenes/t.json");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("leaf.png"), nullptr);
    // The root itself uses a frame from the sheet, so the sheets have to be read before any node
    // is made.
    auto* sprite = dynamic_cast<Sprite*>(root);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getSpriteFrame()->getRect().size.height, 3);
    EXPECT_NE(LogCapture::all().find("only the pairs"), std::string::npos);
}

TEST_F(NodeFileReadTest, NestedFilesAreCachedUnderTheirOwnNameAndTheActionAnimatesTheTree) {
    // The inner file has its own length, 20 frames against the outer 10, and its own action tag 5,
    // so that the two actions cannot be mistaken for each other.
    MovingTree inner(20, 5);
    writeText("scenes/inner.json", inner.file());
    MovingTree outer(10);
    NodeFileContent content;
    content.root = outer.root;
    content.action = outer.action;
    Node* sub = taggedNode(3);
    outer.root->addChild(sub);
    // Tells the writer to store this plain node as a sub-graph. The inner file is named with its
    // folder, unlike images, which are named relative to the node file.
    content.nodes[sub] = {"SubGraph", "\"fileName\":\"scenes/inner.json\""};
    writeText("scenes/outer.json", writeNodeFile(content));

    Node* root = reader()->createNode("scenes/outer.json");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 2);
    Node* nested = root->getChildren().at(1);
    EXPECT_EQ(static_cast<ActionTimelineData*>(nested->getUserObject())->getActionTag(), 3);
    ASSERT_EQ(nested->getChildrenCount(), 1);  // the inner file's tree
    // Reading the nested file must not leave the reader with another path for the rest of the
    // outer file.
    EXPECT_EQ(reader()->getJsonPath(), "scenes/");

    // With both files gone, the actions below can only come from the cache, which createNode
    // filled while it read the trees. The inner one is stored under its own name, not merged into
    // the outer.
    std::filesystem::remove(dir.file("scenes/inner.json"));
    std::filesystem::remove(dir.file("scenes/outer.json"));
    ActionTimeline* innerAction = cache()->createAction("scenes/inner.json");
    EXPECT_EQ(innerAction->getDuration(), 20);
    ActionTimeline* action = cache()->createAction("scenes/outer.json");
    ASSERT_EQ(action->getTimelines().size(), 1);
    root->runAction(action);
    action->gotoFrameAndPlay(0, false);
    // Five steps of 1/60 s are five frames, half of the ten-frame move, which puts the node at x =
    // 5.
    for (int i = 0; i < 5; ++i) action->step(1.0f / 60);
    Node* moved = root->getChildren().at(0);
    EXPECT_NEAR(moved->getPositionX(), 5, 1e-3);  // tag 2 of the outer file
    // Running the outer action leaves the nested tree at rest: it has a timeline for tag 2 and
    // none for tag 5. To move the inner tree, its own action would have to be run.
    EXPECT_EQ(nested->getChildren().at(0)->getPositionX(), 0);  // tag 5 of the inner file: not this action's
    root->stopAllActions();
}

// A widget class known to the factory without a reader of its own.
Ref* createTimelineTestTile() { return ui::Widget::create(); }
// A global object, so the class is known to the factory before the test asks for it.
const ObjectFactory::TInfo timelineTestTileType("TimelineTestTile", &createTimelineTestTile);

TEST_F(NodeFileReadTest, WidgetsComeFromTheFactoryAndTheirReaders) {
    LogCapture log;
    // The options carry a "classname" of their own, and that is the one looked up. Four widgets
    // are listed: a complete button, one the factory cannot make, one it can make but no reader
    // can fill, and a button without options.
    Node* root = reader()->loadNodeWithContent(nodeFile(nodeObject(
        "Node", "\"visible\":true",
        nodeObject("Button", "\"classname\":\"Button\",\"actionTag\":12,\"x\":3,\"y\":4,\"visible\":true") + "," +
            nodeObject("Widget", "\"classname\":\"Widget\"") + "," +
            nodeObject("Widget", "\"classname\":\"TimelineTestTile\"") + "," + nodeObject("Button", ""))));
    ASSERT_NE(root, nullptr);
    // Unlike a sprite or a particle node that fails, a widget that fails leaves no node in its
    // place, so the indexes of later children shift.
    ASSERT_EQ(root->getChildrenCount(), 1);  // the button; the rest are left out
    auto* button = dynamic_cast<ui::Button*>(root->getChildren().at(0));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getPosition(), Vec2(3, 4));
    // The widget's action tag is kept in the same kind of user object as a plain node's, so
    // timelines can find it.
    auto* data = dynamic_cast<ActionTimelineData*>(button->getUserObject());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getActionTag(), 12);
    // Keeps the tree alive while the pool is cleared; the button's count is only meaningful once
    // the pool has let go.
    root->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(button->getReferenceCount(), 1u);  // only its parent holds it: no reference leaked
    root->release();
    const std::string lines = LogCapture::all();
    EXPECT_NE(lines.find("\"Widget\" cannot be made"), std::string::npos);
    EXPECT_NE(lines.find("\"TimelineTestTile\" has no reader"), std::string::npos);
}

// Covers a file that includes itself directly and two that include each other. Without the check
// the reader would go on opening them without end.
TEST_F(NodeFileReadTest, FilesThatNameThemselvesGiveAnEmptyNode) {
    writeText("self.json", nodeFile(nodeObject("Node", "\"visible\":true",
                                               nodeObject("SubGraph", "\"fileName\":\"self.json\",\"tag\":4"))));
    writeText("a.json", nodeFile(nodeObject("SubGraph", "\"fileName\":\"b.json\",\"tag\":1")));
    writeText("b.json", nodeFile(nodeObject("SubGraph", "\"fileName\":\"a.json\",\"tag\":2")));
    LogCapture log;
    Node* self = reader()->createNode("self.json");
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(self->getChildrenCount(), 1);
    // The node that stands for the refused file still gets the options of its sub-graph entry,
    // here tag 4.
    EXPECT_EQ(self->getChildren().at(0)->getTag(), 4);
    EXPECT_EQ(self->getChildren().at(0)->getChildrenCount(), 0);
    Node* a = reader()->createNode("a.json");  // a > b > a: the inner a is empty
    ASSERT_NE(a, nullptr);
    // A sub-graph gives the root of the named file itself, not a parent around it. The innermost
    // node is thus passed up through b.json with tag 2 and ends with tag 1 from a.json, the last
    // to be applied, and has no children.
    EXPECT_EQ(a->getTag(), 1);
    EXPECT_EQ(a->getChildrenCount(), 0);
    EXPECT_NE(LogCapture::all().find("includes itself"), std::string::npos);
    // Read again later: not taken as including itself.
    EXPECT_EQ(reader()->createNode("self.json")->getChildrenCount(), 1);
}

TEST_F(NodeFileReadTest, FilesWithoutATreeGiveNull) {
    struct Case {
        const char* name;
        std::string text;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"empty", "", "has no node tree"},
        {"no tree", "{\"action\":{}}", "has no node tree"},
        {"no class", nodeFile("{\"options\":{}}"), "has no class"},
        {"class not a text", nodeFile("{\"classname\":7}"), "has no class"},
        {"not JSON", "{\"nodeTree\":{\"classname\":\"Node\",", "is not JSON"},
        {"tree not an object", "{\"nodeTree\":[1,2]}", "has no class"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The position in the table makes the file name unique, so no case meets an action cached
        // by an earlier one.
        const std::string name = std::string("bad-") + std::to_string(&c - cases.data()) + ".json";
        // The "empty" case writes nothing: it stands for a file that is not there, which reports
        // the same as one without a tree.
        if (std::string(c.name) != "empty") writeText(name, c.text);
        EXPECT_EQ(reader()->createNode(name), nullptr);
        EXPECT_NE(LogCapture::all().find(c.logged), std::string::npos) << LogCapture::all();
        if (std::string(c.logged) == "is not JSON") {
            // The message has to say which file is broken, since nested files can be read in one
            // call.
            EXPECT_NE(LogCapture::all().find(name), std::string::npos);
            int parseLines = 0;
            for (const std::string& line : LogCapture::lines()) parseLines += line.find("is not JSON") != std::string::npos;
            // The tree and the animation come from the same text, yet a syntax error is reported
            // once and not once for each of them.
            EXPECT_EQ(parseLines, 1);
        }
        // The animation is cached all the same, empty.
        EXPECT_EQ(cache()->createAction(name)->getDuration(), 0);
    }
}

TEST_F(NodeFileReadTest, TheCacheNamesAFileThatIsNotJson) {
    // The first 40 characters of a valid file, so the text breaks off before its objects are
    // closed.
    const std::string path = writeText("cut.json", MovingTree().file().substr(0, 40));
    LogCapture log;
    ActionTimeline* action = cache()->loadAnimationActionWithFile(path);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->getTimelines().empty());
    // One line and no more, with the path in it; the caller still gets an empty action instead of
    // null.
    ASSERT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_NE(LogCapture::lines()[0].find(path), std::string::npos);
}

TEST_F(NodeFileReadTest, HostileActionsGiveDefinedResults) {
    struct Case {
        const char* name;
        std::string action;
        int timelines;
    };
    // The expected number counts timelines, not keyframes: a known frame type gives a timeline
    // even if its "frames" are unusable, while "timelines" that is not an array gives none. The
    // huge values pass the limits of their types: 4294967295 is the largest 32-bit unsigned
    // number, 1e39 is beyond a float and 1e20 beyond a 64-bit integer.
    const std::vector<Case> cases = {
        {"wrong types", "{\"duration\":\"long\",\"speed\":[2],\"timelines\":{\"frameType\":\"ZOrderFrame\"}}", 0},
        {"frames not an array", "{\"duration\":5,\"timelines\":[{\"frameType\":\"ZOrderFrame\",\"frames\":\"x\"}]}", 1},
        {"frames of wrong types",
         "{\"duration\":5,\"timelines\":[{\"frameType\":\"PositionFrame\",\"frames\":[7,null,\"a\",[],"
         "{\"frameIndex\":\"3\",\"x\":true}]}]}",
         1},
        {"huge indexes and values",
         "{\"duration\":2147483647,\"speed\":1e30,\"timelines\":[{\"frameType\":\"RotationFrame\",\"frames\":["
         "{\"frameIndex\":4294967295,\"rotation\":1e39},{\"frameIndex\":-1},{\"frameIndex\":1e20},"
         "{\"frameIndex\":2147483647,\"tween\":true}]}]}",
         1},
        {"negative duration and speed",
         "{\"duration\":-60,\"speed\":-2,\"timelines\":[{\"frameType\":\"ScaleFrame\",\"frames\":[{\"x\":2}]}]}", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionTimeline* action = readAction(c.action);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->getTimelines().size(), c.timelines);
        // A stored duration of -60 must not come through as negative.
        EXPECT_GE(action->getDuration(), 0);
        MovingTree tree;
        ActionTimeline* copy = action->clone();
        copy->startWithTarget(tree.root);
        // These timelines carry no action tag that matches the tree, so the child is set by hand;
        // otherwise the steps would have no node to change and the values would not be tried.
        for (Timeline* timeline : copy->getTimelines()) timeline->setNode(tree.child);
        copy->gotoFrameAndPlay(0);
        for (int i = 0; i < 100; ++i) copy->step(1.0f / 60);
        // A range whose start lies after its end, with a current frame outside it and looping on,
        // where careless arithmetic would overflow or never finish. The steps have no expectation
        // of their own: they only have to return.
        copy->gotoFrameAndPlay(INT_MAX, INT_MIN, -7, true);
        for (int i = 0; i < 10; ++i) copy->step(1.0f / 60);
    }
}

// Playback looks for neighbouring keyframes, so they must be in order of index. The two at frame
// 20 keep their order from the file, 1 before 3; a sort that is not stable could swap them and
// change which value holds from that frame on.
TEST_F(NodeFileReadTest, KeyframesOutOfOrderInAFileAreSortedStably) {
    ActionTimeline* action = readAction(
        "{\"duration\":30,\"timelines\":[{\"frameType\":\"ZOrderFrame\",\"frames\":["
        "{\"frameIndex\":20,\"value\":1},{\"frameIndex\":5,\"value\":2},{\"frameIndex\":20,\"value\":3},"
        "{\"frameIndex\":0,\"value\":4}]}]}");
    std::vector<std::pair<unsigned, int>> read;
    for (Frame* frame : action->getTimelines().at(0)->getFrames()) {
        read.emplace_back(frame->getFrameIndex(), static_cast<ZOrderFrame*>(frame)->getZOrder());
    }
    EXPECT_EQ(read, (std::vector<std::pair<unsigned, int>>{{0, 4}, {5, 2}, {20, 1}, {20, 3}}));
}

TEST_F(NodeFileReadTest, DeepTreesAreCut) {
    std::string tree = nodeObject("Node", "\"visible\":true");
    // Each turn wraps the tree in one more parent, so the text holds 401 nodes, the innermost 400
    // levels down.
    for (int i = 0; i < 400; ++i) tree = nodeObject("Node", "", tree);
    LogCapture log;
    Node* root = reader()->loadNodeWithContent(nodeFile(tree));
    ASSERT_NE(root, nullptr);
    int depth = 0;
    for (Node* node = root; node->getChildrenCount() > 0; node = node->getChildren().at(0)) ++depth;
    // Uncut, the walk would count exactly 400. The upper part of the tree is kept and only what
    // lies too deep is left out, which bounds the recursion of the reader.
    EXPECT_LT(depth, 400);
    EXPECT_NE(LogCapture::all().find("nested more than"), std::string::npos);
}

}  // namespace
}  // namespace stage::test

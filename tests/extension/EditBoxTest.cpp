// The edit box on a headless GL view: taps through the platform view open the native
// field over the box, typed text reaches it through the view, and the box reports its
// events as common script events to a recording script engine.
#include "stage/extension/EditBox.h"
#include "stage/extension/Scale9Sprite.h"
#include "stage/extension/linux/EditBoxImplLinux.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/platform/GLView.h"
#include "stage/platform/linux/STCustomUITextField.h"
#include "stage/platform/linux/STEAGLLayer.h"
#include "stage/platform/linux/STEAGLView.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"
#include "stage/text/Label.h"
#include "ControlTestSupport.h"
#include "support/DirectorHarness.h"
#include "support/HeadlessView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage::test {
namespace {

using extension::EditBox;
using extension::EditBoxImplLinux;
using extension::Scale9Sprite;

constexpr float kViewWidth = 160;
constexpr float kViewHeight = 120;
constexpr int kHandler = 41;

// Logs the common events as "<handler>:<name>" and checks that each names the box.
class RecordingScriptEngine : public ScriptEngineProtocol {
public:
    // The data is cast only once the type is known to be a common event. Sources are kept as plain
    // pointers, which do not keep a box alive.
    int sendEvent(ScriptEvent* evt) override {
        if (evt->type != kCommonEvent) return 0;
        auto* data = static_cast<CommonScriptData*>(evt->data);
        log.push_back(std::to_string(data->handler) + ":" + data->eventName);
        sources.push_back(data->eventSource);
        return 1;
    }
    void removeScriptHandler(int handler) override { removed.push_back(handler); }
    std::vector<std::string> log;
    std::vector<Ref*> sources;
    std::vector<int> removed;
};

class EditBoxTest : public ::testing::Test {
protected:
    // A failed assertion here still leads to TearDown, which is why that function checks glview
    // before releasing it.
    void SetUp() override {
        glview = openHeadlessView("editbox", kViewWidth, kViewHeight);
        ASSERT_NE(glview, nullptr);
        view = glview->getEAGLView();
        // The engine is handed to the manager and the fixture does not delete it; this pointer
        // serves to read the logs.
        engine = new RecordingScriptEngine();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        scene = Scene::create();
        DirectorHarness::runAndEnter(scene);
        ASSERT_EQ(Director::getInstance()->getRunningScene(), scene);
    }
    void TearDown() override {
        // With the engine removed first, boxes freed by the later steps have no engine to report
        // to. The director is ended and given one more loop pass before the view is released.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop();
        if (glview) glview->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        // The default kind is static, so it is set back to Window to keep the next test from
        // inheriting another one.
        STEAGLLayer::setDefaultKind(STEAGLLayer::Kind::Window);
    }

    // A 100 x 30 box whose lower-left corner is at (x, y), in the scene, with a handler.
    EditBox* box(float x = 20, float y = 40) {
        EditBox* b = EditBox::create(Size(100, 30), Scale9Sprite::createWithSpriteFrame(SolidFrames::make(4, 4, Color4B(0, 0, 255, 255))));
        b->setAnchorPoint(Vec2(0, 0));
        b->setPosition(Vec2(x, y));
        b->registerScriptEditBoxHandler(kHandler);
        scene->addChild(b);
        return b;
    }
    // The cast is unchecked and relies on EditBox having made the Linux implementation.
    static EditBoxImplLinux* impl(EditBox* b) { return static_cast<EditBoxImplLinux*>(b->getImpl()); }
    static STCustomUITextField* field(EditBox* b) { return impl(b)->textField(); }

    // A tap at design point (x, y) through the platform view (view points, y down).
    void tap(float x, float y) {
        // The default box spans x 20 to 120 and y 40 to 70, so tap(70, 55) hits its centre, which
        // is (70, 120 - 55 = 65) in view points.
        const STEAGLView::PlatformTouch touch{1, x, kViewHeight - y};
        view->touchesBegan({touch});
        view->touchesEnded({touch});
    }
    std::string events() const { return joined(engine->log); }

    // The director's frames read this clock: on the wall clock two quick frames can fall
    // in one microsecond, and a frame without time never enters the scene.
    DirectorHarness harness;
    GLView* glview = nullptr;
    STEAGLView* view = nullptr;
    RecordingScriptEngine* engine = nullptr;
    Scene* scene = nullptr;
};

TEST_F(EditBoxTest, ATapOpensTheFieldOverTheBoxAndTypingReportsEachStep) {
    EditBox* b = box();
    STCustomUITextField* f = field(b);
    EXPECT_TRUE(f->isHidden());
    EXPECT_TRUE(view->subviews().empty());
    tap(70, 55);
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0], f);
    EXPECT_TRUE(f->isFirstResponder());
    EXPECT_FALSE(f->isHidden());
    // The box's top-left corner, in view points.
    EXPECT_TRUE(f->frame().equals(Rect(20, kViewHeight - 70, 100, 30)));
    // While the native field is open it stands in for both labels.
    EXPECT_FALSE(impl(b)->label()->isVisible());
    EXPECT_FALSE(impl(b)->placeholderLabel()->isVisible());

    view->insertText("a");
    view->insertText("b");
    view->deleteBackward();
    view->insertText("\xC3\xA9");  // é
    view->insertText("\n");
    // Four edits give four changed events: two letters, one deletion and the two-byte character,
    // which counts as one. The newline is not added to the text; it ends the editing, and ended
    // comes before return.
    EXPECT_EQ(events(), "41:began 41:changed 41:changed 41:changed 41:changed 41:ended 41:return");
    for (Ref* source : engine->sources) EXPECT_EQ(source, b);
    EXPECT_STREQ(b->getText(), "a\xC3\xA9");
    EXPECT_FALSE(f->isFirstResponder());
    EXPECT_TRUE(f->isHidden());
    EXPECT_TRUE(impl(b)->label()->isVisible());
    EXPECT_EQ(impl(b)->label()->getString(), "a\xC3\xA9");
    EXPECT_EQ(view->textResponder(), nullptr);
}

TEST_F(EditBoxTest, ATapElsewhereWhileTheKeyboardShowsEndsTheEditing) {
    EditBox* b = box();
    tap(70, 55);
    // Keyboard changes are taken up when the view polls its events, so each look at
    // isKeyboardShown comes after a poll.
    view->pollEvents();
    EXPECT_TRUE(view->isKeyboardShown());
    view->insertText("x");
    tap(150, 110);
    EXPECT_EQ(events(), "41:began 41:changed 41:ended 41:return");
    EXPECT_FALSE(field(b)->isFirstResponder());
    view->pollEvents();
    EXPECT_FALSE(view->isKeyboardShown());
    // Text now goes to the IME dispatcher again, not to the field.
    view->insertText("y");
    EXPECT_STREQ(b->getText(), "x");
}

TEST_F(EditBoxTest, TheLimitCountsUtf16UnitsAndRefusesAWholePaste) {
    EditBox* b = box();
    // Until a limit is set, the box reports 0 while its implementation holds -1 for no limit. A
    // limit that is set to 0 is a real one and refuses all text, as the second row shows.
    EXPECT_EQ(b->getMaxLength(), 0);
    EXPECT_EQ(b->getImpl()->getMaxLength(), -1);
    struct Case {
        int limit;
        std::vector<std::string> typed;
        std::string expected;
    };
    const std::string grin = "\xF0\x9F\x98\x80";  // two UTF-16 units
    for (const Case& c : {Case{-1, {"abc", "def"}, "abcdef"}, Case{0, {"a"}, ""}, Case{3, {"ab", "cd", "c"}, "abc"},
                          Case{2, {grin, "a"}, grin}, Case{3, {"a", grin, "b"}, "a" + grin}}) {
        // The rows share one box and a limit stays until the next is set, so the row without one
        // must come first. With limit 3, ab leaves room for one unit: cd is refused whole and the
        // later c still fits. In the last row a and the emoji use 1 + 2 = 3 units, so b is
        // refused.
        b->setText("");
        if (c.limit >= 0) b->setMaxLength(c.limit);
        tap(70, 55);
        for (const std::string& text : c.typed) view->insertText(text);
        view->insertText("\n");
        EXPECT_EQ(std::string(b->getText()), c.expected) << c.limit;
    }
}

TEST_F(EditBoxTest, TextThatIsNotUtf8IsRefusedAndABigPasteTakenInOnePiece) {
    EditBox* b = box();
    tap(70, 55);
    view->insertText("ok");
    // In order: a byte that UTF-8 never uses, a lead byte with nothing after it, an encoded
    // surrogate and an overlong form. Each is dropped and the earlier text stays.
    for (const char* bad : {"\xFF", "\xC3", "\xED\xA0\x80", "\xE0\x80\x80"}) view->insertText(bad);
    EXPECT_STREQ(b->getText(), "ok");
    engine->log.clear();
    const std::string paste(1 << 20, 'p');
    view->insertText(paste);
    // The log was cleared before the paste, so its 1048576 bytes caused this one event. The 2
    // added to the size below is the text typed earlier.
    EXPECT_EQ(events(), "41:changed");
    EXPECT_EQ(std::string(b->getText()).size(), paste.size() + 2);
}

TEST_F(EditBoxTest, ASecureBoxMasksEachByteAndAnEmptyBoxShowsThePlaceholder) {
    EditBox* b = box();
    b->setPlaceHolder("name");
    EXPECT_STREQ(b->getPlaceHolder(), "name");
    EXPECT_EQ(impl(b)->placeholderLabel()->getString(), "name");
    EXPECT_EQ(field(b)->placeholder(), "name");
    b->setInputFlag(EditBox::InputFlag::PASSWORD);
    EXPECT_TRUE(field(b)->isSecureTextEntry());
    b->setText("\xE2\x82\xAC\xE2\x82\xAC");  // two euro signs, three bytes each
    // The mask shows one circle for each byte, so two characters of three bytes each need six.
    std::string six;
    for (int i = 0; i < 6; i++) six += "\xE2\x97\x8F";
    EXPECT_EQ(impl(b)->label()->getString(), six);
    EXPECT_TRUE(impl(b)->label()->isVisible());
    EXPECT_FALSE(impl(b)->placeholderLabel()->isVisible());

    tap(70, 55);
    // Deleting goes by character, not by byte, so two deletions empty the six bytes.
    view->deleteBackward();
    view->deleteBackward();
    view->insertText("\n");
    EXPECT_STREQ(b->getText(), "");
    EXPECT_FALSE(impl(b)->label()->isVisible());
    EXPECT_TRUE(impl(b)->placeholderLabel()->isVisible());
}

TEST_F(EditBoxTest, ABoxWithoutBackgroundIsNotMadeAndNullTextsAreIgnored) {
    EXPECT_EQ(EditBox::create(Size(100, 30), nullptr), nullptr);
    EditBox* b = box();
    b->setText("kept");
    // A null leaves the earlier text in place. A placeholder that was never set reads as an empty
    // string, not as null.
    b->setText(nullptr);
    b->setPlaceHolder(nullptr);
    b->setFont(nullptr, 12);
    b->setFontName(nullptr);
    EXPECT_STREQ(b->getText(), "kept");
    EXPECT_STREQ(b->getPlaceHolder(), "");
}

TEST_F(EditBoxTest, ModesFlagsAndReturnTypesReachTheField) {
    EditBox* b = box();
    // Both tables end with a row that expects 0 after other values were set, so a setter that
    // skipped its default would be caught.
    struct ModeCase {
        EditBox::InputMode mode;
        int keyboard;
    };
    for (const ModeCase& c : {ModeCase{EditBox::InputMode::EMAIL_ADDRESS, 7}, ModeCase{EditBox::InputMode::NUMERIC, 8},
                              ModeCase{EditBox::InputMode::PHONE_NUMBER, 5}, ModeCase{EditBox::InputMode::URL, 3},
                              ModeCase{EditBox::InputMode::SINGLE_LINE, 0}}) {
        b->setInputMode(c.mode);
        EXPECT_EQ(field(b)->keyboardType(), c.keyboard);
    }
    struct ReturnCase {
        EditBox::KeyboardReturnType type;
        int key;
    };
    for (const ReturnCase& c : {ReturnCase{EditBox::KeyboardReturnType::DONE, 9},
                                ReturnCase{EditBox::KeyboardReturnType::SEND, 7},
                                ReturnCase{EditBox::KeyboardReturnType::SEARCH, 6},
                                ReturnCase{EditBox::KeyboardReturnType::GO, 1},
                                ReturnCase{EditBox::KeyboardReturnType::DEFAULT, 0}}) {
        b->setReturnType(c.type);
        EXPECT_EQ(field(b)->returnKeyType(), c.key);
    }
    b->setInputFlag(EditBox::InputFlag::INITIAL_CAPS_SENTENCE);
    EXPECT_EQ(field(b)->autocapitalizationType(), 2);
    b->setInputFlag(EditBox::InputFlag::SENSITIVE);
    EXPECT_EQ(field(b)->autocorrectionType(), 1);
}

TEST_F(EditBoxTest, TheKeyboardMovesTheViewOnlyForTheBoxItReaches) {
    // The view moves up by the keyboard's top edge less the box's lower edge with its room: for
    // boxY 10 that is 50 - (10 - 4) = 44, so the frame's y is -44. For boxY 80 the edge is 76,
    // already above 50, and the view stays.
    struct Case {
        float boxY;
        float expectedFrameY;
    };
    // A keyboard covering the bottom 50 points; the box is 30 high, with 4 points of room.
    for (const Case& c : {Case{10, -(50 - 6)}, Case{80, 0}}) {
        EditBox* b = box(20, c.boxY);
        tap(70, c.boxY + 15);
        // Takes up what the tap queued, so that the notification posted next decides where the
        // view ends up.
        view->pollEvents();
        STEAGLView::KeyboardNotification show;
        show.name = STEAGLView::KeyboardNotification::Name::WillShow;
        show.frameBegin = show.frameEnd = Rect(0, kViewHeight - 50, kViewWidth, 50);
        view->postKeyboardNotification(show);
        view->pollEvents();
        EXPECT_FLOAT_EQ(view->frame().origin.y, c.expectedFrameY) << c.boxY;
        view->insertText("\n");
        view->pollEvents();
        EXPECT_FLOAT_EQ(view->frame().origin.y, 0) << c.boxY;
        b->removeFromParent();
    }
}

TEST_F(EditBoxTest, LeavingTheSceneClosesTheKeyboardAndTheHandlerIsReleased) {
    EditBox* b = box();
    // The extra reference keeps the box alive outside the scene, so a second handler can be
    // registered. Replacing handler 41 releases it at once, while 7 is released only when the box
    // is destroyed.
    b->retain();
    tap(70, 55);
    b->removeFromParent();
    EXPECT_EQ(events(), "41:began 41:ended 41:return");
    EXPECT_TRUE(view->subviews().empty());
    b->registerScriptEditBoxHandler(7);
    EXPECT_EQ(engine->removed, std::vector<int>{kHandler});
    b->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(engine->removed, (std::vector<int>{kHandler, 7}));
}

TEST_F(EditBoxTest, ABoxDestroyedWhileEditingTakesItsFieldOffTheView) {
    EditBox* b = EditBox::create(Size(100, 30), Scale9Sprite::createWithSpriteFrame(SolidFrames::make(4, 4, Color4B(0, 0, 255, 255))));
    b->retain();
    b->registerScriptEditBoxHandler(kHandler);
    // This box is not in the scene, so the field is opened directly instead of by a tap.
    b->getImpl()->openKeyboard();
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->textResponder(), view->subviews()[0]);
    // The release and the pool clear together drop the last references. The dying box must take
    // its field off the view and give up the text responder, or the typing below would reach freed
    // memory.
    b->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_EQ(view->textResponder(), nullptr);
    // Typing and a touch after it reach no freed box.
    view->insertText("late");
    view->pollEvents();
    tap(150, 110);
    // Destruction reports neither ended nor return, so began stays the only event.
    EXPECT_EQ(events(), "41:began");
}

}  // namespace
}  // namespace stage::test

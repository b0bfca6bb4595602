/*
 * Types into an edit box through a headless view and checks which events a Lua function hears, and
 * in what order. The fixture adds the view to the Lua engine's set-up. Opening the keyboard starts
 * the editing, text inserted into the view reaches the box, and the handler appends each event to
 * a Lua list that is compared as one string.
 */
#include "LuaEngineFixture.h"

#include "stage/extension/EditBox.h"
#include "stage/extension/EditBoxImpl.h"
#include "stage/extension/Scale9Sprite.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/linux/STEAGLLayer.h"
#include "stage/platform/linux/STEAGLView.h"
#include "stage/scene/SpriteFrame.h"
#include "scene/TestTexture.h"
#include "support/HeadlessView.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using extension::EditBox;

// The edit box's events reach a Lua function as (event name, box), in the order the
// native field gives them; the box is pushed under its own script type.
class EditBoxScriptEventTest : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        glview = openHeadlessView("editbox-lua", 160, 120);
        ASSERT_NE(glview, nullptr);
    }
    // The view and the pooled objects go while the Lua engine is still up, so the base class comes
    // last. The view may be null when SetUp failed.
    void TearDown() override {
        Director::getInstance()->setOpenGLView(nullptr);
        if (glview) glview->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        STEAGLLayer::setDefaultKind(STEAGLLayer::Kind::Window);
        LuaEngineTest::TearDown();
    }
    GLView* glview = nullptr;
};

TEST_F(EditBoxScriptEventTest, TypingAndTheReturnKeyReachTheHandlerWithTheBox) {
    Texture2D* texture = makeTestTexture(4, 4, [](int, int) { return Color4B(0, 0, 255, 255); });
    EditBox* box = EditBox::create(
        Size(100, 30), extension::Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 4))));
    ASSERT_NE(box, nullptr);
    // Keeps the box past any clearing of the pool; the release at the end of the test balances it.
    box->retain();
    run("seen = {}\n"
        "function onEdit(name, box) seen[#seen + 1] = name .. ' ' .. tolua.type(box) end\n");
    box->registerScriptEditBoxHandler(refGlobalFunction("onEdit"));
    box->getImpl()->openKeyboard();
    STEAGLView* view = glview->getEAGLView();
    view->insertText("h");
    view->insertText("i");
    view->insertText("\n");
    // Each letter gives one "changed". The newline gives "ended" and then "return" but no
    // "changed", and it does not enter the text, which stays "hi".
    EXPECT_EQ(eval("table.concat(seen, '|')"), "began st.EditBox|changed st.EditBox|changed st.EditBox|ended st.EditBox|return st.EditBox");
    EXPECT_STREQ(box->getText(), "hi");
    EXPECT_TRUE(errors().empty());
    box->release();
}

}  // namespace
}  // namespace stage::test

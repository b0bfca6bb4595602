// The builder reader proxy driven from scripts: documents read through its file cache
// (one file read per full path until removeCache), the owner flag, the node type names and
// the callbacks it attaches to menu items and controls.

#include "ScriptBindingFixture.h"

#include "stage/builder/SBAnimationManager.h"
#include "stage/builder/SBFile.h"
#include "stage/extension/ControlButton.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/MenuItem.h"
#include "stage/scripting/lua-bindings/manual/SBProxy.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "support/LogCapture.h"
#include "support/SbiWriter.h"
#include "support/TempDir.h"

namespace stage::test {
namespace {

using ProxyKind = ScriptHandlerMgr::HandlerType;

// Each test starts with an empty file cache, a temporary directory on the search path and a script
// global named proxy. The directory holds screen.sbi, a layer with one child node, and junk.sbi,
// which is no valid document.
class SBProxyTest : public ScriptBindingTest {
protected:
    void SetUp() override {
        ScriptBindingTest::SetUp();
        SbiWriter w;
        w.root.className = "STLayer";
        SbiWriter::Node child;
        child.className = "STNode";
        w.root.children = {child};
        const std::vector<unsigned char> bytes = w.build();
        ASSERT_TRUE(writeFile(dir.file("screen.sbi"), std::string(bytes.begin(), bytes.end())));
        ASSERT_TRUE(writeFile(dir.file("junk.sbi"), "not a builder document"));
        FileUtils::getInstance()->addSearchPath(dir.path(), true);
        // The cache is static and outlives a test, so entries left by an earlier one could hide a
        // read that this test counts.
        FileDataCache::destory();
        run("proxy = st.SBProxy:create()");
    }
    void TearDown() override {
        // The script references are dropped while the Lua state still exists, before the base
        // fixture takes it down.
        run("proxy = nil root = nil");
        FileDataCache::destory();
        ScriptBindingTest::TearDown();
    }

    TempDir dir;
};

TEST_F(SBProxyTest, ReadsEachFullPathOnceUntilRemoveCache) {
    EXPECT_EQ(eval("tolua.type(proxy)"), "st.SBProxy");
    // Reads are counted from here, because the counter is static and need not start at 0.
    const size_t before = FileDataCache::filesRead();
    EXPECT_EQ(eval("tolua.type(proxy:readSBFromFile('screen', proxy:createSBReader()))"), "st.Layer");
    EXPECT_EQ(FileDataCache::filesRead(), before + 1);
    // The name with the suffix is the same full path: no second read.
    EXPECT_EQ(eval("tolua.type(proxy:readSBFromFile('screen.sbi', proxy:createSBReader()))"), "st.Layer");
    EXPECT_EQ(FileDataCache::filesRead(), before + 1);
    EXPECT_EQ(FileDataCache::size(), 1u);
    // The cached bytes serve even after the file is gone.
    std::remove(dir.file("screen.sbi").c_str());
    EXPECT_EQ(eval("tolua.type(proxy:readSBFromFile('screen', proxy:createSBReader()))"), "st.Layer");
    run("proxy:removeCache()");
    EXPECT_EQ(FileDataCache::size(), 0u);
    // With the bytes dropped and the file deleted, the proxy has to go to the disk again and
    // fails.
    EXPECT_EQ(eval("proxy:readSBFromFile('screen', proxy:createSBReader())"), "nil");
    // The failed read counts as well: one for the first load and one for this attempt.
    EXPECT_EQ(FileDataCache::filesRead(), before + 2);
}

TEST_F(SBProxyTest, BadNamesAndBytesGiveNilAndOneEntryEach) {
    const size_t before = FileDataCache::filesRead();
    struct Case {
        const char* call;
    } cases[] = {
        {"proxy:readSBFromFile('junk', proxy:createSBReader())"},
        {"proxy:readSBFromFile('junk', proxy:createSBReader())"},          // cached, failing again
        {"proxy:readSBFromFile('screen.SBI', proxy:createSBReader())"},    // upper case: '.sbi' appended
        {"proxy:readSBFromFile('../../../etc/passwd', proxy:createSBReader())"},
        {"proxy:readSBFromFile('', proxy:createSBReader())"},
        {"proxy:readSBFromFile('screen', nil)"},  // no reader
        {"proxy:readSBFromFile({}, proxy:createSBReader())"},
        {"proxy:readSBFromFile(string.rep('a', 5000), proxy:createSBReader())"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.call), "nil") << c.call;
    // Repeating junk adds no read, so its bytes stay cached although they do not parse.
    EXPECT_EQ(FileDataCache::filesRead(), before + 4);  // junk, screen.SBI.sbi, the two odd names
    // Names that could not be read take an entry too, which is why reads and entries are equal.
    EXPECT_EQ(FileDataCache::size(), 4u);
    // Counting the results tells nothing returned apart from a returned nil, which would give 1.
    EXPECT_EQ(eval("select('#', proxy:readSBFromFile('screen'))"), "0");  // two values: nothing
}

TEST_F(SBProxyTest, TheProxyOwnsTheGraphUnlessToldNot) {
    auto* proxy = global<SBProxy>("proxy");
    ASSERT_NE(proxy, nullptr);
    const unsigned int start = proxy->getReferenceCount();
    // With false as the last argument the graph takes no reference on the proxy. Left out, as in
    // the next call, the argument acts as true and the count rises.
    run("root = proxy:readSBFromFile('screen', proxy:createSBReader(), false)");
    EXPECT_EQ(proxy->getReferenceCount(), start);
    run("root = proxy:readSBFromFile('screen', proxy:createSBReader())");
    EXPECT_GT(proxy->getReferenceCount(), start);
}

// A document read through the proxy is named in its manager's lines, and a document that
// names itself is not read a second time inside itself.
TEST_F(SBProxyTest, DocumentsReadThroughTheProxyKnowTheirName) {
    SbiWriter w;
    // The only sequence is called intro, so the later request for outro has to miss.
    w.sequences = {{1.0f, "intro", 0, -1, {}, {}}};
    SbiWriter::Node self;
    self.className = "SBFile";
    // The property names looped.png, yet the log line expected below says looped.sbi: the
    // extension is exchanged before the name is compared with the documents being read.
    self.properties = {{23, "sbFile", 0, SbiWriter::text("looped.png")}};
    w.root.children = {self};
    const std::vector<unsigned char> bytes = w.build();
    ASSERT_TRUE(writeFile(dir.file("looped.sbi"), std::string(bytes.begin(), bytes.end())));

    // Capturing has to start before the read, because the message about the nested document is
    // logged during it.
    LogCapture log;
    run("looped = proxy:readSBFromFile('looped', proxy:createSBReader())");
    auto* root = global<Node>("looped");
    ASSERT_NE(root, nullptr);
    // The node that refers to the document is still created; only the reading of its content is
    // skipped.
    ASSERT_EQ(root->getChildrenCount(), 1);
    EXPECT_NE(dynamic_cast<builder::SBFile*>(root->getChildren().at(0)), nullptr) << "the document inside itself";
    EXPECT_NE(log.all().find("SBReader: nested document looped.sbi is already being read; not read again"),
              std::string::npos)
        << log.all();
    // The reader leaves the animation manager as the root's user object, and its message shows
    // that it was told the document's name.
    auto* manager = dynamic_cast<builder::SBAnimationManager*>(root->getUserObject());
    ASSERT_NE(manager, nullptr);
    manager->runAnimationsForSequenceNamed("outro");
    EXPECT_NE(log.all().find("SBAnimationManager: no sequence named \"outro\" in looped.sbi; nothing runs"),
              std::string::npos)
        << log.all();
    run("looped = nil");
}

TEST_F(SBProxyTest, NamesNodeTypesByTheFirstMatchingClass) {
    // The expected name is not always the object's own class: the slider or switch and even the
    // proxy answer st.Layer, while a plain node matches nothing and gives "No Support". The slider
    // row falls back to a switch if the slider cannot be created.
    const std::pair<const char*, const char*> cases[] = {
        {"st.ControlButton:create()", "st.ControlButton"},
        {"st.ControlSlider:create('sheet.png', 'sheet.png', 'sheet.png') or st.ControlSwitch:new()", "st.Layer"},
        {"proxy", "st.Layer"},
        {"st.MenuItemImage:create()", "st.MenuItemImage"},
        {"st.MenuItemFont:create('x')", "st.MenuItemFont"},
        {"st.Scale9Sprite:create()", "st.Scale9Sprite"},
        {"st.Sprite:create()", "st.Sprite"},
        {"st.LayerGradient:create()", "st.LayerGradient"},
        {"st.LayerColor:create()", "st.LayerColor"},
        {"st.Menu:create()", "st.Menu"},
        {"st.Layer:create()", "st.Layer"},
        {"st.Node:create()", "No Support"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(std::string("proxy:getNodeTypeName(") + c.first + ")"), c.second) << c.first;
    // Nil in gives nil out, not the "No Support" text.
    EXPECT_EQ(eval("proxy:getNodeTypeName(nil)"), "nil");
}

TEST_F(SBProxyTest, CallbacksOnMenuItemsAndControlsHoldTheirOwnIds) {
    // The tag 7 is set so that the first argument of the tap callback can be recognised in the
    // recorded text. The button gets its callback without a mask, to show the default.
    run(R"(
        item = st.MenuItemImage:create()
        item:setTag(7)
        button = st.ControlButton:create()
        taps, events = {}, {}
        proxy:setCallback(item, function(tag, sender, name)
            taps[#taps + 1] = tostring(tag) .. " " .. tolua.type(sender) .. " " .. name
        end, 33)
        proxy:setCallback(button, function(control, mask) events[#events + 1] = mask end)
    )");
    auto* item = global<MenuItem>("item");
    auto* button = global<extension::ControlButton>("button");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(button, nullptr);
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    // An id of 0 means that no handler is stored for that object and kind.
    EXPECT_NE(handlers->getObjectHandler(item, ProxyKind::MENU_ITEM_TAP), 0);
    EXPECT_EQ(handlers->getObjectHandler(item, ProxyKind::CONTROL_EVENT_0), 0);  // the mask is ignored
    EXPECT_NE(handlers->getObjectHandler(button, ProxyKind::CONTROL_EVENT_0), 0);
    EXPECT_EQ(handlers->getObjectHandler(button, ProxyKind::CONTROL_EVENT_5), 0);  // no mask: touch down only
    run("item:activate()");
    EXPECT_EQ(eval("taps[1]"), "7 st.MenuItemImage clicked");

    // The mask 33 is 1 + 32, so bits 0 and 5 are set, and the one function is registered under
    // CONTROL_EVENT_0 and CONTROL_EVENT_5.
    run("proxy:setCallback(button, function(control, mask) events[#events + 1] = mask end, 33)");
    const int down = handlers->getObjectHandler(button, ProxyKind::CONTROL_EVENT_0);
    const int upInside = handlers->getObjectHandler(button, ProxyKind::CONTROL_EVENT_5);
    EXPECT_NE(down, 0);
    EXPECT_NE(upInside, 0);
    // The ids must differ although the function is the same; with a shared id, removing one kind
    // would silence the other.
    EXPECT_NE(down, upInside);
    // Removing one kind leaves the other calling.
    run("button:unregisterControlEventHandler(1) button:sendActionsForControlEvents(32)");
    // The callback receives the event as its mask, and 32 is bit 5, the kind that was left
    // registered.
    EXPECT_EQ(eval("events[#events]"), "32");
}

}  // namespace
}  // namespace stage::test

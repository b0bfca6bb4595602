/*
 * Drives the kit's controls mostly as a player would, and checks what their state, their delegates
 * and the rendered screen say afterwards. Touches enter through WindowServer::shared(), which
 * finds the control under the point, so a window must be made visible before it is touched.
 * Animations run on the main loop's virtual clock and move on when a test advances it. The window
 * server, the list of visible alerts, the Environment and the file search paths are shared by the
 * whole process. The last tests cover the album's file modes, images per state and the game's
 * display name.
 */
#include "ComPlatfrom/kit/Alert.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/ImageView.h"
#include "ComPlatfrom/kit/TableView.h"
#include "ComPlatfrom/kit/Toolbar.h"
#include "ComPlatfrom/kit/WebPlaceholder.h"
#include "ComPlatfrom/kit/Window.h"

#include "AccountKitFixture.h"

#include <sys/stat.h>

namespace stage::account::test {

using ScrollViewTest = AccountKitTest;

TEST_F(ScrollViewTest, DragScrollsWithinTheContentAndBouncesBack) {
    auto window = Window::create(Rect(0, 0, 667, 375));
    auto scroll = ScrollView::create(Rect(0, 0, 300, 200));
    scroll->setContentSize(Size(300, 500));
    scroll->setDirectionalLockEnabled(true);
    window->addSubview(scroll);
    window->makeKeyAndVisible();
    WindowServer& server = WindowServer::shared();
    server.touchBegan(1, Point(100, 150));
    server.touchMoved(1, Point(103, 120));
    // The offset follows the whole way from the first touch: 150 - 50 = 100, within the range of 0
    // to 500 - 200 = 300. The drift of 10 to the side is dropped.
    server.touchMoved(1, Point(110, 50));
    EXPECT_EQ(scroll->contentOffset(), Point(0, 100));  // locked to the vertical drag
    server.touchEnded(1, Point(110, 50));
    // Lifting the finger adds no glide; the offset stays where the drag left it.
    EXPECT_EQ(scroll->contentOffset(), Point(0, 100));
    // Pulled past the top: back to 0 with an animation.
    server.touchBegan(2, Point(100, 10));
    // The pull of 180 starts from offset 100, so 100 - 180 = -80: past the edge the content
    // follows the finger undamped.
    server.touchMoved(2, Point(100, 190));
    EXPECT_EQ(scroll->contentOffset(), Point(0, -80));
    server.touchEnded(2, Point(100, 190));
    EXPECT_EQ(scroll->contentOffset(), Point(0, 0));
    // contentOffset() is the target and jumps to 0 at once; presented() is what the screen shows,
    // still at -80 until the clock moves.
    EXPECT_EQ(scroll->presented().contentOffset, Point(0, -80));
    MainLoop::main().advance(0.3);
    EXPECT_EQ(scroll->presented().contentOffset, Point(0, 0));
    // Without bounce the drag stops at the edge.
    scroll->setBounces(false);
    server.touchBegan(3, Point(100, 10));
    // The same pull would lead to 0 - 180, but without bounce it is held at 0 during the drag
    // itself, not just after it.
    server.touchMoved(3, Point(100, 190));
    EXPECT_EQ(scroll->contentOffset(), Point(0, 0));
    server.touchEnded(3, Point(100, 190));
}

TEST_F(ScrollViewTest, ContentMovesWithTheOffset) {
    auto window = Window::create(Rect(0, 0, 100, 100));
    auto scroll = ScrollView::create(Rect(0, 0, 100, 100));
    auto block = View::create(Rect(0, 100, 100, 100));
    block->setBackgroundColor(Color::rgb(255, 0, 0));
    scroll->addSubview(block);
    scroll->setContentSize(Size(100, 200));
    window->addSubview(scroll);
    window->makeKeyAndVisible();
    // The block covers content rows 100 to 199, below the visible part, so nothing is drawn at y
    // 75. With offset 50 it starts at y 50 and covers that point.
    EXPECT_EQ(rgbaAt(*WindowServer::shared().renderScreen(1), 50, 75).a, 0);
    scroll->setContentOffset(Point(0, 50), false);
    EXPECT_TRUE(near(rgbaAt(*WindowServer::shared().renderScreen(1), 50, 75), Rgba{255, 0, 0, 255}));
    // A null target means screen coordinates, and the offset counts in them: 100 - 50 = 50.
    EXPECT_EQ(block->convertPoint(Point(0, 0), nullptr), Point(0, 50));
}

namespace {
// Serves as data source and delegate at once. Section 0 has three rows of 40 and section 1 one row
// of 60, so a wrong section shows up in the heights. Each request makes a new cell, which lets the
// test count requests and tell old cells from new ones.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    int numberOfSectionsInTableView(TableView&) override { return 2; }
    int numberOfRowsInSection(TableView&, int section) override { return section == 0 ? 3 : 1; }
    std::shared_ptr<View> cellForRowAtIndexPath(TableView&, IndexPath path) override {
        ++requests;
        auto cell = View::create(Rect());
        cell->setTag(100 * path.section + path.row);
        return cell;
    }
    double heightForRowAtIndexPath(TableView&, IndexPath path) override { return path.section == 0 ? 40 : 60; }
    void didSelectRowAtIndexPath(TableView&, IndexPath path) override { selected.push_back(path); }
    int requests = 0;
    std::vector<IndexPath> selected;
};
}  // namespace

TEST_F(ScrollViewTest, TableLaysOutRowsAndSelectsByTap) {
    auto window = Window::create(Rect(0, 0, 667, 375));
    auto table = TableView::create(Rect(0, 0, 200, 300));
    auto rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    table->setDelegate(rows);
    // Both roles must be set by now, because the reload asks for counts, heights and cells.
    table->reloadData();
    window->addSubview(table);
    window->makeKeyAndVisible();
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    // Heights add up across the sections: 3 * 40 + 60 = 180, and section 1 starts at 120.
    EXPECT_EQ(table->contentSize(), Size(200, 180));
    EXPECT_EQ(table->cellAt({1, 0})->frame(), Rect(0, 120, 200, 60));
    EXPECT_EQ(table->cellAt({0, 3}), nullptr);
    // The third row of section 0 spans 80 to 120, so y 90 is row {0, 2}; y 150 falls into 120 to
    // 180, row {1, 0}.
    WindowServer::shared().tap(Point(50, 90));
    WindowServer::shared().tap(Point(50, 150));
    ASSERT_EQ(rows->selected.size(), 2u);
    EXPECT_EQ(rows->selected[0], (IndexPath{0, 2}));
    EXPECT_EQ(rows->selected[1], (IndexPath{1, 0}));
    auto first = table->cellAt({0, 0});
    table->reloadData();
    // Two reloads of four rows each. Layout and taps in between asked for no further cell.
    EXPECT_EQ(rows->requests, 8);
    EXPECT_NE(table->cellAt({0, 0}), first);
    // The reload took the old cell out of the table; it lives on here only through this pointer.
    EXPECT_FALSE(first->superview());
}

using AlertTest = AccountKitTest;

namespace {
// Keeps the alert's tag next to the index, so an answer can be traced to the alert it came from.
class AlertAnswers : public AlertDelegate {
public:
    void alertViewClickedButtonAtIndex(Alert& alert, int index) override {
        answers.push_back({alert.tag(), index});
    }
    std::vector<std::pair<int, int>> answers;
};
}  // namespace

TEST_F(AlertTest, ModalAlertReportsTheButtonAndCloses) {
    auto game = Window::create(Rect(0, 0, 667, 375));
    game->makeKeyAndVisible();
    auto alert = Alert::create("提示", "确定退出吗？", {"取消", "确定"});
    auto answers = std::make_shared<AlertAnswers>();
    alert->setDelegate(answers);
    alert->setTag(11);
    alert->show();
    ASSERT_EQ(Alert::visibleAlerts().size(), 1u);
    EXPECT_EQ(Alert::visibleAlerts()[0]->title(), "提示");
    EXPECT_EQ(alert->message(), "确定退出吗？");
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"取消", "确定"}));
    // The alert brings its own window, and the last in the list is the topmost.
    EXPECT_EQ(WindowServer::shared().windows().back(), alert->window());
    // The right-hand button, through the window server.
    const Rect box = alert->window()->subviews()[0]->frame();
    EXPECT_TRUE(WindowServer::shared().tap(Point(box.maxX() - 20, box.maxY() - 10)));
    // Buttons stand in the order of their titles, so the right-hand one is index 1.
    EXPECT_EQ(answers->answers, (std::vector<std::pair<int, int>>{{11, 1}}));
    EXPECT_TRUE(Alert::visibleAlerts().empty());
    EXPECT_EQ(WindowServer::shared().windows().size(), 1u);
    // The alert has closed and has no button 5; the call must not reach the delegate again.
    alert->clickButton(5);
    EXPECT_EQ(answers->answers.size(), 1u);
}

TEST_F(AlertTest, ToolbarItemsAndWebPlaceholder) {
    int done = 0;
    auto bar = Toolbar::create(Rect(0, 0, 320, 44));
    bar->setItems({{"取消", false, nullptr}, {"", true, nullptr}, {"完成", false, [&] { ++done; }}});
    ASSERT_EQ(bar->items().size(), 3u);
    EXPECT_TRUE(bar->items()[1].flexible);
    // The flexible item makes no view of its own. It takes up the free width, which pushes the
    // last button to 320 - 12 = 308.
    ASSERT_EQ(bar->subviews().size(), 2u);
    EXPECT_NEAR(bar->subviews()[1]->frame().maxX(), 308, 1);
    bar->tapItem(2);
    // The flexible item has no action and index 9 is past the end; neither may crash or raise the
    // count.
    bar->tapItem(1);
    bar->tapItem(9);
    EXPECT_EQ(done, 1);

    auto web = WebPlaceholder::create(Rect(0, 0, 300, 200));
    web->loadURL("https://example.invalid/terms");
    EXPECT_EQ(web->url(), "https://example.invalid/terms");
    auto other = WebPlaceholder::create(Rect(0, 0, 300, 200));
    other->loadURL("file:///etc/passwd");
    // A file URL can be loaded into the placeholder, but it is not passed on to an outside
    // program.
    EXPECT_FALSE(other->openExternally());
}

using EnvironmentTest = AccountKitTest;

TEST_F(EnvironmentTest, AlbumIsUserOnlyAndCardsAreWrittenUserOnly) {
    Environment& env = Environment::shared();
    EXPECT_EQ(env.model(), "PC");
    EXPECT_GE(env.systemVersion(), 8.0);
    EXPECT_EQ(env.statusBarOrientation(), 4);
    const std::string album = env.albumPath();
    EXPECT_EQ(album, documents.path() + "/Album/");
    // The folder exists as soon as its path has been asked for; the trailing slash lets callers
    // append a file name directly.
    struct stat info {};
    ASSERT_EQ(::stat(album.c_str(), &info), 0);
    // The mask removes the file type bits that stat reports along with the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    auto card = Bitmap::fromRGBA(2, 2, std::vector<uint8_t>(16, 255), 2);
    ASSERT_TRUE(card->writeToFile(album + "card.png"));
    ASSERT_EQ(::stat((album + "card.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Bitmap::fromFile(album + "card.png")->rgba(), card->rgba());
}

}  // namespace stage::account::test

namespace stage::account::test {

using ImageControlsTest = AccountKitTest;

TEST_F(ImageControlsTest, ButtonShowsTheImageOfItsStateAndImageViewsNameTheirs) {
    auto button = Button::create();
    button->setImage(Bitmap::named("yjresetsend1.png"), ControlState::Normal);
    button->setImage(Bitmap::named("yjresetsend2.png"), ControlState::Selected);
    // Takes the size of the image in the current state, so it has to follow setImage.
    button->sizeToFit();
    EXPECT_EQ(button->bounds().size, Size(90, 35));
    EXPECT_EQ(button->imageName(), "yjresetsend1.png");
    button->setSelected(true);
    EXPECT_EQ(button->imageName(), "yjresetsend2.png");
    auto icon = ImageView::create(Bitmap::named("yjtype1.png"));
    EXPECT_EQ(icon->frame(), Rect(0, 0, 20, 20));
    EXPECT_EQ(icon->imageName(), "yjtype1.png");
    EXPECT_FALSE(icon->isUserInteractionEnabled());
    // A name without an image empties the view instead of leaving the old picture in place.
    icon->setImage(Bitmap::named("yjnothing.png"));
    EXPECT_EQ(icon->imageName(), "");
}

TEST_F(ImageControlsTest, DisplayNameComesFromTheGamesInfoFile) {
    stage::test::TempDir game;
    ASSERT_TRUE(stage::test::writeFile(game.file("Info.plist"),
                                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<plist version=\"1.0\"><dict><key>CFBundleDisplayName</key>"
                                       "<string>星辰</string></dict></plist>\n"));
    FileUtils::getInstance()->addSearchPath(game.path() + "/", true);
    // File lookups are cached, so an earlier result for Info.plist would hide the new folder.
    FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_EQ(Environment::shared().displayName(), "星辰");
    // A name set by hand wins over the one in the file.
    Environment::shared().setDisplayName("Other");
    EXPECT_EQ(Environment::shared().displayName(), "Other");
}

}  // namespace stage::account::test

// The works panel over the real templates: the three tabs with their own lists and scroll
// positions, the empty-tab notices, the heart on the favourites tab only, the tap rules by state
// and tab, removals showing at once, and the options button.
#include "ui_windows/WindowsKit.h"

#include "gallery/GalleryScene.h"
#include "gallery/WorksPanelCtrl.h"
#include "ui/popup/UIOptions.h"

using namespace QuorvelTest;
using namespace Quorvel;
using Gallery::WorksLevelSingleCell;
using Gallery::WorksPanelCtrl;
using Gallery::WorksType;

namespace {

// Open() stores the panel it made in `panel`, and Grid(), Shown() and CellOf() read it from there.
// After a test destroys the panel's node the pointer is stale, so Open() must run again before
// those helpers are used.
class WorksTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        Gallery::RegisterGalleryComponents();
        // Starts each test in the layout of two pictures a row. Tests that want three set the flag
        // themselves before they open the panel.
        Module::GameModule::Instance()->isThree = false;
    }
    // A picture of the catalogue with a thumbnail in the cache, maybe started or finished.
    void Picture(const std::string& level, int percent = 0) {
        std::filesystem::create_directories(Data() + "/cache/t");
        // A failing ASSERT in a helper returns from the helper only. The test itself goes on,
        // without the thumbnail and without the work below.
        ASSERT_TRUE(Engine::FileSystem::WriteTextAtomic(Data() + "/cache/t/" + level + ".jpg", PicturePng(128)));
        // With percent 0 no work is made, so the picture is in neither the in-progress nor the
        // finished list and can show only as a favourite.
        if (percent > 0) MakeWork(level, percent);
    }
    // The order of calls matters to the tests: the favourite added last comes first on its tab.
    void Favourite(const std::string& level) { P()->AddOrRemoveFavList(level); }
    WorksPanelCtrl* Open(WorksType tab = WorksType::InProgress) {
        // Set before the panel is made, because the panel takes its opening tab from here.
        Module::GameModule::Instance()->curWorkType = tab;
        Engine::Node* n = F()->PopWorksPanel(canvas);
        if (!n) return nullptr;
        // Must be assigned before Settle(), which finds the cells through this pointer.
        panel = n->GetComponent<WorksPanelCtrl>();
        Settle();
        return panel;
    }
    // Frames until every shown cell has its thumbnail (decoded on a worker).
    void Settle() {
        for (int i = 0; i < 60; ++i) {
            app->Step(0.02f);
            // The first look at the cells comes after the fifth frame. Earlier there may be no
            // cells yet, and an empty list would count as finished because `done` starts out true.
            // For the same reason an empty tab returns after five frames.
            if (i < 4) continue;
            bool done = true;
            for (auto* c : Shown()) done = done && c->HasThumbnail();
            if (done) return;
            // Real time for the decoding worker. After 60 frames the loop gives up without a
            // failure, so a test that depends on thumbnails has to check HasThumbnail() itself.
            SDL_Delay(3);
        }
    }
    // Needs an open panel; Shown() copes with a null one, this does not.
    Engine::RecycledScroller* Grid() { return panel->worksLevelCellControl->vScroller; }
    // The cells that show a picture, in the order of their rows.
    std::vector<WorksLevelSingleCell*> Shown() {
        std::vector<WorksLevelSingleCell*> all, out;
        if (!panel) return out;
        panel->node()->GetComponentsInChildren(all, false);
        // Unused places at the end of a row and the "+" cell have an empty level and are left out,
        // so an in-progress tab without pictures gives an empty list although it has a row.
        for (auto* c : all)
            if (!c->level.empty()) out.push_back(c);
        return out;
    }
    // Null means that no cell shows the level at the moment, which is also what tests use to check
    // that a picture has gone.
    WorksLevelSingleCell* CellOf(const std::string& level) {
        for (auto* c : Shown())
            if (c->level == level) return c;
        return nullptr;
    }
    WorksPanelCtrl* panel = nullptr;
};

}  // namespace

TEST_F(WorksTest, EmptyTabsShowOnlyTheirNotice) {
    struct Case {
        WorksType tab;
        const char* key;
    };
    // The in-progress and finished tabs share one notice text; favourites have their own.
    const Case cases[] = {{WorksType::InProgress, "WORKS_EMPTY"}, {WorksType::Finished, "WORKS_EMPTY"},
                          {WorksType::Collection, "FAVORITES_EMPTY"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto* w = Open(c.tab);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->noDataObj->activeSelf());
        EXPECT_EQ(w->noDataText->text(), L(c.key));
        // No picture rows; the in-progress tab keeps the one row of its "+" cell.
        EXPECT_EQ(Grid()->NumberOfCells(), c.tab == WorksType::InProgress ? 1 : 0);
        EXPECT_TRUE(Shown().empty());
        // The old panel has to be gone before the next round opens another. The frame after
        // Destroy lets the removal take effect.
        Engine::Node::Destroy(w->node());
        app->Step();
    }
}

TEST_F(WorksTest, SevenFavouritesOnATabletGiveThreeRowsOfThreeThreeAndOne) {
    // Set after SetUp, which chose two a row, and before Open(), so that the rows are built for
    // three.
    Module::GameModule::Instance()->isThree = true;
    for (int i = 0; i < 7; ++i) {
        // Gives v02000 to v02006. Seven pictures at three a row need three rows: 3 + 3 + 1.
        Picture("v0200" + std::to_string(i));
        Favourite("v0200" + std::to_string(i));
    }
    auto* w = Open(WorksType::Collection);
    EXPECT_FALSE(w->noDataObj->activeSelf());
    ASSERT_EQ(Grid()->NumberOfCells(), 3);
    std::vector<int> perRow;
    for (int r = 0; r < 3; ++r) {
        EXPECT_FLOAT_EQ(panel->worksLevelCellControl->GetCellViewSize(*Grid(), r), 320.f);
        auto* row = dynamic_cast<Gallery::WorksLevelRowView*>(Grid()->GetCellViewAtDataIndex(r));
        // Fails when the row has no view at present as well as when the view is of another type,
        // so the three rows must be on screen together.
        ASSERT_NE(row, nullptr) << r;
        EXPECT_EQ(row->node()->name(), "Collection-" + std::to_string(r));
        int visible = 0;
        // Adds 1 for a cell whose content is on and which has a level. In the last row the places
        // after the seventh picture add 0.
        for (auto* cell : row->Cells()) visible += cell->content->activeSelf() && !cell->level.empty();
        perRow.push_back(visible);
    }
    EXPECT_EQ(perRow, (std::vector<int>{3, 3, 1}));
    // Newest favourite first.
    EXPECT_EQ(Shown().front()->level, "v02006");
}

TEST_F(WorksTest, TheHeartShowsOnTheFavouritesTabOnly) {
    // 40 percent puts this picture on the in-progress tab and 100 percent puts the next on the
    // finished tab. Being favourites too, both appear together on the third.
    Picture("v02010", 40);
    Picture("v02011", 100);
    Favourite("v02010");
    Favourite("v02011");
    struct Case {
        WorksType tab;
        bool heart;
    };
    for (const Case& c : {Case{WorksType::InProgress, false}, Case{WorksType::Finished, false},
                          Case{WorksType::Collection, true}}) {
        SCOPED_TRACE(static_cast<int>(c.tab));
        auto* w = Open(c.tab);
        auto shown = Shown();
        // Without this the loop below would pass on an empty tab with nothing checked.
        ASSERT_FALSE(shown.empty());
        for (auto* cell : shown) {
            ASSERT_TRUE(cell->HasThumbnail()) << cell->level;
            EXPECT_EQ(cell->favBtn->node()->activeSelf(), c.heart) << cell->level;
            if (c.heart) {
                EXPECT_EQ(cell->favImage->textureName, "heart_fill");
            }
            // The finish mark and the progress bar follow the picture's own state, not the tab: on
            // favourites one cell has the mark and the other the bar.
            EXPECT_EQ(cell->finishImage->activeSelf(), cell->level == "v02011");
            EXPECT_EQ(cell->progressBack->activeSelf(), cell->level == "v02010");
        }
        // The finished tab has no cell for this picture, so the check is skipped there. 40 percent
        // must fill 0.4 of the bar.
        if (auto* started = CellOf("v02010")) {
            EXPECT_FLOAT_EQ(started->progressFill(), 0.4f);
        }
        Engine::Node::Destroy(w->node());
        app->Step();
    }
}

TEST_F(WorksTest, TapsOpenTheNoticeOfTheStateOrThePicture) {
    Picture("v02020", 30);   // in progress, also a favourite
    Picture("v02021", 100);  // finished
    Picture("v02022");       // a favourite never started
    Favourite("v02020");
    Favourite("v02022");
    struct Case {
        WorksType tab;
        const char* level;
        const char* expect;  // "progress", "finish", "enter"
    };
    // v02020 is tapped on two tabs to show that the notice depends on the state of the picture,
    // while v02022, never started, opens straight away.
    const Case cases[] = {
        {WorksType::InProgress, "v02020", "progress"},
        {WorksType::Finished, "v02021", "finish"},
        {WorksType::Collection, "v02020", "progress"},
        {WorksType::Collection, "v02022", "enter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " " + c.expect);
        // Messages of the round before would otherwise be counted in the "EnterLevel" checks
        // below.
        posted.clear();
        auto* w = Open(c.tab);
        auto* cell = CellOf(c.level);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(app->Tap(cell->button->node()->Path()));
        auto* notice = canvas->GetComponentInChildren<UI::UINotifyWithTexture>();
        const std::string e = c.expect;
        if (e == "enter") {
            EXPECT_EQ(notice, nullptr);
            auto enter = PostedNamed("EnterLevel");
            ASSERT_EQ(enter.size(), 1u);
            EXPECT_EQ(enter[0].text, std::vector<std::string>{c.level});
            EXPECT_EQ(enter[0].ints, std::vector<std::int32_t>{1});
        } else {
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(notice->level, c.level);
            EXPECT_EQ(notice->notifyType, e == "progress" ? UI::NotifyType::Progress : UI::NotifyType::Finish);
            EXPECT_TRUE(PostedNamed("EnterLevel").empty());
            // The notice hangs under the canvas, not under the panel destroyed below. Left open,
            // it would be found by the next round's search and taken for the new one.
            notice->HideForce();
        }
        Engine::Node::Destroy(w->node());
        app->Step();
    }
}

TEST_F(WorksTest, UnfavouritingTheLastFavouriteShowsTheNoticeAndSaysSo) {
    Picture("v02030");
    Picture("v02031", 50);
    Favourite("v02030");
    auto* w = Open(WorksType::InProgress);
    // Outside the favourites tab the heart is hidden and nothing is announced.
    w->SwitchCollection();
    Settle();
    auto* cell = CellOf("v02030");
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(app->Tap(cell->favBtn->node()->Path()));
    // The tab has no cells left, so this runs five frames, enough for the list and the notice to
    // catch up.
    Settle();
    EXPECT_FALSE(P()->IsLevelFav("v02030"));
    EXPECT_TRUE(w->noDataObj->activeSelf());
    EXPECT_EQ(w->noDataText->text(), L("FAVORITES_EMPTY"));
    // Zero rows, not one: the row with the "+" cell belongs to the in-progress tab.
    EXPECT_EQ(Grid()->NumberOfCells(), 0);
    auto floats = PostedNamed("FloatMessage");
    ASSERT_EQ(floats.size(), 1u);
    EXPECT_EQ(floats[0].text, std::vector<std::string>{L("FAVORITES_REMOVE")});
    EXPECT_EQ(floats[0].floats, std::vector<float>{1.0f});
    // "RefreshCollection" on another tab changes nothing there.
    posted.clear();
    // The messages were cleared just above, so the announcement of the removal does not count
    // against this tab.
    w->SwitchInProgress();
    Module::MessageModule::Instance()->PostMessage("RefreshCollection");
    EXPECT_TRUE(PostedNamed("FloatMessage").size() == 0u);
}

TEST_F(WorksTest, EachTabKeepsItsScrollPositionAndTheSelectedTabDoesNothing) {
    // The extra "0" keeps the ids equally long: 3 gives v02103 and 12 gives v02112. Progress runs
    // from 20 to 33 percent, so none of them is finished.
    for (int i = 0; i < 14; ++i) Picture("v021" + std::string(i < 10 ? "0" : "") + std::to_string(i), 20 + i);
    for (int i = 0; i < 14; ++i) Favourite("v021" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    auto* w = Open(WorksType::InProgress);
    // Fifteen cells at two a row make seven full rows and one with a single cell.
    ASSERT_EQ(Grid()->NumberOfCells(), 8) << "the + cell and 14 pictures";
    // There must be something to scroll; the position is also divided by this size further down.
    ASSERT_GT(Grid()->ScrollSize(), 0.f);
    Grid()->SetScrollPosition(Grid()->ScrollSize() * 0.5f);
    app->Step();
    auto* game = Module::GameModule::Instance();
    // The positions are kept in GameModule as fractions of the scroll size, one per tab: index 0
    // is in progress and index 2 is favourites. The frame before this check lets the panel write
    // the new value.
    EXPECT_NEAR(game->curWorkOffset[0], 0.5f, 0.01f);
    // The count of views made so far. If tapping the selected tab rebuilt the list, it could grow.
    const int created = Grid()->createdViews();
    w->SwitchInProgress();  // the tab that is already selected
    EXPECT_EQ(Grid()->createdViews(), created);
    ASSERT_TRUE(app->Tap(w->collectionBtn->node()->Path()));
    Settle();
    EXPECT_EQ(game->curWorkType, WorksType::Collection);
    EXPECT_NEAR(Grid()->NormalizedScrollPosition(), 0.f, 0.01f) << "favourites at their own place";
    // A different fraction from the 0.5 of the first tab, so that mixing up the two stored
    // positions would show.
    Grid()->SetScrollPosition(Grid()->ScrollSize() * 0.25f);
    app->Step();
    ASSERT_TRUE(app->Tap(w->inProgressBtn->node()->Path()));
    Settle();
    // The list was left for another tab and filled again, so the half-way position can only have
    // come from the stored fraction.
    EXPECT_NEAR(Grid()->ScrollPosition() / Grid()->ScrollSize(), 0.5f, 0.01f);
    EXPECT_NEAR(game->curWorkOffset[2], 0.25f, 0.01f);
    // The tab bar's works button scrolls the current tab back to the top.
    Module::MessageModule::Instance()->PostMessage("ResetScroll");
    // The way back to the top may take several frames; 0.35 s gives it time to arrive.
    app->StepSeconds(0.35f, 0.05f);
    EXPECT_NEAR(Grid()->ScrollPosition(), Grid()->GetScrollPositionForDataIndex(0), 0.5f) << "row 0 at the top";
}

TEST_F(WorksTest, DeletingFromTheNoticeEmptiesTheTabAtOnce) {
    Picture("v02040", 60);
    auto* w = Open(WorksType::InProgress);
    // Must be fatal: the next line dereferences the result of the same search.
    ASSERT_NE(CellOf("v02040"), nullptr);
    ASSERT_TRUE(app->Tap(CellOf("v02040")->button->node()->Path()));
    auto* notice = canvas->GetComponentInChildren<UI::UINotifyWithTexture>();
    ASSERT_NE(notice, nullptr);
    // Calls the delete action directly, so this covers what follows a deletion and not the buttons
    // of the notice.
    notice->DoDelete();
    Settle();
    EXPECT_EQ(CellOf("v02040"), nullptr);
    EXPECT_EQ(Grid()->NumberOfCells(), 1) << "only the + cell";
    EXPECT_TRUE(w->noDataObj->activeSelf());
    // The work's folder must be gone from the disk as well, not just the cell from the list.
    EXPECT_FALSE(std::filesystem::exists(WorkDir("v02040")));
}

TEST_F(WorksTest, TheOptionsButtonOpensTheOptionsOnTheUiCanvasAndTheCloseMessageEndsThePanel) {
    auto* w = Open();
    // Keeps a handle on the panel's root, so that its end can be checked after the close message;
    // `w` itself must not be used by then.
    Engine::Ref<Engine::Node> root(w->node());
    ASSERT_TRUE(app->Tap(w->optionBtn->node()->Path()));
    auto* options = canvas->GetComponentInChildren<UI::UIOptionWindow>();
    ASSERT_NE(options, nullptr);
    // As a child of the canvas and not of the works panel, the options window does not depend on
    // the panel's node staying alive.
    EXPECT_EQ(options->node()->parent(), canvas);
    Module::MessageModule::Instance()->PostMessage("CloseWorksPanel");
    app->Step();
    EXPECT_TRUE(Gone(root));
    // The panel has to take its handler back when it closes, or a later message would reach a
    // destroyed panel.
    EXPECT_EQ(Module::MessageModule::Instance()->HandlerCount("RefreshCollection"), 1u) << "only the fixture's";
}

TEST_F(WorksTest, ScreensAtPhoneAndTabletSizes) {
    for (const ScreenSize& s : kScreenSizes) {
        Resize(s.w, s.h);
        Gallery::RegisterGalleryComponents();
        // Screens at least 1400 wide are treated as tablets with three pictures a row.
        Module::GameModule::Instance()->isThree = s.w >= 1400;
        // The rounds share one player. Without this the "empty" picture of the second size would
        // show the works made for the first. Favourites are held in an archive and a hash, and
        // both have to be cleared to stay in step.
        P()->inProgressList.clear();
        P()->finishedList.clear();
        P()->favLevelArchive.reset();
        P()->favLevelHash.clear();
        const std::string tag = s.name;
        auto* w = Open(WorksType::InProgress);
        Snap(tag + "_works_empty");
        Engine::Node::Destroy(w->node());
        app->Step();
        // Progress is 15, 35, 55, 75 and 95 percent: spread over the bar, and none of it reaches
        // 100, which would move a picture to the finished tab.
        for (int i = 0; i < 5; ++i) Picture("v0220" + std::to_string(i), 15 + 20 * i);
        Picture("v02210", 100);
        Picture("v02211", 100);
        // One picture in progress and one finished, so the favourites picture shows both kinds of
        // cell.
        Favourite("v02201");
        Favourite("v02210");
        w = Open(WorksType::InProgress);
        Snap(tag + "_works_in_progress");
        w->SwitchFinished();
        Settle();
        Snap(tag + "_works_finished");
        w->SwitchCollection();
        Settle();
        Snap(tag + "_works_favourites");
        Engine::Node::Destroy(w->node());
        app->Step();
    }
}

TEST_F(WorksTest, TheInProgressTabStartsWithTheNewPictureCell) {
    Picture("v02050", 40);
    Picture("v02051", 100);
    auto* w = Open(WorksType::InProgress);
    auto* row = dynamic_cast<Gallery::WorksLevelRowView*>(Grid()->GetCellViewAtDataIndex(0));
    ASSERT_NE(row, nullptr);
    auto cells = row->Cells();
    // The checks below read the first two cells directly, so a shorter row must end the test here.
    ASSERT_GE(cells.size(), 2u);
    EXPECT_TRUE(cells[0]->isAddCell);
    EXPECT_TRUE(cells[0]->addImage->activeSelf());
    EXPECT_FALSE(cells[0]->loadingImage->activeSelf());
    EXPECT_EQ(cells[1]->level, "v02050");
    EXPECT_FALSE(cells[1]->addImage->activeSelf());
    Snap("works-in-progress-with-add-cell");

    // Without a desktop portal (no session bus here) the player is told to drop a file instead.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The value is copied because the pointer from getenv may no longer be valid once the
    // environment is changed. Afterwards `bus` is used only to tell whether the variable was set.
    const std::string saved = bus ? bus : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = runtime ? runtime : "";
    // Clearing the bus address is not enough: D-Bus clients can fall back to a socket in the
    // runtime folder, so that is pointed at a folder this test never makes.
    setenv("XDG_RUNTIME_DIR", (Data() + "/no-runtime").c_str(), 1);
    ASSERT_TRUE(app->Tap(cells[0]->button->node()->Path()));
    // The answer may come some frames after the tap. Up to 200 frames are run, with a short real
    // pause in each, and the loop ends as soon as the warning is posted.
    for (int i = 0; i < 200 && PostedNamed("WarningDialog").empty(); ++i) {
        app->Step(0.02f);
        SDL_Delay(2);
    }
    // The environment belongs to the whole process, so it is put back before the warning is
    // checked: a failing ASSERT would leave the test at once. The bus address needs no else
    // branch, since it was only ever removed, while the runtime folder was set and may have to be
    // unset.
    if (bus) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    if (runtime) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    const auto warnings = PostedNamed("WarningDialog");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, std::vector<std::string>{L("IMPORT_DROP_HINT")});
    EXPECT_TRUE(PostedNamed("EnterLevel").empty());

    // The other tabs have no such cell.
    w->SwitchFinished();
    Settle();
    for (auto* c : Shown()) EXPECT_FALSE(c->isAddCell);
    // The one finished picture makes one row, and as there is no "+" cell it takes the first place
    // itself.
    ASSERT_EQ(Grid()->NumberOfCells(), 1);
    auto* finishedRow = dynamic_cast<Gallery::WorksLevelRowView*>(Grid()->GetCellViewAtDataIndex(0));
    ASSERT_NE(finishedRow, nullptr);
    EXPECT_FALSE(finishedRow->Cells()[0]->isAddCell);
    EXPECT_EQ(finishedRow->Cells()[0]->level, "v02051");
}

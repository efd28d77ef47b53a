// The gallery scene over the real templates and string tables: the tab bar and its panels, the
// steps of entering the gallery, the library's chapters and tabs, the picture cells with their
// thumbnails and marks, and the category picture list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "content/ImageLoadModule.h"
#include "content/PhotoImport.h"
#include "content/PlayerModule.h"
#include "engine/App.h"
#include "engine/ScreenShape.h"
#include "engine/Texture.h"
#include "engine/services/Services.h"
#include "frame/RuntimeDef.h"
#include "gallery/CateLevelListPanelCtrl.h"
#include "gallery/GalleryFlowCtrl.h"
#include "gallery/GalleryPanels.h"
#include "gallery/GalleryScene.h"
#include "gallery/HomePanelCtrl.h"
#include "gallery/LevelCells.h"
#include "gallery/LevelListControl.h"
#include "gallery/LibraryPanelCtrl.h"
#include "paint_ui/UiFixture.h"
#include "ui/popup/UINotices.h"
#include "frame/GameModule.h"

namespace fs = std::filesystem;
using namespace Quorvel;
using Module::GameModule;
using Module::ImageLoadModule;
using Module::LevelData;
using Module::PlayerModule;

namespace {

// Sets the real gallery scene between two stubs, launch and paint, that just count how often they
// are entered; a test can then see a relaunch or an opened picture without either screen. Tests
// first write a catalogue, then set thumbnails and player state, and open the gallery last, so
// that the panels find all of it in place.
class GalleryTest : public QuorvelTest::UiTest {
protected:
    void SetUp() override {
        // Catalogue refreshes fail at once instead of waiting on a name lookup.
        setenv("QUORVEL_CONFIG_URL", "http://127.0.0.1:9/i", 1);
        setenv("QUORVEL_LEVEL_URL", "http://127.0.0.1:9/pdf/", 1);
        // Follows the two variables, so that anything the base set-up starts already sees the
        // refusing addresses.
        UiTest::SetUp();
        Gallery::RegisterGalleryComponents();
        app->RegisterScene(0, "Launch", [this] { ++launches; });
        app->RegisterScene(1, "Gallery", [] { Gallery::BuildGalleryScene(); });
        app->RegisterScene(2, "Paint", [this] { ++paints; });
        game()->Init();
        // Fixes the two-a-row layout that the row counts below assume: 5 pictures make 3 rows and
        // 40 make 20.
        game()->isThree = false;
    }
    void TearDown() override {
        // The absence test installs a clock that refers to one of its own locals, so it must be
        // gone before another test can call it.
        GalleryFlowCtrl::SetClockForTesting({});
        ImageLoadModule::ResetForTesting();
        UiTest::TearDown();
    }
    static GameModule* game() { return GameModule::Instance(); }
    static PlayerModule* player() { return PlayerModule::Instance(); }
    fs::path Data() const { return dir.Path() / "data"; }

    // A shipped configuration of categories with `counts[i]` pictures each ("c<i>_<j>", unlocked
    // from the start), read by the player data as at launch.
    void Catalogue(const std::vector<int>& counts) {
        // The bundle is a zip of JSON documents: four fixed ones without pictures, "cc" naming the
        // categories, and one entry per category stored under its name. Catalogue({5, 3}) yields
        // CAT0 with c0_0 to c0_4 and CAT1 with c1_0 to c1_2.
        std::map<std::string, std::string> bundle{
            {"tc", R"({"data":[]})"}, {"pc", R"({"data":[]})"}, {"gc", R"({"pif":0})"},
            {"latest", R"({"cid":"latest","data":[]})"}};
        nlohmann::json cc{{"data", nlohmann::json::array()}};
        for (std::size_t i = 0; i < counts.size(); ++i) {
            std::string cate = "CAT" + std::to_string(i);
            cc["data"].push_back({{"n", cate}});
            nlohmann::json lc{{"cid", cate}, {"data", nlohmann::json::array()}};
            for (int j = 0; j < counts[i]; ++j)
                lc["data"].push_back({{"n", "c" + std::to_string(i) + "_" + std::to_string(j)}, {"b", 0}, {"u", 0}});
            bundle[cate] = lc.dump();
        }
        bundle["cc"] = cc.dump();
        QuorvelTest::WriteZip((dir.Path() / "assets/a.bundle").string(), bundle);
        // Init reads the bundle just written, so the file has to be complete by now; the count
        // below shows that the categories came through.
        player()->Init();
            ASSERT_EQ(player()->CategoryCount(), static_cast<int>(counts.size()));
    }
    // A thumbnail in the cache for `level`.
    void CacheThumbnail(const std::string& level) {
        auto t = Engine::Texture::Create(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) t->SetPixel(x, y, 0xFF80A0C0u);
        auto png = t->EncodeToPNG();
        fs::create_directories(Data() / "cache/t");
        // The bytes are PNG although the name ends in .jpg: the name is what the cache looks for,
        // while the decoder goes by content.
        std::ofstream(Data() / "cache/t" / (level + ".jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    // The scene index picks the entry steps: 0 is an entry from launch, 2 a return from painting,
    // and 3 matches neither. The frames afterwards let the scene load and its panels build before
    // a test looks at them.
    void OpenGallery(int fromScene) {
        game()->curSceneIndex = fromScene;
        app->LoadScene(1);
        app->StepFrames(3);
    }
    GalleryFlowCtrl* Flow() { return Engine::Scene::FindObjectOfType<GalleryFlowCtrl>(); }
    Engine::Node* PopCanvas() { return Engine::Scene::FindRoot("PopCanvas"); }
    bool PopupOpen(const std::string& name) {
        Engine::Node* pop = PopCanvas();
        // A missing canvas counts as no popup, so the check also works before anything has been
        // shown.
        return pop && pop->Find(name) != nullptr;
    }
    // Walks all the roots, since popups hang under a root of their own beside the gallery's.
    template <class T>
    std::vector<T*> All() {
        std::vector<T*> out;
        for (const auto& root : Engine::Scene::Roots()) root->GetComponentsInChildren(out, false);
        return out;
    }
    // Show can give a cell another level at any time, so a cell is found by the level it holds
    // now; the answer is null when no cell holds it.
    Gallery::LevelSingleCell* CellShowing(const std::string& level) {
        for (auto* c : All<Gallery::LevelSingleCell>())
            if (c->levelData && c->levelData->n == level) return c;
        return nullptr;
    }

    int launches = 0;
    int paints = 0;
};

// Rows are the pictures divided by two or three columns and rounded up: 7 pictures at three a row
// need 3 rows of 320, and 5 at two a row need 3 rows of 480. With no pictures, the placeholder
// flag decides between a single row of 500 and no row at all.
TEST(RowLayoutTest, RowsAndHeights) {
    struct Case {
        int pictures;
        bool three;
        bool placeholder;
        int rows;
        float height;
    };
    const Case cases[] = {
        {0, false, true, 1, 500}, {0, true, true, 1, 500}, {0, false, false, 0, 480}, {1, false, true, 1, 480},
        {5, false, true, 3, 480}, {6, false, true, 3, 480}, {7, true, true, 3, 320},   {9, true, true, 3, 320},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Gallery::RowLayout::RowCount(c.pictures, c.three, c.placeholder), c.rows) << c.pictures;
        EXPECT_EQ(Gallery::RowLayout::RowSize(c.pictures, c.three, c.placeholder), c.height) << c.pictures;
    }
}

// The cases fit an added 40 with a floor of 150: 90 would give 130 and is raised, 110 lands
// exactly on the floor, and 200 gives 240.
TEST(NavCellTest, TabWidthHasAFloor) {
    EXPECT_EQ(Gallery::NavCellControl::TabWidth(90), 150);
    EXPECT_EQ(Gallery::NavCellControl::TabWidth(110), 150);
    EXPECT_EQ(Gallery::NavCellControl::TabWidth(200), 240);
}

TEST(GalleryRulesTest, AbsenceAndCloseMessages) {
    // The limit is four hours, 14400 seconds, and an absence must exceed it.
    EXPECT_FALSE(GalleryFlowCtrl::AbsenceRelaunches(14400));
    EXPECT_TRUE(GalleryFlowCtrl::AbsenceRelaunches(14401));
    using Module::GalleryType;
    // Opening a panel closes the other two, and the pair lists them in the order home, library,
    // works with the opened one left out.
    EXPECT_STREQ(GalleryFlowCtrl::CloseMessagesFor(GalleryType::Home).first, "CloseLibraryPanel");
    EXPECT_STREQ(GalleryFlowCtrl::CloseMessagesFor(GalleryType::Library).second, "CloseWorksPanel");
    EXPECT_STREQ(GalleryFlowCtrl::CloseMessagesFor(GalleryType::Works).first, "CloseHomePanel");
    EXPECT_STREQ(GalleryFlowCtrl::CloseMessagesFor(GalleryType::Works).second, "CloseLibraryPanel");
}

TEST_F(GalleryTest, FirstEntryShowsPrivacyAndCountsTheOpen) {
    Catalogue({4});
    // Read after the catalogue helper has run Init, and compared as a difference, so the starting
    // value doesn't matter.
    const int opens = player()->OpenCount();
    OpenGallery(0);
    EXPECT_TRUE(PopupOpen("GDPRWarning"));
    EXPECT_EQ(player()->OpenCount(), opens + 1);
    EXPECT_EQ(game()->curSceneIndex, 1);
    EXPECT_EQ(game()->curGalleryType, Module::GalleryType::Home);
    // The privacy notice, once acknowledged, does not come back.
    app->Tap(std::string("PopCanvas/GDPRWarning/Card/OkBtn"));
    app->StepFrames(2);
    // Going through the launch scene tears the gallery down, so the next entry builds it anew and
    // runs its entry steps again.
    app->LoadScene(0);
    app->StepFrames(1);
    OpenGallery(0);
    EXPECT_FALSE(PopupOpen("GDPRWarning"));
}

TEST_F(GalleryTest, SecondOpenOffersRatingOnlyWhileNeverRated) {
    Catalogue({4});
    // The count is set directly instead of opening the gallery repeatedly; it is set again further
    // down because an entry from launch raises it.
    player()->SetOpenCount(2);
    OpenGallery(0);
    EXPECT_TRUE(PopupOpen("RateDialog"));
    app->LoadScene(0);
    app->StepFrames(1);
    player()->SetOpenCount(2);
    // A stored 0 keeps the dialog away too, so 0 can't be used to mean "never rated".
    Engine::Services::Get().Prefs().SetInt(Utility::RuntimeDef::RateKey, 0);
    OpenGallery(0);
    EXPECT_FALSE(PopupOpen("RateDialog"));
}

TEST_F(GalleryTest, ReturnAfterAFailedLoadShowsTheNoticeAndCountsNoQuit) {
    Catalogue({4});
    const int quits = player()->statArchive->quitCount;
    // A negative load error stands for a picture that failed to open. The entry turns it into a
    // notice, and that return must not count as a quit.
    game()->loadError = -1;
    game()->curGalleryType = Module::GalleryType::Library;
    OpenGallery(2);
    // Cleared on entry, so the next return is treated as a plain one.
    EXPECT_EQ(game()->loadError, 0);
    EXPECT_TRUE(PopupOpen("FloatWarning"));
    EXPECT_EQ(player()->statArchive->quitCount, quits);
    // The panel chosen before the load is the one that opens, not the home panel.
    EXPECT_NE(Engine::Scene::FindObjectOfType<Gallery::LibraryPanelCtrl>(), nullptr);
    // A plain return counts a quit; with two finished pictures and no rating yet, the rating dialog.
    player()->FinishLevel("c0_0");
    player()->FinishLevel("c0_1");
    app->LoadScene(0);
    app->StepFrames(1);
    OpenGallery(2);
    EXPECT_EQ(player()->statArchive->quitCount, quits + 1);
    EXPECT_TRUE(PopupOpen("RateDialog"));
}

TEST_F(GalleryTest, TabsSwitchPanelsAndTheShownTabScrollsToTop) {
    Catalogue({4, 4});
    OpenGallery(3);  // neither step list: home
    EXPECT_NE(Engine::Scene::FindObjectOfType<Gallery::HomePanelCtrl>(), nullptr);
    app->Tap(std::string("GalleryScene/GalleryCanvas/TabBar/LibraryTab"));
    app->StepFrames(2);
    auto* library = Engine::Scene::FindObjectOfType<Gallery::LibraryPanelCtrl>();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(Engine::Scene::FindObjectOfType<Gallery::HomePanelCtrl>(), nullptr);
    EXPECT_EQ(game()->curGalleryType, Module::GalleryType::Library);
    // Forgets the messages of the first tap, so the counts below belong to the second tap on the
    // tab already shown.
    posted.clear();
    app->Tap(std::string("GalleryScene/GalleryCanvas/TabBar/LibraryTab"));
    app->StepFrames(2);
    EXPECT_EQ(Engine::Scene::FindObjectOfType<Gallery::LibraryPanelCtrl>(), library);  // not rebuilt
    EXPECT_EQ(PostedNamed("ResetScroll").size(), 1u);
    EXPECT_TRUE(PostedNamed("CloseLibraryPanel").empty());
    // An empty level id opens nothing; a real one opens the paint scene.
    Module::MessageModule::Instance()->PostMessage("EnterLevel", nullptr, Module::TwoEventArgs(std::string(), 1));
    // The two frames give a wrongly requested scene load time to happen; checking at once would
    // prove nothing.
    app->StepFrames(2);
    EXPECT_EQ(paints, 0);
    Module::MessageModule::Instance()->PostMessage("EnterLevel", nullptr, Module::TwoEventArgs(std::string("c0_1"), 1));
    app->StepFrames(2);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(game()->curLevel, "c0_1");
}

TEST_F(GalleryTest, LongAbsenceRelaunchesButNotOneTheGameCaused) {
    Catalogue({4});
    OpenGallery(3);
    auto t0 = GalleryFlowCtrl::Clock::now();
    auto now = t0;
    GalleryFlowCtrl::SetClockForTesting([&now] { return now; });
    // Plays one absence: pause at t0, move the clock, resume, then run two frames so that a
    // requested relaunch can load its scene. Each call starts from t0 again, so absences don't add
    // up.
    auto away = [&](double seconds) {
        now = t0;
        app->SetPaused(true);
        now = t0 + std::chrono::duration_cast<GalleryFlowCtrl::Clock::duration>(std::chrono::duration<double>(seconds));
        app->SetPaused(false);
        app->StepFrames(2);
    };
    away(14400);
    EXPECT_EQ(launches, 0);
    // Rating in the store: the first return only re-arms the flag.
    player()->triggerPause = false;
    // 20000 seconds is well over the limit, so the lowered flag alone holds the relaunch back.
    away(20000);
    EXPECT_EQ(launches, 0);
    EXPECT_TRUE(player()->triggerPause);
    // With the flag up again the ordinary rule applies, and one second over the limit is enough.
    away(14401);
    EXPECT_EQ(launches, 1);
}

TEST_F(GalleryTest, LibraryRowsCellsAndMarks) {
    Catalogue({5, 3});
    for (int j = 0; j < 5; ++j) CacheThumbnail("c0_" + std::to_string(j));
    // Progress and completion are recorded before the gallery opens, so the cells find them when
    // they are first shown.
    player()->UpdateLevelProgress("c0_1", 37);
    player()->FinishLevel("c0_2");
    game()->curGalleryType = Module::GalleryType::Library;
    OpenGallery(2);
    // A cell waits a short settle time before it asks for its thumbnail; a second covers that wait
    // and the loading.
    app->StepSeconds(1.0f);
    auto* page = Engine::Scene::FindObjectOfType<Gallery::LevelListView>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->scroller, nullptr);
    EXPECT_EQ(page->scroller->NumberOfCells(), 3);  // 5 pictures, two a row
    // The third row shows one picture and hides the other cell.
    auto* row = dynamic_cast<Gallery::LevelCellView*>(page->scroller->GetCellViewAtDataIndex(2));
    ASSERT_NE(row, nullptr);
    // Row nodes are named after the category and the row's index, counted from zero, so the third
    // row ends in 2.
    EXPECT_EQ(row->node()->name(), "CAT0-2");
    EXPECT_TRUE(row->leftCell->content->activeInHierarchy());
    // The right cell must itself be switched off, while the left one must be active along with all
    // its parents.
    EXPECT_FALSE(row->rightCell->content->activeSelf());

    auto* normal = CellShowing("c0_0");
    auto* progress = CellShowing("c0_1");
    auto* finished = CellShowing("c0_2");
    ASSERT_TRUE(normal && progress && finished);
    EXPECT_TRUE(normal->HasThumbnail());
    EXPECT_FALSE(normal->finishImage->activeSelf());
    // The marks exclude each other: an untouched picture shows neither, a started one the progress
    // bar, and a finished one only the finish image.
    EXPECT_FALSE(normal->progressBack->activeSelf());
    EXPECT_TRUE(progress->progressBack->activeSelf());
    // Progress is stored in percent and drawn as a fraction, so 37 fills 0.37 of the bar.
    EXPECT_FLOAT_EQ(progress->progressFill(), 0.37f);
    EXPECT_TRUE(finished->finishImage->activeSelf());
    EXPECT_FALSE(finished->progressBack->activeSelf());
    // Pooled thumbnails live on the graphics device only once drawn.
    app->StepFrames(1);
    EXPECT_FALSE(normal->previewImage->texture->isReadable());

    // The heart toggles the favourite; twice leaves everything as it was.
    ASSERT_TRUE(normal->favBtn->node()->activeSelf());
    normal->OnFavBtn();
    EXPECT_TRUE(player()->IsLevelFav("c0_0"));
    // The icon is checked beside the stored favourite because the two must change together.
    EXPECT_EQ(normal->favImage->textureName, "heart_fill");
    normal->OnFavBtn();
    EXPECT_FALSE(player()->IsLevelFav("c0_0"));
    EXPECT_EQ(normal->favImage->textureName, "heart_nofill");

    // A finished picture opens its notice, never the paint screen.
    posted.clear();
    finished->OnLevelCellBtn();
    app->StepFrames(2);
    EXPECT_TRUE(PostedNamed("EnterLevel").empty());
    auto* notice = Engine::Scene::FindObjectOfType<UI::UINotifyWithTexture>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->level, "c0_2");
    EXPECT_EQ(notice->notifyType, UI::NotifyType::Finish);
    progress->OnLevelCellBtn();
    // The started picture does ask for the paint screen, with exactly one message whose first
    // argument is the level's name. The finished one sent none, so the list cleared above holds
    // this message alone.
    ASSERT_EQ(PostedNamed("EnterLevel").size(), 1u);
    EXPECT_EQ(PostedNamed("EnterLevel")[0].text[0], "c0_1");
}

TEST_F(GalleryTest, AFailedThumbnailLeavesTheLoadingImageAndNoMarks) {
    Catalogue({2});
    player()->FinishLevel("c0_0");
    fs::create_directories(Data() / "cache/t");
    // The file is there, so the cache finds it, but its bytes don't decode, and with the refusing
    // addresses no download can take its place.
    std::ofstream(Data() / "cache/t/c0_0.jpg") << "not a picture";
    game()->curGalleryType = Module::GalleryType::Library;
    OpenGallery(2);
    app->StepSeconds(1.0f);
    auto* cell = CellShowing("c0_0");
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->HasThumbnail());
    EXPECT_TRUE(cell->loadingImage->activeSelf());
    // The picture is finished, yet its mark and its heart stay hidden: both wait for a thumbnail
    // to sit on.
    EXPECT_FALSE(cell->finishImage->activeSelf());
    EXPECT_FALSE(cell->favBtn->node()->activeSelf());
}

TEST_F(GalleryTest, ACellShownAThenBAsksForBOnlyAndHandsBackOnlyWhatItGot) {
    Catalogue({2});
    CacheThumbnail("c0_0");
    CacheThumbnail("c0_1");
    game()->curGalleryType = Module::GalleryType::Library;
    OpenGallery(2);
    app->StepSeconds(1.0f);
    auto* a = CellShowing("c0_0");
    auto* b = CellShowing("c0_1");
    ASSERT_TRUE(a && b);
    auto* loader = ImageLoadModule::Instance();
    // A cell that got its thumbnail counts as one use. Cell a keeps its use of c0_0 throughout, so
    // the changes from here on come from b.
    EXPECT_EQ(loader->UseCount("c0_0"), 1);
    // Cell b shows c0_0, then c0_1 within the settle time: it asks only for c0_1.
    b->Show(LevelData{"c0_0", 0, 0}, "CAT0");
    b->Show(LevelData{"c0_1", 0, 0}, "CAT0");
    // Half a second outlasts the settle time, so b asks for the level it ended on. Had the first
    // Show asked as well, c0_0 would now stand at 2.
    app->StepSeconds(0.5f);
    EXPECT_EQ(loader->UseCount("c0_0"), 1);
    EXPECT_EQ(loader->UseCount("c0_1"), 1);
    // A cell hidden before its thumbnail came does not take away another cell's use.
    b->Show(LevelData{"c0_0", 0, 0}, "CAT0");
    // By now b has given back c0_1 but has not yet received c0_0. If hiding released a level by
    // name alone, the count of c0_0 would fall to 0 while a still shows it.
    b->Hide();
    EXPECT_EQ(loader->UseCount("c0_0"), 1);
    EXPECT_EQ(loader->UseCount("c0_1"), 0);
    EXPECT_TRUE(a->HasThumbnail());
}

TEST_F(GalleryTest, ChaptersClampAndRememberTheirPlace) {
    // Twelve chapters make 0 to 11 the valid indexes; the first two are long enough to scroll.
    Catalogue({30, 30, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3});
    game()->curGalleryType = Module::GalleryType::Library;
    OpenGallery(2);
    auto* pager = Engine::Scene::FindObjectOfType<Gallery::LevelListControl>();
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(pager->curIndex, 0);
    pager->SetCurrentChapter(99);
    EXPECT_EQ(pager->curIndex, 0);
    // Moving to 5 first shows that -1 really leads to chapter 0 and is not merely ignored.
    pager->SetCurrentChapter(5);
    pager->SetCurrentChapter(-1);
    EXPECT_EQ(pager->curIndex, 0);

    // A tap on tab 1 jumps the pages at once; the list's place is remembered per chapter.
    auto* nav = Engine::Scene::FindObjectOfType<Gallery::NavCellControl>();
    ASSERT_NE(nav, nullptr);
    nav->OnTab(1);
    app->StepFrames(2);
    EXPECT_EQ(pager->curIndex, 1);
    // The chapter is also kept in the game module, which outlives the scene and brings the gallery
    // back to the same place later.
    EXPECT_EQ(game()->curCategoryIndex, 1);
    auto* list = pager->CurChapterScroller();
    ASSERT_NE(list, nullptr);
    // The place is remembered as a fraction of the scroll range, not as a distance, so half the
    // range is stored as 0.5.
    list->SetScrollPosition(list->ScrollSize() * 0.5f);
    app->StepFrames(2);
    EXPECT_NEAR(game()->curCategoryOffsetY[1], 0.5f, 0.02f);

    // Back from a picture: the same chapter at the same place, its tab selected.
    app->LoadScene(2);
    app->StepFrames(1);
    OpenGallery(2);
    // The earlier pager and bar went with their scene, so both must be looked up again before use.
    pager = Engine::Scene::FindObjectOfType<Gallery::LevelListControl>();
    nav = Engine::Scene::FindObjectOfType<Gallery::NavCellControl>();
    ASSERT_TRUE(pager && nav);
    EXPECT_EQ(pager->curIndex, 1);
    EXPECT_EQ(nav->curIndex, 1);
    ASSERT_NE(pager->CurChapterScroller(), nullptr);
    EXPECT_NEAR(pager->CurChapterScroller()->NormalizedScrollPosition(), 0.5f, 0.02f);

    // A swipe to chapter 3 selects tab 3 and aims the bar at tab 5; at the last chapter, the last tab.
    pager->ChangeChapterPage(3, [nav] { nav->SetDefaultSelected(3, true); });
    // The callback selects the tab as part of the page change; the wait lets page and bar come to
    // rest before their positions are compared.
    app->StepSeconds(0.5f);
    EXPECT_EQ(nav->curIndex, 3);
    EXPECT_EQ(game()->curCategoryIndex, 3);
    EXPECT_NEAR(nav->hScroller->ScrollPosition(), nav->ScrollTargetFor(3), 1.f);
    // The bar aims two tabs ahead but stops at the last: with twelve tabs, tab 9 already aims at
    // 11, so tab 11 can't go any further.
    EXPECT_EQ(nav->ScrollTargetFor(11), nav->ScrollTargetFor(9));
}

TEST_F(GalleryTest, ReloadLevelReachesOnlyItsOwnChapter) {
    Catalogue({30, 30});
    game()->curGalleryType = Module::GalleryType::Library;
    OpenGallery(2);
    auto* pager = Engine::Scene::FindObjectOfType<Gallery::LevelListControl>();
    auto* list = pager->CurChapterScroller();
    ASSERT_NE(list, nullptr);
    // Scrolled away from the top, so that a reload, which returns to the top, can be told from no
    // reload.
    list->SetScrollPosition(list->ScrollSize() * 0.6f);
    app->StepFrames(2);
    Module::MessageModule::Instance()->PostMessage("ReloadLevel", nullptr, Module::OneEventArgs(std::string("CAT1")));
    app->StepFrames(1);
    // The message names the other chapter, so this list must keep its place.
    EXPECT_NEAR(list->NormalizedScrollPosition(), 0.6f, 0.02f);
    Module::MessageModule::Instance()->PostMessage("ReloadLevel", nullptr, Module::OneEventArgs(std::string("CAT0")));
    app->StepFrames(1);
    // A reload of the shown chapter resets the list and its remembered place together; a stale
    // place would bring the old position back on the next entry.
    EXPECT_EQ(list->ScrollPosition(), 0.f);
    EXPECT_EQ(game()->curCategoryOffsetY[0], 0.f);
}

TEST_F(GalleryTest, CategoryListLeftOpenComesBackClosedWithBackIsForgotten) {
    Catalogue({40});
    OpenGallery(3);
    auto* prefab = Module::PrefabModule::Instance();
    prefab->PopCategoryLevelPanel(game()->canvasTrans, "CAT0", "CAT0", true);
    app->StepFrames(3);
    auto* panel = Engine::Scene::FindObjectOfType<Gallery::CateLevelListPanelCtrl>();
    ASSERT_NE(panel, nullptr);
    // The open category is noted in the game module; this record, not the window, is what lets the
    // list come back after a scene change.
    EXPECT_EQ(game()->curCate, "CAT0");
    auto* list = panel->cateLevelControl->vScroller;
    // 40 pictures at two a row.
    EXPECT_EQ(list->NumberOfCells(), 20);
    list->SetScrollPosition(list->ScrollSize() * 0.4f);
    app->StepFrames(2);
    // Leaving for a picture destroys the window but keeps its place.
    app->LoadScene(2);
    app->StepFrames(1);
    // Destruction by a scene load must not clear the record; that is left to the back button
    // below.
    EXPECT_EQ(game()->curCate, "CAT0");
    EXPECT_NEAR(game()->curCateLevelOffsetY, 0.4f, 0.02f);
    // The home panel brings it back at that place; closed with its back button, it is forgotten.
    OpenGallery(3);
    panel = Engine::Scene::FindObjectOfType<Gallery::CateLevelListPanelCtrl>();
    ASSERT_NE(panel, nullptr);
    EXPECT_NEAR(panel->cateLevelControl->vScroller->NormalizedScrollPosition(), 0.4f, 0.02f);
    panel->OnBackBtn();
    // The window takes a moment to close, so it is looked for only after the wait.
    app->StepSeconds(0.6f);
    EXPECT_EQ(Engine::Scene::FindObjectOfType<Gallery::CateLevelListPanelCtrl>(), nullptr);
    EXPECT_TRUE(game()->curCate.empty());
    EXPECT_EQ(game()->curCateLevelOffsetY, 0.f);
}

}  // namespace
namespace {

// A drag scrolls the chapter whether it starts on a card or in the gap between two cards; a
// sideways one turns the page.
TEST_F(GalleryTest, DragsScrollTheChapterAndTurnThePage) {
    Catalogue({30, 30});
    game()->curGalleryType = Module::GalleryType::Library;
    OpenGallery(2);
    auto* pager = Engine::Scene::FindObjectOfType<Gallery::LevelListControl>();
    auto* list = pager->CurChapterScroller();
    ASSERT_NE(list, nullptr);
    for (float x : {540.f, 300.f}) {
        // Read anew for each start, because the list stays where the previous drag left it.
        const float before = list->ScrollPosition();
        // The finger travels 600 up the screen and the list must follow by more than 300, which
        // leaves slack for a drag that isn't matched one to one.
        app->Drag({x, 1500}, {x, 900}, 0.4f);
        app->StepFrames(3);
        EXPECT_GT(list->ScrollPosition(), before + 300) << "drag at x = " << x;
    }
    // The finger moves 750 to the left at a constant height, which turns to the next chapter, from
    // 0 to 1.
    app->Drag({900, 1000}, {150, 1000}, 0.3f);
    app->StepSeconds(0.6f);
    EXPECT_EQ(pager->curIndex, 1);
    // A page turned by a swipe is remembered just like one chosen by its tab.
    EXPECT_EQ(game()->curCategoryIndex, 1);
}

TEST(WindowShapeTest, PhoneTabletOrWideFromTheWindowsSizeInDp) {
    using Engine::ScreenShape;
    struct Case {
        float w, h, pixelsPerDp;
        bool wide, tablet;
    };
    const Case cases[] = {
        {1080, 1920, 420.f / 160, false, false},  // a phone
        {1536, 2048, 264.f / 160, false, true},   // a tablet
        {389, 691, 1, false, false},              // the first window on a 768-pixel screen: a phone
        {540, 960, 1, false, false},              // the first window at 96 dpi: 6.88 inches
        {1080, 1920, 2, false, false},            // the same on a doubled desktop
        {700, 1000, 1, false, true},              // a tall window, 7.6 inches
        {1080, 1350, 1, false, true},             // 4:5 is still upright
        {1920, 1080, 1, true, true}, {1366, 768, 1, true, true}, {800, 600, 1, true, false},
        {2560, 1440, 1, true, true}, {3840, 2160, 2, true, true}, {1000, 1000, 1, true, true},
    };
    for (const Case& c : cases) {
        ScreenShape s = ScreenShape::Of({c.w, c.h}, c.pixelsPerDp);
        EXPECT_EQ(s.Wide(), c.wide) << c.w << "x" << c.h;
        // What the App tells the device class: the window's pixels at 160 dp an inch.
        EXPECT_EQ(GameModule::IsTablet(int(c.w), int(c.h), c.pixelsPerDp * ScreenShape::DpPerInch), c.tablet)
            << c.w << "x" << c.h;
        // A wide canvas keeps 2 units a dp: the same physical size at any scale.
        if (c.wide) {
            EXPECT_FLOAT_EQ(s.WideCanvas().x, c.w / c.pixelsPerDp * 2);
        }
    }
}

TEST(RowLayoutTest, WideGridsTakeTheirColumnsFromTheWidth) {
    struct Case {
        float width;  // design units of the list (2 a dp)
        int columns;
    };
    // The library of 1920, 1366, 800 and 2560 pixels at scale 1 (the rail takes 208), a narrow
    // and a huge one.
    const Case cases[] = {{3632, 7}, {2524, 5}, {1392, 3}, {4912, 9}, {600, 1}, {400, 1}, {20000, 12}};
    for (const Case& c : cases) {
        Gallery::RowGrid g = Gallery::RowLayout::WideGrid(c.width);
        EXPECT_EQ(g.columns, c.columns) << c.width;
        EXPECT_TRUE(g.wide);
        EXPECT_LE(g.side, Gallery::RowLayout::WideCellMax) << c.width;
        if (c.width - 2 * Gallery::RowLayout::WideMargin >= Gallery::RowLayout::WideCellMin) {
            EXPECT_GE(g.side, Gallery::RowLayout::WideCellMin) << c.width;
        }
        EXPECT_FLOAT_EQ(g.rowHeight, g.side + g.gap);
        // Centred: the same margin left of the first cell and right of the last.
        const float left = g.CenterX(0) - g.side / 2, right = c.width - (g.CenterX(g.columns - 1) + g.side / 2);
        EXPECT_NEAR(left, right, 0.01f) << c.width;
        EXPECT_GE(left, 0.f);
    }
}

// The window changes shape while a picture list is scrolled (F11, maximise, a border dragged):
// the gallery lays itself out again and the picture at the top stays in sight, there and back.
TEST_F(GalleryTest, AResizeKeepsThePictureAtTheTopInSight) {
    Catalogue({120});
    OpenGallery(3);
    Module::PrefabModule::Instance()->PopCategoryLevelPanel(game()->canvasTrans, "CAT0", "CAT0", true);
    app->StepFrames(3);
    auto* panel = Engine::Scene::FindObjectOfType<Gallery::CateLevelListPanelCtrl>();
    ASSERT_NE(panel, nullptr);
    auto* list = panel->cateLevelControl->vScroller;
    list->SetScrollPosition(list->GetScrollPositionForDataIndex(20));
    app->StepFrames(3);
    auto inView = [&](Gallery::LevelSingleCell* c) {
        Engine::Vec2 view[4], r[4];
        list->node()->GetWorldCorners(view);
        c->node()->GetWorldCorners(r);
        return r[0].y >= view[0].y - 1 && r[1].y <= view[1].y + 1;
    };
    // The picture of the first wholly shown cell: the highest, then the leftmost.
    auto topPicture = [&]() -> std::string {
        std::string best;
        float bestY = -1e9f, bestX = 1e9f;
        for (auto* c : All<Gallery::LevelSingleCell>()) {
            if (!c->levelData || !c->node()->activeInHierarchy() || !inView(c)) continue;
            Engine::Vec2 r[4];
            c->node()->GetWorldCorners(r);
            if (r[1].y > bestY + 1 || (std::fabs(r[1].y - bestY) <= 1 && r[1].x < bestX)) {
                bestY = r[1].y;
                bestX = r[1].x;
                best = c->levelData->n;
            }
        }
        return best;
    };
    const std::string top = topPicture();
    ASSERT_EQ(top, "c0_40");  // row 20 of two
    for (auto [w, h] : {std::pair{1920, 1080}, {1366, 768}, {2560, 1440}, {800, 600}, {1080, 1920}}) {
        app->Resize(w, h);
        app->StepFrames(4);
        auto* cell = CellShowing(top);
        ASSERT_NE(cell, nullptr) << top << " is not shown at " << w << "x" << h;
        EXPECT_TRUE(inView(cell)) << top << " out of sight at " << w << "x" << h << " (top now " << topPicture() << ")";
        // Columns from the width: a wide window's rows hold more than two.
        auto* row = dynamic_cast<Gallery::LevelRowView*>(list->GetCellViewAtDataIndex(0));
        const bool wide = w > h;
        if (row) {
            EXPECT_EQ(dynamic_cast<Gallery::LevelCellWideView*>(row) != nullptr, wide) << w << "x" << h;
        }
        // The tab bar is a rail on a wide window and the bottom bar again on a phone.
        Engine::Node* bar = Engine::Scene::FindByPath("GalleryScene/GalleryCanvas/TabBar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->size().x < bar->size().y, wide) << w << "x" << h;
    }
    EXPECT_EQ(topPicture(), top);
}

// The category bar: the wheel scrolls it sideways; a tapped tab that its edge cuts comes wholly
// into sight, and one in sight leaves the bar where it is.
TEST_F(GalleryTest, TheCategoryBarScrollsByTheWheelAndRevealsATappedTab) {
    Catalogue({3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3});
    game()->curGalleryType = Module::GalleryType::Library;
    OpenGallery(2);
    auto* nav = Engine::Scene::FindObjectOfType<Gallery::NavCellControl>();
    ASSERT_NE(nav, nullptr);
    auto* bar = nav->hScroller;
    ASSERT_GT(bar->ScrollSize(), 0.f);
    EXPECT_EQ(bar->ScrollPosition(), 0.f);
    // Wheel down (towards the player) moves on to the tabs on the far side; up comes back.
    Engine::Vec2 c[4];
    bar->node()->GetWorldCorners(c);
    const Engine::Vec2 over{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    app->QueueWheel(over, -2);
    app->StepFrames(3);
    const float moved = bar->ScrollPosition();
    EXPECT_GT(moved, 50.f);
    app->QueueWheel(over, 1);
    app->StepFrames(3);
    EXPECT_LT(bar->ScrollPosition(), moved);
    app->QueueWheel(over, 5);
    app->StepFrames(3);
    EXPECT_EQ(bar->ScrollPosition(), 0.f);
    // The first tab cut by the bar's far edge.
    int cut = -1;
    for (int i = 0; i < bar->NumberOfCells() && cut < 0; ++i)
        if (bar->GetScrollPositionForDataIndex(i, true) > bar->ScrollRectSize()) cut = i;
    ASSERT_GT(cut, 1);
    nav->OnTab(1);  // in sight: the bar stays
    app->StepSeconds(0.4f);
    EXPECT_EQ(bar->ScrollPosition(), 0.f);
    nav->OnTab(cut);
    app->StepSeconds(0.4f);
    // Wholly in sight, the bar moved no further than that and the gap between two tabs.
    const float pos = bar->ScrollPosition();
    EXPECT_GE(bar->GetScrollPositionForDataIndex(cut, false), pos);
    EXPECT_LE(bar->GetScrollPositionForDataIndex(cut, true), pos + bar->ScrollRectSize() + 0.5f);
    EXPECT_LE(pos, bar->GetScrollPositionForDataIndex(cut, true) - bar->ScrollRectSize() + bar->spacing + 0.5f);
    EXPECT_EQ(nav->curIndex, cut);
}

// A desktop window of 1920 x 1080: the library shows three rows or more of whole cells under at
// most a fifth of chrome, and a tap on the middle of every whole cell opens that cell's picture.
TEST_F(GalleryTest, AWideWindowShowsWholeRowsAndEveryCellOpensItsPicture) {
    app->Resize(1920, 1080);
    ASSERT_TRUE(app->ok());
    Catalogue({60, 4});
    game()->curGalleryType = Module::GalleryType::Library;
    OpenGallery(2);
    app->StepSeconds(0.5f);
    ASSERT_TRUE(Engine::ScreenShape::Current().Wide());

    struct Box {
        float x, y, w, h;
        bool Inside(const Box& o) const { return x >= o.x - 0.5f && y >= o.y - 0.5f && x + w <= o.x + o.w + 0.5f && y + h <= o.y + o.h + 0.5f; }
    };
    auto boxOf = [](const nlohmann::json& n) {
        const auto& r = n["rect"];
        return Box{r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
    };
    const auto tree = nlohmann::json::parse(app->DumpNodeTree());
    const float scale = app->designScale();
    const Box screen{0, 0, app->screenSize().x / scale, app->screenSize().y / scale};
    const std::string pager = "GalleryScene/GalleryCanvas/LibraryPanel/Pager";
    Box view{};
    bool haveView = false;
    for (const auto& n : tree)
        if (n["path"] == pager) view = boxOf(n), haveView = true;
    ASSERT_TRUE(haveView);
    // The grid runs to the window's bottom; title and category bar take the rest.
    EXPECT_NEAR(view.y + view.h, screen.h, 1);
    const float chrome = 1 - view.h / screen.h;
    EXPECT_LE(chrome, 0.20f) << "chrome takes " << chrome * 100 << " % of the height";
    EXPECT_GT(chrome, 0.f);

    // Every whole cell of the first chapter, by row.
    const std::string cards = pager + "/Content/Page_CAT0/Content/CAT0-";
    std::map<std::string, std::vector<std::pair<Box, std::string>>> rows;  // row -> (card, cell path)
    for (const auto& n : tree) {
        const std::string path = n["path"];
        if (!n["active"].get<bool>() || path.rfind(cards, 0) != 0 || n["name"] != "Card") continue;
        const Box b = boxOf(n);
        if (!b.Inside(view) || !b.Inside(screen)) continue;
        const std::string row = path.substr(cards.size(), path.find('/', cards.size()) - cards.size());
        rows[row].push_back({b, path.substr(0, path.size() - std::string("/Content/Card").size())});
    }
    ASSERT_GE(rows.size(), 3u) << "whole rows";
    std::size_t cellsSeen = 0;
    for (const auto& [row, cells] : rows) {
        EXPECT_GE(cells.size(), 5u) << "cells of row " << row;
        EXPECT_LE(cells.size(), 8u) << "cells of row " << row;
        for (const auto& cell : cells) {
            // Cells of 200 to 260 dp (2 units a dp).
            EXPECT_GE(cell.first.w, 400 - 2 * 12 - 1);
            EXPECT_LE(cell.first.w, 520 + 1);
        }
        cellsSeen += cells.size();
    }
    // Tap the middle of each: the picture that cell shows opens.
    for (const auto& [row, cells] : rows)
        for (const auto& [box, cellPath] : cells) {
            Engine::Node* cellNode = Engine::Scene::FindByPath(cellPath);
            ASSERT_NE(cellNode, nullptr) << cellPath;
            auto* cell = cellNode->GetComponent<Gallery::LevelSingleCell>();
            ASSERT_TRUE(cell && cell->levelData) << cellPath;
            const std::string level = cell->levelData->n;
            posted.clear();
            app->Tap(Engine::Vec2{box.x + box.w / 2, box.y + box.h / 2});
            const auto entered = PostedNamed("EnterLevel");
            ASSERT_EQ(entered.size(), 1u) << cellPath;
            EXPECT_EQ(entered[0].text[0], level) << cellPath;
            EXPECT_EQ(game()->curLevel, level);
            // Back in the gallery at the same place.
            OpenGallery(2);
            app->StepSeconds(0.3f);
        }
    EXPECT_EQ(paints, static_cast<int>(cellsSeen));
    Shot("gallery_wide_1920x1080_library");
}

}  // namespace

TEST_F(GalleryTest, APictureOfThePlayersOwnOpensItsNoticeEvenNeverPainted) {
    Catalogue({2});
    // Two pictures of the player's own: one never painted, one in progress.
    std::vector<std::string> own;
    for (int i = 0; i < 2; ++i) {
        own.push_back(Utility::MyPictureUtility::NewId([&](const std::string& id) {
            return std::find(own.begin(), own.end(), id) != own.end();
        }));
        fs::create_directories(Utility::MyPictureUtility::FolderOf(own.back()));
        std::ofstream(Utility::MyPictureUtility::PackageOf(own.back())) << "package";
    }
    player()->UpdateLevelProgress(own[1], 20);
    game()->curGalleryType = Module::GalleryType::Library;
    OpenGallery(2);
    app->StepSeconds(1.0f);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "never painted" : "in progress");
        auto* cell = CellShowing(own[i]);
        ASSERT_NE(cell, nullptr) << "first chapter: my pictures";
        posted.clear();
        cell->OnLevelCellBtn();
        app->StepFrames(2);
        EXPECT_TRUE(PostedNamed("EnterLevel").empty()) << "not straight to painting";
        auto* notice = Engine::Scene::FindObjectOfType<UI::UINotifyWithTexture>();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->level, own[i]);
        EXPECT_EQ(notice->notifyType, UI::NotifyType::Progress);
        EXPECT_TRUE(notice->finishNotifyPanel->activeSelf()) << "with every action";
        notice->HideForce();
        app->StepFrames(2);
    }
}

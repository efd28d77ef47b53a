// The home panel over the real templates and string tables: its rows, the date in each language,
// the banner carousel turning by itself and by swipes, what banners and promotions open, the
// reload of the newest pictures and the place the list keeps across visits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "content/ArchiveUtility.h"
#include "base/DateTime.h"
#include "content/ImageLoadModule.h"
#include "content/PlayerModule.h"
#include "engine/App.h"
#include "engine/Time.h"
#include "engine/services/Services.h"
#include "engine/services/SystemInfo.h"
#include "frame/RuntimeDef.h"
#include "gallery/CateLevelListPanelCtrl.h"
#include "gallery/GalleryFlowCtrl.h"
#include "gallery/GalleryScene.h"
#include "gallery/HomePanelCtrl.h"
#include "gallery/HomeRows.h"
#include "gallery/LevelCells.h"
#include "gallery/LibraryPanelCtrl.h"
#include "paint_ui/UiFixture.h"
#include "ui/locale/LocaleType.h"
#include "ui/locale/StringExtension.h"
#include "ui/popup/UINotices.h"

namespace fs = std::filesystem;
using namespace Quorvel;
using Gallery::HomeListControl;
using Gallery::HomeRow;
using Gallery::TopBarListCellView;
using Module::GameModule;
using Module::ImageLoadModule;
using Module::PlayerModule;
using Utility::DateTime;

namespace {

// Gives the home panel tests a private catalogue, stubbed scenes and a recording system service. A
// test first writes its pictures, banners and promotions with Catalogue(), then sets any game
// state that shapes the panel, such as isThree or curCate, and calls OpenHome(), which builds the
// scene from both. The finders search the live scene on each call, so they return null once a
// panel has gone, while a pointer kept from before a panel or scene change must not be used again.
class HomePanelTest : public QuorvelTest::UiTest {
protected:
    // The two addresses are put in the environment before the base set-up, so that whatever it
    // starts already finds them there.
    void SetUp() override {
        // Catalogue refreshes fail at once instead of waiting on a name lookup.
        setenv("QUORVEL_CONFIG_URL", "http://127.0.0.1:9/i", 1);
        setenv("QUORVEL_LEVEL_URL", "http://127.0.0.1:9/pdf/", 1);
        UiTest::SetUp();
        Gallery::RegisterGalleryComponents();
        app->RegisterScene(0, "Launch", [] {});
        app->RegisterScene(1, "Gallery", [] { Gallery::BuildGalleryScene(); });
        // The paint scene is a stub that only counts its loads: a test can tell that a picture was
        // opened without building the real screen.
        app->RegisterScene(2, "Paint", [this] { ++paints; });
        GameModule::Instance()->Init();
        // Phone layout, two pictures to a row, is the starting point; TabletRowsOfThree switches
        // it over before it opens the panel.
        GameModule::Instance()->isThree = false;
        // Addresses meant for the system browser end up in `opened`, and the true returned reports
        // success to the caller. The callback holds `this`, so it is valid only as long as the
        // fixture lives.
        Engine::Services::Get().system = std::make_shared<Engine::DesktopSystemInfo>(
            (dir.Path() / "data").string(), [this](const std::string& url) {
                opened.push_back(url);
                return true;
            });
    }
    void TearDown() override {
        // The clock is shared by the whole process. An empty source takes away the fixed date a
        // test may have set, so that it does not leak into the next one.
        DateTime::SetNowSource({});
        ImageLoadModule::ResetForTesting();
        UiTest::TearDown();
    }
    static GameModule* game() { return GameModule::Instance(); }
    static PlayerModule* player() { return PlayerModule::Instance(); }

    // A shipped catalogue: categories "CAT0" and "CAT1" of 6 pictures, `latest` newest pictures
    // ("n0", "n1", ...; no list at all when negative), and the banner and promotion documents.
    void Catalogue(int latest, const nlohmann::json& banners = nlohmann::json::array(),
                   const nlohmann::json& promotions = nlohmann::json::array()) {
        // Maps an entry's name in the archive to its JSON text; WriteZip turns the finished map
        // into the bundle.
        std::map<std::string, std::string> bundle{{"gc", R"({"pif":0})"},
                                                  {"cc", R"({"data":[{"n":"CAT0"},{"n":"CAT1"}]})"}};
        for (const char* cate : {"CAT0", "CAT1"}) {
            nlohmann::json lc{{"cid", cate}, {"data", nlohmann::json::array()}};
            // Gives CAT0_0 to CAT0_5 and CAT1_0 to CAT1_5. The banners of kinds 4 and 7 point at
            // CAT0_3 and CAT0_4, so fewer than five pictures per category would leave them without
            // a target.
            for (int j = 0; j < 6; ++j) lc["data"].push_back({{"n", std::string(cate) + "_" + std::to_string(j)}});
            bundle[cate] = lc.dump();
        }
        // Zero and negative differ: 0 writes an entry with an empty list, -1 leaves the entry out.
        // The home panel shows the placeholder for both.
        if (latest >= 0) bundle["latest"] = LatestList(latest).dump();
        bundle["tc"] = nlohmann::json{{"data", banners}}.dump();
        bundle["pc"] = nlohmann::json{{"data", promotions}}.dump();
        QuorvelTest::WriteZip((dir.Path() / "assets/a.bundle").string(), bundle);
        // Comes last because the player module has to find the finished archive when it loads the
        // catalogue.
        player()->Init();
    }
    // Has the same shape as a category's list, with "latest" as its id. ReloadLevelForLatestOnly
    // also saves it to disk as if it had been downloaded.
    static nlohmann::json LatestList(int count) {
        nlohmann::json lc{{"cid", "latest"}, {"data", nlohmann::json::array()}};
        for (int j = 0; j < count; ++j) lc["data"].push_back({{"n", "n" + std::to_string(j)}});
        return lc;
    }
    // "t" is the kind of banner and "p" its target: a category, an address or a picture, depending
    // on the kind. Tests address the banners by position, so the order here matters. The explicit
    // array() keeps the JSON a list of objects.
    static nlohmann::json FourBanners() {
        return nlohmann::json::array({{{"n", "b_list"}, {"t", 2}, {"p", "CAT1"}},
                                      {{"n", "b_url"}, {"t", 3}, {"p", "https://example.org/autumn"}},
                                      {{"n", "b_pic"}, {"t", 4}, {"p", "CAT0_3"}},
                                      {{"n", "b_none"}, {"t", 7}, {"p", "CAT0_4"}}});
    }
    // The three frames let the panel build and lay out its rows before a test looks at them. A
    // second call in the same test loads the gallery anew, with the game state left by the first
    // visit.
    void OpenHome() {
        game()->curSceneIndex = 3;  // neither launch nor paint: home, no entering steps
        app->LoadScene(1);
        app->StepFrames(3);
    }
    HomeListControl* List() { return Engine::Scene::FindObjectOfType<HomeListControl>(); }
    TopBarListCellView* Carousel() { return Engine::Scene::FindObjectOfType<TopBarListCellView>(); }
    // Null when no home panel is up, when the row has no view at the moment, or when its view is
    // of another type. A row far down the list therefore has to be scrolled to first.
    template <class T>
    T* Row(int index) {
        auto* list = List();
        return list && list->vScroller ? dynamic_cast<T*>(list->vScroller->GetCellViewAtDataIndex(index)) : nullptr;
    }
    // The carousel's banner shown now: the scroller's place in banner widths.
    float BannerInView() {
        auto* bar = Carousel();
        // A scroll position of 2160 gives 2, the third banner. Without a carousel the result is
        // -1, which no banner index can match.
        return bar && bar->hScroller ? bar->hScroller->ScrollPosition() / 1080.f : -1.f;
    }
    // A swipe across the carousel, in design units (positive dx: the finger moves right).
    void Swipe(float dx) {
        auto* bar = Carousel();
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // line.
        ASSERT_NE(bar, nullptr);
        Engine::Vec2 c = CenterOf(bar->node());
        // The node's centre is measured upwards from the bottom, the pointer downwards from the
        // top, hence the flip: a centre at 1500 is touched at 420.
        const float y = 1920 - c.y;  // phone screens: pixels are design units
        // The path is centred on the 1080 wide screen, so Swipe(400) runs from x = 340 to 740 and
        // both ends stay on the carousel.
        app->Drag({540 - dx / 2, y}, {540 + dx / 2, y}, 0.25f);
        // Lets the banner settle. These 0.6 seconds already count towards the carousel's next
        // turn.
        app->StepSeconds(0.6f, 0.05f);
    }
    Gallery::CateLevelListPanelCtrl* CategoryList() {
        return Engine::Scene::FindObjectOfType<Gallery::CateLevelListPanelCtrl>();
    }

    // Loads of the stubbed paint scene.
    int paints = 0;
    // Addresses handed to the system service, in the order they came.
    std::vector<std::string> opened;
};

// Checks the row arithmetic through static functions, with no scene: four fixed rows, then either
// one placeholder or the picture rows followed by the "more" row.
TEST(HomeRowsTest, RowsKindsAndHeights) {
    using K = HomeRow;
    struct Case {
        int pictures;
        bool three;
        std::vector<K> kinds;
        std::vector<float> sizes;
    };
    const std::vector<K> head{K::Date, K::Carousel, K::Promotions, K::Recent};
    // Puts the four fixed rows in front of the rows that depend on the picture count.
    auto with = [&](std::vector<K> tail) {
        std::vector<K> all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // Picture rows are rounded up. Five pictures on a phone need three rows of two, so 4 + 3 + 1 =
    // 8 rows; seven on a tablet need three rows of three, again 8. Six on a tablet fill two rows
    // exactly and must not add an empty third. Without pictures the layout is the same on both
    // devices.
    const Case cases[] = {
        {0, false, with({K::Placeholder}), {100, 400, 400, 100, 500}},
        {0, true, with({K::Placeholder}), {100, 400, 400, 100, 500}},
        {1, false, with({K::Pictures, K::More}), {100, 400, 400, 100, 480, 350}},
        {5, false, with({K::Pictures, K::Pictures, K::Pictures, K::More}), {100, 400, 400, 100, 480, 480, 480, 350}},
        {6, true, with({K::Pictures, K::Pictures, K::More}), {100, 400, 400, 100, 320, 320, 350}},
        {7, true, with({K::Pictures, K::Pictures, K::Pictures, K::More}), {100, 400, 400, 100, 320, 320, 320, 350}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pictures) + (c.three ? " on a tablet" : " on a phone"));
        // Asserted, not just expected, so that the loop below does not ask for rows the list does
        // not have.
        ASSERT_EQ(HomeListControl::RowCount(c.pictures, c.three), static_cast<int>(c.kinds.size()));
        for (int r = 0; r < static_cast<int>(c.kinds.size()); ++r) {
            EXPECT_EQ(HomeListControl::KindOf(r, c.pictures, c.three), c.kinds[static_cast<std::size_t>(r)]) << r;
            EXPECT_EQ(HomeListControl::RowSize(r, c.pictures, c.three), c.sizes[static_cast<std::size_t>(r)]) << r;
        }
    }
}

// Weekdays count from Sunday = 0. The days include a leap day, 1 January of a century year that is
// a leap year, and a date before 1970: 28 December 1969 is four days before a Thursday, so 4 - 4 =
// 0, a Sunday.
TEST(LongDateTest, WeekdaysOfKnownDays) {
    struct Case {
        int y, m, d, weekday;
    };
    const Case cases[] = {{1970, 1, 1, 4}, {2000, 1, 1, 6}, {2024, 2, 29, 4}, {2026, 12, 25, 5}, {1969, 12, 28, 0}};
    for (const Case& c : cases) {
        DateTime t;
        t.year = c.y, t.month = c.m, t.day = c.d;
        EXPECT_EQ(Gallery::LongDate::Weekday(t), c.weekday) << c.y << "-" << c.m << "-" << c.d;
    }
}

// The two dates cover a day of two digits and one of a single digit, which must come out without a
// leading zero, as well as the Sunday that has weekday index 0. Arabic also needs its own digits.
TEST_F(HomePanelTest, LongDateInEveryLanguage) {
    DateTime christmas;
    christmas.year = 2026, christmas.month = 12, christmas.day = 25;
    DateTime spring;
    spring.year = 2027, spring.month = 3, spring.day = 7;  // a Sunday
    struct Case {
        const char* locale;
        const char* christmas;
        const char* spring;
    };
    using L = Module::LocaleType;
    const Case cases[] = {
        {L::English, "Friday, 25 December", "Sunday, 7 March"},
        {L::Japanese, "12月25日 金曜日", "3月7日 日曜日"},
        {L::SChinese, "12月25日 星期五", "3月7日 星期日"},
        {L::TChinese, "12月25日 星期五", "3月7日 星期日"},
        {L::German, "Freitag, 25. Dezember", "Sonntag, 7. März"},
        {L::French, "Vendredi 25 décembre", "Dimanche 7 mars"},
        {L::Spainish, "Viernes, 25 de diciembre", "Domingo, 7 de marzo"},
        {L::Italian, "Venerdì 25 dicembre", "Domenica 7 marzo"},
        {L::Portuguese, "Sexta-feira, 25 de dezembro", "Domingo, 7 de março"},
        {L::Arabic, "الجمعة، ٢٥ ديسمبر", "الأحد، ٧ مارس"},
    };
    auto* locale = Module::LocaleModule::Instance();
    for (const Case& c : cases) {
        // Format() takes no language argument but follows the current locale, so the switch has to
        // come first.
        locale->SetLocale(c.locale);
        EXPECT_EQ(Gallery::LongDate::Format(christmas), c.christmas) << c.locale;
        EXPECT_EQ(Gallery::LongDate::Format(spring), c.spring) << c.locale;
    }
}

TEST_F(HomePanelTest, WithoutNewestPicturesFiveRowsTheLastAPlaceholder) {
    DateTime now;
    now.year = 2026, now.month = 12, now.day = 25, now.hour = 9;
    // The clock is fixed before the panel opens, since the date row takes its text from it. `now`
    // is captured by value, so the source does not depend on this local variable.
    DateTime::SetNowSource([now] { return now; });
    Catalogue(0);
    OpenHome();
    auto* list = List();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->vScroller, nullptr);
    EXPECT_EQ(list->vScroller->NumberOfCells(), 5);
    auto* date = Row<Gallery::TextCellView>(0);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->cellText->text(), "Friday, 25 December");
    EXPECT_EQ(date->cellText->fontSize, 30);
    EXPECT_FALSE(date->cellText->bold);
    auto* recent = Row<Gallery::TextCellView>(3);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->cellText->text(), UI::StringExtension::ToLocale("RECENT"));
    EXPECT_EQ(recent->cellText->fontSize, 50);
    // The fifth row is the placeholder, 500 high.
    auto* placeholder = list->vScroller->GetCellViewAtDataIndex(4);
    ASSERT_NE(placeholder, nullptr);
    // The view is known to exist, so a null cast proves that the row is not a picture row.
    EXPECT_EQ(dynamic_cast<Gallery::LevelRowView*>(placeholder), nullptr);
    EXPECT_FLOAT_EQ(placeholder->node()->size().y, 500);
}

// Rows 4 to 6 hold n0 and n1, n2 and n3, then n4 alone; row 7 is the "more" row.
TEST_F(HomePanelTest, FiveNewestPicturesOnAPhoneMakeEightRows) {
    Catalogue(5);
    OpenHome();
    auto* list = List();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->vScroller->NumberOfCells(), 8);
    // The rows before row 6 alone take 1000 + 2 * 480 = 1960 units, more than the 1920 of the
    // screen, so the last rows get their views only after scrolling to the end.
    list->vScroller->SetScrollPosition(list->vScroller->ScrollSize());
    app->StepFrames(2);
    auto* last = dynamic_cast<Gallery::LevelCellView*>(list->vScroller->GetCellViewAtDataIndex(6));
    ASSERT_NE(last, nullptr);
    // A row's node is named after its data index.
    EXPECT_EQ(last->node()->name(), "6");
    ASSERT_TRUE(last->leftCell->levelData);
    EXPECT_EQ(last->leftCell->levelData->n, "n4");
    EXPECT_EQ(last->leftCell->category, "latest");
    // With an odd count the last row has no second picture, and its right card must be hidden, not
    // left empty.
    EXPECT_FALSE(last->rightCell->content->activeSelf());
    auto* more = list->vScroller->GetCellViewAtDataIndex(7);
    ASSERT_NE(more, nullptr);
    EXPECT_FLOAT_EQ(more->node()->size().y, 350);
    // The more row leads to the library.
    ASSERT_TRUE(app->Tap(more->node()->Path() + "/Card/MoreBtn"));
    app->StepFrames(3);
    EXPECT_NE(Engine::Scene::FindObjectOfType<Gallery::LibraryPanelCtrl>(), nullptr);
    // The library takes the place of the home panel; it does not open on top of it.
    EXPECT_EQ(List(), nullptr);
}

TEST_F(HomePanelTest, TabletRowsOfThree) {
    Catalogue(7);
    // Must be set before OpenHome(), because the rows are laid out by it when the panel is built.
    game()->isThree = true;
    OpenHome();
    auto* list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->vScroller->NumberOfCells(), 8);
    // Row 4 is the first picture row and holds n0, n1 and n2 from left to right, so the middle
    // card shows n1.
    auto* row = dynamic_cast<Gallery::LevelCellThreeView*>(list->vScroller->GetCellViewAtDataIndex(4));
    ASSERT_NE(row, nullptr);
    EXPECT_FLOAT_EQ(row->node()->size().y, 320);
    ASSERT_TRUE(row->midCell->levelData);
    EXPECT_EQ(row->midCell->levelData->n, "n1");
}

TEST_F(HomePanelTest, CarouselTurnsEveryFiveSecondsAndWraps) {
    Catalogue(4, FourBanners());
    OpenHome();
    auto* bar = Carousel();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->dataCount, 4);
    ASSERT_EQ(bar->indicatorCtrl->indicatorList.size(), 4u);
    EXPECT_EQ(bar->curIndex, 0);
    // Frames of 1/10 s until the banner changes (coarse frames keep the test quick; the carousel
    // adds up whatever the frames last).
    constexpr float dt = 0.1f;
    // Returns the number of frames stepped. The cap of 100 frames, ten seconds, turns a carousel
    // that never moves into a failed expectation instead of an endless loop.
    auto untilTurn = [&] {
        const int from = bar->curIndex;
        int frames = 0;
        while (bar->curIndex == from && frames < 100) {
            app->Step(dt);
            ++frames;
        }
        return frames;
    };
    // Only an upper limit here: opening the panel has already used up a little of the first
    // interval.
    EXPECT_LE(untilTurn() * dt, 5.25f);
    EXPECT_EQ(bar->curIndex, 1);
    // Starts at banner 1 and goes once round, so the step from 3 to 0 is among the turns checked.
    for (int expected : {2, 3, 0, 1}) {
        // Wait out the turn's tween, look, then on to the next turn: a little over five seconds.
        app->StepFrames(10, dt);
        // Before the next turn the previous banner is still in view. Adding 3 modulo 4 steps one
        // back without going negative: for expected = 0 it gives 3.
        EXPECT_NEAR(BannerInView(), static_cast<float>((expected + 3) % 4), 0.01f);
        // The ten frames spent on the tween belong to the same interval and are added back. With
        // frames of 0.1 s, a total of 51 or 52 frames passes the two limits below.
        const float waited = (10 + untilTurn()) * dt;
        EXPECT_GT(waited, 5.0f);
        EXPECT_LT(waited, 5.25f);
        EXPECT_EQ(bar->curIndex, expected);
        EXPECT_EQ(bar->page->curCategoryIndex, expected);
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(bar->indicatorCtrl->indicatorList[static_cast<std::size_t>(d)]->color,
                      d == expected ? Gallery::IndicatorPanelCtrl::On : Gallery::IndicatorPanelCtrl::Off);
    }
}

TEST_F(HomePanelTest, SwipesWrapBothWaysAndRestartTheClock) {
    Catalogue(4, FourBanners());
    OpenHome();
    auto* bar = Carousel();
    ASSERT_NE(bar, nullptr);
    // Runs the clock part of the way, so that a swipe which failed to restart it would show up as
    // an early turn further down.
    app->StepSeconds(2.0f, 0.1f);
    // The finger moves right on banner 0: the last banner.
    Swipe(400);
    // There is no banner before 0, so the index wraps to 4 - 1 = 3.
    EXPECT_EQ(bar->curIndex, 3);
    EXPECT_NEAR(BannerInView(), 3, 0.01f);
    EXPECT_EQ(bar->page->curCategoryIndex, 3);
    // A short move back towards the middle turns nothing and settles on the same banner.
    Swipe(60);
    // Had the move counted as a swipe to the right, the index would now be 2.
    EXPECT_EQ(bar->curIndex, 3);
    EXPECT_NEAR(BannerInView(), 3, 0.01f);
    // The finger moves left on the last banner: the first again.
    Swipe(-400);
    EXPECT_EQ(bar->curIndex, 0);
    EXPECT_NEAR(BannerInView(), 0, 0.01f);
    // The next turn by itself comes five seconds after the swipe, not earlier.
    app->StepSeconds(4.2f, 0.05f);
    EXPECT_EQ(bar->curIndex, 0);
    app->StepSeconds(0.6f, 0.05f);
    EXPECT_EQ(bar->curIndex, 1);
}

TEST_F(HomePanelTest, AnIdleWindowWakesForTheNextTurn) {
    Catalogue(2, FourBanners());
    OpenHome();
    auto* bar = Carousel();
    ASSERT_NE(bar, nullptr);
    app->StepSeconds(1.0f, 0.1f);
    // Nothing moves, yet the window loop must not sleep past the carousel's next turn.
    double wake = -1;
    // `wake` receives the time by which the loop must run again. It starts at -1, so a value that
    // was never written fails the comparison with `now`.
    ASSERT_TRUE(app->IdleAfterFrame(&wake));
    const double now = Engine::Time::unscaledTime();
    EXPECT_GT(wake, now);
    // The latest allowed wake-up is the time left on the carousel's own timer, plus a small
    // tolerance. With an interval of five seconds and one second on the timer, that is about four
    // seconds from now.
    EXPECT_LE(wake, now + Utility::RuntimeDef::AutoTopScrollInterval - bar->timer + 0.05);
    // Frames up to that wake-up bring the turn.
    app->StepSeconds(static_cast<float>(wake - now) + 0.05f, 0.1f);
    EXPECT_EQ(bar->curIndex, 1);
}

TEST_F(HomePanelTest, AnUpwardDragOnTheCarouselScrollsTheList) {
    // Twelve pictures make six rows, enough for the list to be taller than the screen and have
    // room to scroll.
    Catalogue(12, FourBanners());
    OpenHome();
    auto* bar = Carousel();
    auto* list = List();
    ASSERT_TRUE(bar && list);
    EXPECT_EQ(list->vScroller->ScrollPosition(), 0.f);
    Engine::Vec2 c = CenterOf(bar->node());
    const float y = 1920 - c.y;
    // Slowly, so that the list does not fling the carousel out of sight.
    app->Drag({540, y + 120}, {560, y - 120}, 1.0f);
    app->StepSeconds(0.5f);
    // The finger travels 240 units. The range leaves room for the distance lost before a drag is
    // recognised and for some glide after release.
    EXPECT_GT(list->vScroller->ScrollPosition(), 150.f);
    EXPECT_LT(list->vScroller->ScrollPosition(), 400.f);
    // The same view must still be there, or the checks through `bar` would read a carousel that
    // has been replaced.
    ASSERT_EQ(Carousel(), bar);
    EXPECT_EQ(bar->curIndex, 0);
    EXPECT_NEAR(BannerInView(), 0, 0.01f);
}

TEST_F(HomePanelTest, ADragBetweenTheCardsScrollsTheListToo) {
    Catalogue(12);
    OpenHome();
    auto* list = List();
    ASSERT_NE(list, nullptr);
    // x = 540 is the gap between the two cards of a picture row.
    app->Drag({540, 1500}, {540, 1200}, 1.0f);
    EXPECT_GT(list->vScroller->ScrollPosition(), 200.f);
}

TEST_F(HomePanelTest, OneBannerKeepsShowingIt) {
    Catalogue(2, nlohmann::json::array({{{"n", "only"}, {"t", 2}, {"p", "CAT0"}}}));
    OpenHome();
    auto* bar = Carousel();
    ASSERT_NE(bar, nullptr);
    // Long enough for two turns; with a single banner each of them leads back to index 0.
    app->StepSeconds(11.f, 0.1f);
    EXPECT_EQ(bar->curIndex, 0);
    EXPECT_NEAR(BannerInView(), 0, 0.01f);
    Swipe(-400);
    EXPECT_EQ(bar->curIndex, 0);
}

TEST_F(HomePanelTest, NoBannersNeverTurn) {
    Catalogue(2);
    OpenHome();
    auto* bar = Carousel();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->dataCount, 0);
    app->StepSeconds(6.f, 0.1f);
    // Called directly, as there is no banner to swipe. With a count of 0 there is nothing to wrap
    // around, and the index must stay where it is.
    bar->OnSwipe(1);
    EXPECT_EQ(bar->curIndex, 0);
    EXPECT_TRUE(bar->indicatorCtrl->indicatorList.empty());
}

TEST_F(HomePanelTest, BannerKinds) {
    Catalogue(4, FourBanners());
    // The banner of kind 7 points at this picture. If it were wrongly treated as a picture banner,
    // the finished picture would bring up a notice, which is checked for below.
    player()->FinishLevel("CAT0_4");
    OpenHome();
    auto* bar = Carousel();
    ASSERT_NE(bar, nullptr);
    // OnSwipe() takes the index of the banner to show, not a direction. The half second lets the
    // turn finish, so that the banner's view exists and lies under the tap.
    auto tapBanner = [&](int index) {
        bar->OnSwipe(index);
        app->StepSeconds(0.5f);
        auto* banner = dynamic_cast<Gallery::TopBarCellView*>(bar->hScroller->GetCellViewAtDataIndex(index));
        ASSERT_NE(banner, nullptr);
        ASSERT_TRUE(app->Tap(banner->node()->Path() + "/Card"));
        app->StepFrames(3);
    };
    // 2: the category's picture list, titled with its name, sliding in.
    tapBanner(0);
    auto* cate = CategoryList();
    ASSERT_NE(cate, nullptr);
    EXPECT_EQ(cate->cate, "CAT1");
    EXPECT_EQ(game()->curCate, "CAT1");
    cate->OnBackBtn();
    // Going back is animated; the list is removed only after its slide, and the following taps
    // need the carousel uncovered.
    app->StepSeconds(0.6f);
    ASSERT_EQ(CategoryList(), nullptr);
    // 3: the address in the system browser, and nothing else.
    posted.clear();
    tapBanner(1);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/autumn"});
    EXPECT_EQ(CategoryList(), nullptr);
    EXPECT_TRUE(PostedNamed("EnterLevel").empty());
    EXPECT_EQ(paints, 0);
    // Another kind does nothing.
    tapBanner(3);
    EXPECT_EQ(Engine::Scene::FindObjectOfType<UI::UINotifyWithTexture>(), nullptr);
    EXPECT_TRUE(PostedNamed("EnterLevel").empty());
    // 4: a picture not finished yet opens on the paint screen.
    tapBanner(2);
    // This kind is tried last because it leaves the gallery scene, and `bar` with it.
    ASSERT_EQ(PostedNamed("EnterLevel").size(), 1u);
    EXPECT_EQ(PostedNamed("EnterLevel")[0].text[0], "CAT0_3");
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(game()->curLevel, "CAT0_3");
}

TEST_F(HomePanelTest, AFinishedPictureBannerOpensItsNotice) {
    Catalogue(4, nlohmann::json::array({{{"n", "b_pic"}, {"t", 4}, {"p", "CAT0_3"}}}));
    player()->FinishLevel("CAT0_3");
    OpenHome();
    auto* banner = dynamic_cast<Gallery::TopBarCellView*>(Carousel()->hScroller->GetCellViewAtDataIndex(0));
    ASSERT_NE(banner, nullptr);
    // Its tag says it is done; the banner of a picture still to colour invites to colour it.
    ASSERT_NE(banner->captionText, nullptr);
    EXPECT_EQ(banner->captionText->text(), "Finished – view it");
    Module::TopConfigEntity other;
    other.t = Module::TopConfigEntity::OpenLevel;
    other.p = "CAT0_2";
    EXPECT_EQ(Gallery::TopBarCellView::CaptionOf(other), "Colour it now");
    ASSERT_TRUE(app->Tap(banner->node()->Path() + "/Card"));
    app->StepFrames(3);
    EXPECT_TRUE(PostedNamed("EnterLevel").empty());
    auto* notice = Engine::Scene::FindObjectOfType<UI::UINotifyWithTexture>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->level, "CAT0_3");
    EXPECT_EQ(notice->notifyType, UI::NotifyType::Finish);
}

TEST_F(HomePanelTest, PromotionKinds) {
    Catalogue(4, nlohmann::json::array(),
              nlohmann::json::array({{{"n", "CAT0"}, {"t", 1}}, {{"n", ""}, {"t", 1}}, {{"n", "CAT1"}, {"t", 0}}}));
    OpenHome();
    auto* prom = Row<Gallery::PromListCellView>(2);
    ASSERT_NE(prom, nullptr);
    // The row has four cells however many promotions there are; cells without an entry are hidden,
    // not removed.
    ASSERT_EQ(prom->promCellList.size(), 4u);
    // Three entries fill three cells; the fourth stays hidden.
    EXPECT_TRUE(prom->promCellList[0]->node()->activeSelf());
    EXPECT_TRUE(prom->promCellList[2]->node()->activeSelf());
    EXPECT_FALSE(prom->promCellList[3]->node()->activeSelf());
    EXPECT_EQ(prom->promCellList[0]->nameText->text(), UI::StringExtension::ToLocale("CAT0"));
    auto tap = [&](int i) {
        ASSERT_TRUE(app->Tap(prom->promCellList[static_cast<std::size_t>(i)]->node()->Path()));
        app->StepFrames(3);
    };
    // Kind 1 with a name: that category's picture list.
    tap(0);
    ASSERT_NE(CategoryList(), nullptr);
    EXPECT_EQ(CategoryList()->cate, "CAT0");
    CategoryList()->OnBackBtn();
    // Waits until the category list has slid out, so that it no longer covers the promotion the
    // next tap aims at.
    app->StepSeconds(0.6f);
    // Kind 1 without a name: nothing.
    posted.clear();
    tap(1);
    EXPECT_EQ(CategoryList(), nullptr);
    EXPECT_TRUE(PostedNamed("SwitchLibraryPanel").empty());
    // Any other kind: the library.
    tap(2);
    // Tried last, since the library replaces the home panel and `prom` goes with it.
    EXPECT_EQ(PostedNamed("SwitchLibraryPanel").size(), 1u);
    EXPECT_NE(Engine::Scene::FindObjectOfType<Gallery::LibraryPanelCtrl>(), nullptr);
    EXPECT_EQ(game()->curGalleryType, Module::GalleryType::Library);
}

TEST_F(HomePanelTest, ReloadLevelForLatestOnly) {
    Catalogue(-1);  // no newest pictures shipped yet: the placeholder
    OpenHome();
    auto* list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->vScroller->NumberOfCells(), 5);
    // The newest pictures arrive (as a download stores them), then their reload is announced.
    auto lc = Quorvel::Utility::ArchiveUtility::FromJsonText<Module::LevelConfig>(LatestList(9).dump());
    ASSERT_TRUE(lc);
    // The saved file is what the list has to pick up when the reload of "latest" is announced;
    // storing it changes nothing on screen yet.
    ASSERT_TRUE(Quorvel::Utility::ArchiveUtility::SaveJsonFile(*lc, PlayerModule::ConfigDir(), "latest.dat"));
    posted.clear();
    // The new list is already on disk, so the unchanged five rows show that news about another
    // category does not make the panel read it.
    Module::MessageModule::Instance()->PostMessage("ReloadLevel", nullptr, Module::OneEventArgs(std::string("CAT0")));
    app->StepFrames(2);
    EXPECT_EQ(list->vScroller->NumberOfCells(), 5);
    EXPECT_TRUE(PostedNamed("FloatDownMessage").empty());
    Module::MessageModule::Instance()->PostMessage("ReloadLevel", nullptr, Module::OneEventArgs(std::string("latest")));
    app->StepFrames(2);
    EXPECT_EQ(list->levelCount, 9);
    // Nine pictures on a phone make five rows: four fixed rows, five picture rows and the "more"
    // row.
    EXPECT_EQ(list->vScroller->NumberOfCells(), 4 + 5 + 1);
    EXPECT_EQ(PostedNamed("FloatDownMessage").size(), 1u);
    EXPECT_NE(Engine::Scene::FindObjectOfType<UI::UIFloatWarning>(), nullptr);

    // Further down the list, a reload of another list keeps the place; one of "latest" goes to the top.
    list->vScroller->SetScrollPosition(list->vScroller->ScrollSize() * 0.7f);
    app->StepFrames(2);
    Module::MessageModule::Instance()->PostMessage("ReloadLevel", nullptr, Module::OneEventArgs(std::string("CAT1")));
    app->StepFrames(2);
    EXPECT_NEAR(list->vScroller->NormalizedScrollPosition(), 0.7f, 0.02f);
    Module::MessageModule::Instance()->PostMessage("ReloadLevel", nullptr, Module::OneEventArgs(std::string("latest")));
    app->StepFrames(2);
    EXPECT_EQ(list->vScroller->ScrollPosition(), 0.f);
    EXPECT_EQ(game()->curHomeOffsetY, 0.f);
}

TEST_F(HomePanelTest, TheListKeepsItsPlaceAcrossVisits) {
    Catalogue(20);
    OpenHome();
    auto* list = List();
    ASSERT_NE(list, nullptr);
    list->vScroller->SetScrollPosition(list->vScroller->ScrollSize() * 0.5f);
    app->StepFrames(2);
    // The stored place is a fraction of the scrollable length, 0 at the top, and not a distance in
    // units.
    EXPECT_NEAR(game()->curHomeOffsetY, 0.5f, 0.02f);
    // Over to the library and back: a new panel at the same place.
    app->Tap(std::string("GalleryScene/GalleryCanvas/TabBar/LibraryTab"));
    app->StepFrames(3);
    ASSERT_EQ(List(), nullptr);
    app->Tap(std::string("GalleryScene/GalleryCanvas/TabBar/HomeTab"));
    app->StepFrames(3);
    ASSERT_NE(List(), nullptr);
    EXPECT_NE(List(), list);
    EXPECT_NEAR(List()->vScroller->NormalizedScrollPosition(), 0.5f, 0.02f);
    // Back from a picture, too.
    game()->curGalleryType = Module::GalleryType::Home;
    app->LoadScene(2);
    app->StepFrames(1);
    // The paint scene is a stub, so the test itself records that the gallery is being entered from
    // there.
    game()->curSceneIndex = 2;
    app->LoadScene(1);
    app->StepFrames(3);
    ASSERT_NE(List(), nullptr);
    EXPECT_NEAR(List()->vScroller->NormalizedScrollPosition(), 0.5f, 0.02f);
    // The home tab tapped while home shows: back to the top.
    app->Tap(std::string("GalleryScene/GalleryCanvas/TabBar/HomeTab"));
    // Gives the list time to get back to the top. The remembered place has to return to 0 as well,
    // or the next visit would jump down again.
    app->StepSeconds(0.5f);
    EXPECT_EQ(List()->vScroller->ScrollPosition(), 0.f);
    EXPECT_EQ(game()->curHomeOffsetY, 0.f);
}

TEST_F(HomePanelTest, ACategoryListLeftOpenComesBackWithoutItsAnimation) {
    Catalogue(4);
    // A category still set when the panel is built is what makes it reopen the list, so both
    // fields are filled in before OpenHome().
    game()->curCate = "CAT1";
    game()->curCateName = "CAT1";
    OpenHome();
    auto* cate = CategoryList();
    ASSERT_NE(cate, nullptr);
    EXPECT_EQ(cate->cate, "CAT1");
    // Already in place on the first frame: no slide.
    ASSERT_NE(cate->container, nullptr);
    EXPECT_EQ(cate->container->localPosition().x, 0.f);
    // The list hangs on the canvas itself, not inside the home panel.
    EXPECT_EQ(cate->node()->parent(), game()->canvasTrans);
    // Closed with back, the next home panel opens none.
    cate->OnBackBtn();
    // Once the list has closed, the category is no longer remembered, so the second OpenHome()
    // finds nothing to bring back.
    app->StepSeconds(0.6f);
    OpenHome();
    EXPECT_EQ(CategoryList(), nullptr);
}

}  // namespace

// The sample screen at phone and tablet size: text in three scripts, a 10,000-row list after a
// fling, the banner pager after a swipe, a popup halfway through its scale entrance.
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineFixture.h"
#include "showcase/Showcase.h"

using namespace Quorvel::Engine;

class ShowcaseTest : public EngineTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        auto [w, h] = GetParam();
        Make(w, h);
        std::filesystem::create_directories(OutDir());
    }
    std::string Name(const char* what) {
        auto [w, h] = GetParam();
        return OutDir() + "/showcase_" + what + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    }
};

TEST_P(ShowcaseTest, FlingSwipeAndPopup) {
    auto s = Showcase::Build(10000);
    app->Step();
    ASSERT_TRUE(app->Screenshot(Name("start")));
    EXPECT_EQ(s.list->NumberOfCells(), 10000);

    // Fling the list: it travels on after the finger leaves; only visible rows exist.
    float h = app->screenSize().y / app->designScale();
    app->Drag(Vec2{540, h - 300}, Vec2{540, h - 1000}, 0.12f);
    float released = s.list->ScrollPosition();
    app->StepSeconds(0.5f);
    EXPECT_GT(s.list->ScrollPosition(), released + 200);
    EXPECT_LE(s.list->createdViews(), 12);
    EXPECT_LE(s.list->activeCellViews().size(), 10u);
    app->StepSeconds(1.5f, 0.05f);

    // Swipe the banners to the left: the pager turns to page 1.
    EXPECT_EQ(Showcase::CurrentPage(s), 0);
    float w = app->screenSize().x / app->designScale();
    app->Drag(Vec2{w - 180, 680}, Vec2{w - 780, 690}, 0.25f);
    app->StepSeconds(0.5f);
    EXPECT_EQ(Showcase::CurrentPage(s), 1);
    EXPECT_NEAR(s.pager->ScrollPosition(), s.pager->ScrollRectSize(), 0.5);
    ASSERT_TRUE(app->Screenshot(Name("scrolled")));

    // Popup halfway through its 0.2 s entrance.
    Node* popup = Showcase::ShowPopup(s, 0.2f);
    Node* container = popup->Find("Container");
    app->StepFrames(6);  // 0.1 s
    EXPECT_GT(container->localScale.x, 0.3f);
    EXPECT_LT(container->localScale.x, 0.7f);
    ASSERT_TRUE(app->Screenshot(Name("popup_half")));
    app->StepSeconds(0.2f);
    EXPECT_FLOAT_EQ(container->localScale.x, 1.f);
    ASSERT_TRUE(app->Screenshot(Name("popup")));
    // The backdrop keeps taps from the list below; "Not now" closes the popup.
    int before = s.list->activeCellViews().front()->dataIndex;
    app->Tap(Vec2{w / 2, h - 400});
    EXPECT_EQ(s.list->activeCellViews().front()->dataIndex, before);
    ASSERT_TRUE(app->Tap("Canvas/Popups/CompleteDialog/Container/Close"));
    app->StepSeconds(0.3f);
    EXPECT_EQ(Scene::FindByPath("Canvas/Popups/CompleteDialog"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, ShowcaseTest,
                         ::testing::Values(std::pair{1080, 1920}, std::pair{1536, 2048}),
                         [](const auto& info) { return std::to_string(info.param.first) + "x" + std::to_string(info.param.second); });

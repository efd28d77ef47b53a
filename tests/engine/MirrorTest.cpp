// The right-to-left layout: a mirrored canvas puts every rectangle at its mirrored place, draws
// shapes and directional icons mirrored, keeps pictures and text the right way round, takes
// pointer input at the mirrored places and turns pager swipes round.
#include "EngineFixture.h"
#include "engine/LayoutDirection.h"
#include "engine/Texture.h"
#include "engine/Widgets.h"
#include "ui/layout/ScrollRects.h"
#include "ui/widgets/VectorIcon.h"

using namespace Quorvel::Engine;

namespace {
Node* Box(Node* parent, const char* name, Vec2 pos, Vec2 size) {
    Node* n = Node::Create(name, parent);
    n->anchorMin = n->anchorMax = {0, 1};  // top-left of the canvas
    n->pivot = {0, 1};
    n->anchoredPosition = {pos.x, -pos.y};
    n->sizeDelta = size;
    return n;
}

class MirrorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LayoutDirection::SetRightToLeftSource([this] { return rtl; });
    }
    void TearDown() override {
        LayoutDirection::SetRightToLeftSource(nullptr);
        EngineTest::TearDown();
    }
    bool rtl = true;
};
}  // namespace

TEST_F(MirrorTest, RectanglesTakeTheirMirroredPlaceAndPicturesStayTheRightWayRound) {
    Node* c = MakeCanvas();
    auto* red = Box(c, "Red", {100, 100}, {200, 100})->AddComponent<Shape>();
    red->color = Color::Hex("#FF0000");
    // A picture: left half white, right half black.
    auto tex = Texture::Create(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, x < 2 ? 0xFFFFFFFF : 0xFF000000);
    tex->SetFilterMode(FilterMode::Point);
    auto* pic = Box(c, "Picture", {100, 300}, {200, 200})->AddComponent<RawImage>();
    pic->texture = tex;
    auto* img = Box(c, "Image", {400, 300}, {200, 200})->AddComponent<ImageView>();
    img->texture = tex;
    // A progress bar half full fills from the reading start: the right in a mirrored layout.
    auto* bar = Box(c, "Bar", {100, 600}, {400, 50})->AddComponent<ImageView>();
    bar->color = Color::Hex("#00FF00");
    bar->type = ImageView::Type::Filled;
    bar->fillAmount = 0.5f;
    app->Step();
    const std::uint32_t bg = Pixel(5, 5);

    struct Probe {
        const char* what;
        int x, y;
        std::uint32_t rgb;
        bool background;  // the background instead of rgb
    } probes[] = {
        {"shape at its mirrored place", 1080 - 200, 150, 0xFF0000, false},
        {"nothing at the left-to-right place", 200, 150, 0, true},
        {"raw image: white half on the left", 1080 - 290, 400, 0xFFFFFF, false},
        {"raw image: black half on the right", 1080 - 110, 400, 0x000000, false},
        {"image: white half on the left", 1080 - 590, 400, 0xFFFFFF, false},
        {"image: black half on the right", 1080 - 410, 400, 0x000000, false},
        {"fill starts on the right", 1080 - 150, 625, 0x00FF00, false},
        {"fill's empty half on the left", 1080 - 450, 625, 0, true},
    };
    for (const Probe& p : probes) {
        if (p.background) EXPECT_EQ(Pixel(p.x, p.y), bg) << p.what;
        else EXPECT_EQ(Pixel(p.x, p.y) & 0xFFFFFF, p.rgb) << p.what;
    }

    // The same tree left to right is where it always was.
    rtl = false;
    app->Step();
    EXPECT_EQ(Pixel(200, 150) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(1080 - 200, 150), bg);
    EXPECT_EQ(Pixel(110, 400) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(290, 400) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(Pixel(150, 625) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(MirrorTest, TextAlignsToTheOtherEdgeAndKeepsItsGlyphs) {
    Node* c = MakeCanvas();
    auto* t = Box(c, "Title", {40, 100}, {1000, 100})->AddComponent<Text>();
    t->SetText("Library");
    t->fontSize = 64;
    t->color = Color::Black();
    t->alignment = Text::Align::MiddleLeft;
    app->Step();
    const std::uint32_t bg = Pixel(5, 5);
    // Mirrored: the word ends at the right edge of its rectangle (1040), the left stays empty.
    EXPECT_GT(CountDifferent(1040 - 300, 100, 300, 100, bg), 200);
    EXPECT_EQ(CountDifferent(40, 100, 500, 100, bg), 0);
    // Its glyphs are not mirrored: "L" has its upright at its left, so the first ink on a row
    // through the middle of the word is the word's left edge, at the same offset as left to right.
    auto firstInk = [&](int x0) {
        for (int x = x0; x < 1080; ++x)
            if (R(Pixel(x, 150)) < 100) return x;
        return -1;
    };
    const int rtlStart = firstInk(540);
    rtl = false;
    app->Step();
    EXPECT_GT(CountDifferent(40, 100, 300, 100, bg), 200);
    const int ltrStart = firstInk(0);
    ASSERT_GE(rtlStart, 0);
    ASSERT_GE(ltrStart, 0);
    // The same glyph column of "L": the word's width apart from the two text edges.
    const int width = static_cast<int>(t->preferredWidth());
    EXPECT_NEAR(rtlStart - (1040 - width), ltrStart - 40, 3);
}

TEST_F(MirrorTest, DirectionalIconsTurnRoundOthersDoNot) {
    Node* c = MakeCanvas();
    struct Case {
        const char* icon;
        bool mirrors;
    } cases[] = {{"back", true}, {"chevron", true}, {"play", false}, {"share", false}};
    std::vector<Node*> boxes;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Node* b = Box(c, cases[i].icon, {100.f + 240 * i, 100}, {240, 240});
        auto* icon = b->AddComponent<Quorvel::UI::VectorIcon>();
        icon->icon = cases[i].icon;
        icon->color = Color::Black();
        boxes.push_back(b);
    }
    // Where the ink lies across the middle row of the icon grid against a band near its top (in
    // pixels, relative to the box's left edge on screen): "<" has its point in the middle on the left.
    auto inkShift = [&](bool mirrored) {
        std::vector<float> out;
        auto meanX = [&](int left, int y0, int y1) {
            double sum = 0;
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = left; x < left + 240; ++x)
                    if (R(Pixel(x, y)) < 100) sum += x - left, ++n;
            return n ? static_cast<float>(sum / n) : -1000.f;
        };
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            int left = 100 + 240 * static_cast<int>(i);
            if (mirrored) left = 1080 - left - 240;
            out.push_back(meanX(left, 100 + 115, 100 + 125) - meanX(left, 100 + 50, 100 + 70));
        }
        return out;
    };
    rtl = false;
    app->Step();
    auto ltr = inkShift(false);
    rtl = true;
    app->Step();
    auto mirrored = inkShift(true);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each of these icons is lopsided enough for a mirror to show.
        EXPECT_GT(std::fabs(ltr[i]), 30) << cases[i].icon;
        EXPECT_NEAR(mirrored[i], cases[i].mirrors ? -ltr[i] : ltr[i], 4) << cases[i].icon;
    }
}

TEST_F(MirrorTest, AKeepLeftToRightNodeTakesItsMirroredPlaceButKeepsItsInsideInOrder) {
    Node* c = MakeCanvas();
    Node* strip = Box(c, "Strip", {100, 100}, {400, 100});
    strip->keepLeftToRight = true;
    auto* first = Box(strip, "First", {0, 0}, {100, 100})->AddComponent<Shape>();
    first->color = Color::Hex("#FF0000");
    Node* plain = Box(c, "Plain", {100, 300}, {400, 100});
    auto* second = Box(plain, "First", {0, 0}, {100, 100})->AddComponent<Shape>();
    second->color = Color::Hex("#0000FF");
    app->Step();
    // The strip stands at 580..980; its first cell stays at its left end, 580..680.
    EXPECT_EQ(Pixel(630, 150) & 0xFFFFFF, 0xFF0000u);
    EXPECT_NE(Pixel(930, 150) & 0xFFFFFF, 0xFF0000u);
    // A plain node's first cell goes to its right end, 880..980.
    EXPECT_EQ(Pixel(930, 350) & 0xFFFFFF, 0x0000FFu);
    EXPECT_NE(Pixel(630, 350) & 0xFFFFFF, 0x0000FFu);
    EXPECT_TRUE(plain->IsMirrored());
    EXPECT_FALSE(strip->Find("First")->IsMirrored());
}

TEST_F(MirrorTest, TapsReachButtonsAndLinksAtTheirMirroredPlace) {
    Node* c = MakeCanvas();
    Node* b = Box(c, "Button", {100, 100}, {200, 100});
    b->AddComponent<Shape>()->color = Color::Hex("#3366FF");
    int clicks = 0;
    b->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    Node* n = Box(c, "Notice", {40, 400}, {1000, 200});
    auto* t = n->AddComponent<Text>();
    t->richText = true;
    t->fontSize = 44;
    t->color = Color::Hex("#333333");
    t->alignment = Text::Align::UpperLeft;
    t->SetText(R"(<link="privacy">Privacy</link> and more words here)");
    app->Step();
    app->Tap(Vec2{200, 150});  // the left-to-right place: nothing there
    app->StepFrames(3);
    EXPECT_EQ(clicks, 0);
    app->Tap(Vec2{1080 - 200, 150});
    app->StepFrames(3);
    EXPECT_EQ(clicks, 1);
    // The link is the first word: at the right end of the mirrored line.
    int linkX = -1;
    for (int x = 1040; x > 40 && linkX < 0; --x)
        for (int y = 400; y < 470; y += 2) {
            auto p = Pixel(x, y);
            if (std::abs(R(p) - 0x6C) < 20 && std::abs(G(p) - 0x63) < 20 && B(p) > 200) {
                linkX = x;
                break;
            }
        }
    ASSERT_GT(linkX, 540);
    EXPECT_EQ(t->LinkAt({static_cast<float>(linkX - 20), 1920.f - 430}), "privacy");
    EXPECT_EQ(t->LinkAt({60, 1920.f - 430}), "");
}

TEST_F(MirrorTest, PagerSwipesAndScrollStartFollowTheMirror) {
    Node* c = MakeCanvas();
    Node* view = Box(c, "Pager", {0, 0}, {1080, 400});
    auto* page = view->AddComponent<Quorvel::UI::ScrollRectPage>();
    app->Step();
    struct Case {
        float firstX, secondX;
        int ltr, rtl;
    } cases[] = {
        {400, 150, 2, 0},  // the finger 250 to the left: next page, or the previous one mirrored
        {150, 400, 0, 2},  // 250 to the right
        {300, 250, 1, 1},  // short: stays
    };
    for (bool mirrored : {false, true}) {
        rtl = mirrored;
        app->Step();
        ASSERT_EQ(view->IsMirrored(), mirrored);
        for (const Case& k : cases) {
            page->curCategoryIndex = 1;
            page->categoryCount = 3;
            page->firstX = k.firstX;
            page->secondX = k.secondX;
            EXPECT_EQ(page->TargetPage(), mirrored ? k.rtl : k.ltr) << mirrored << " " << k.firstX << "->" << k.secondX;
        }
    }

    // A horizontal list at its start shows its first item at the reading start.
    Node* bar = Box(c, "Bar", {0, 600}, {500, 100});
    bar->AddComponent<Shape>()->color = Color::Hex("#DDDDDD");
    auto* sr = bar->AddComponent<ScrollRect>();
    Node* content = Node::Create("Content", bar);
    content->anchorMin = {0, 0};
    content->anchorMax = {0, 1};
    content->pivot = {0, 0.5f};
    content->sizeDelta = {1500, 0};
    sr->content = content;
    sr->vertical = false;
    Box(content, "Item0", {0, 0}, {100, 100})->AddComponent<Shape>()->color = Color::Hex("#FF0000");
    sr->SetHorizontalNormalizedPosition(0);
    app->Step();
    EXPECT_EQ(Pixel(1080 - 50, 650) & 0xFFFFFF, 0xFF0000u);
    // Mirrored, the items further on lie to the left: a drag to the right brings them in, and a
    // drag to the left from the start is pulled back.
    app->Drag(Vec2{1000, 650}, Vec2{700, 650}, 0.3f);
    app->StepSeconds(1.f);
    EXPECT_LT(sr->normalizedPosition().x, 0.01f);
    EXPECT_EQ(Pixel(1080 - 50, 650) & 0xFFFFFF, 0xFF0000u);
    app->Drag(Vec2{700, 650}, Vec2{1000, 650}, 0.3f);
    app->StepSeconds(1.f);
    EXPECT_GT(sr->normalizedPosition().x, 0.1f);
    EXPECT_NE(Pixel(1080 - 50, 650) & 0xFFFFFF, 0xFF0000u);
}

// A node made outside a mirrored canvas and moved into it keeping its place takes the canvas's
// direction: upright, not turned over by a scale and rotation that undo the mirror.
TEST_F(MirrorTest, ANodeMovedIntoAMirroredCanvasTakesItsDirection) {
    Node* c = MakeCanvas();
    app->Step();
    Node* loose = Node::Create("Loose");
    loose->sizeDelta = {200, 100};
    loose->SetPosition({300, 900, 0});
    loose->SetParent(c, true);
    EXPECT_TRUE(loose->IsMirrored());
    EXPECT_GT(loose->localScale.x, 0);
    EXPECT_GT(loose->localScale.y, 0);
    EXPECT_NEAR(loose->localRotation, 0, 1e-3);
    EXPECT_NEAR(loose->position().x, 300, 0.01);
    EXPECT_NEAR(loose->position().y, 900, 0.01);
    // Its text reads the right way up: ink in the top half of a capital "T" is its bar.
    auto* t = loose->AddComponent<Text>();
    t->SetText("T");
    t->fontSize = 80;
    t->color = Color::Black();
    app->Step();
    const int top = 1920 - 900 - 40, bottom = 1920 - 900 + 40;
    int barRow = -1, widest = 0;
    for (int y = top; y < bottom; ++y) {
        int n = 0;
        for (int x = 200; x < 400; ++x) n += R(Pixel(x, y)) < 100;
        if (n > widest) widest = n, barRow = y;
    }
    ASSERT_GT(widest, 20);
    EXPECT_LT(barRow, 1920 - 900) << "the bar of the T is at its top";
}

// The scene controller and the fill effect: the pause rule after an absence, floating notices, the
// highlight theme, and the effect's geometry, colours and life.
#include "PaintSceneKit.h"

#include "engine/Render.h"

using namespace PaintTest;
using Quorvel::Engine::Color;
using Quorvel::Engine::Vec2;
using Quorvel::GamePlay::IntPoint;
using Quorvel::GamePlay::Point;

namespace {

class PaintFlow : public PaintSceneTest {
protected:
    void Away(double seconds) {
        app->SetPaused(true);
        app->Step();
        clock += seconds;
        app->SetPaused(false);
        app->Step();
    }
    bool PausePanelShown() const { return Controls()->pausePanel && Controls()->pausePanel->activeInHierarchy(); }
    std::vector<CircleEffectCtrl*> Effects() const {
        auto all = Quorvel::Engine::Scene::FindObjectsOfType<CircleEffectCtrl>(true);
        std::vector<CircleEffectCtrl*> live;
        for (auto* e : all)
            if (e->node()->activeSelf() && !e->IsDestroyed()) live.push_back(e);
        return live;
    }
    static bool Near(const Color& a, int r, int g, int b) {
        return std::abs(a.R8() - r) <= 1 && std::abs(a.G8() - g) <= 1 && std::abs(a.B8() - b) <= 1;
    }
};

TEST_F(PaintFlow, PauseAfterSixSecondsAwayNotFour) {
    Ship("lvpause", GridPlan(64, 64, 4, 4, 3));
    ASSERT_TRUE(Open("lvpause"));
    Away(4);
    EXPECT_FALSE(PausePanelShown());
    EXPECT_TRUE(Paint()->TouchEnabled());
    Away(6);
    EXPECT_TRUE(PausePanelShown());
    EXPECT_FALSE(Paint()->TouchEnabled());
    Controls()->OnResumeBtn();
    EXPECT_TRUE(Paint()->TouchEnabled());
}

TEST_F(PaintFlow, AbsencesTheScreenCausedShowNoPausePanel) {
    Ship("lvshare", GridPlan(64, 64, 4, 4, 3));
    ASSERT_TRUE(Open("lvshare"));
    // The share sheet: one return of any length passes.
    Player()->triggerPause = false;
    Away(60);
    EXPECT_FALSE(PausePanelShown());
    EXPECT_TRUE(Player()->triggerPause);
    // The album permission dialog: the next two returns pass, the third counts again.
    Player()->triggerCount = 2;
    Away(30);
    Away(30);
    EXPECT_FALSE(PausePanelShown());
    EXPECT_EQ(Player()->triggerCount, 0);
    Away(30);
    EXPECT_TRUE(PausePanelShown());
}

TEST_F(PaintFlow, FloatMessagesAndThemeChangesReachTheScreen) {
    BuiltLevel lv = Ship("lvmsg", GridPlan(64, 64, 4, 4, 3));
    ASSERT_TRUE(Open("lvmsg"));
    auto* bus = Quorvel::Module::MessageModule::Instance();
    Quorvel::Engine::Node* pop = Controls()->popCanvas;
    ASSERT_NE(pop, nullptr);
    std::size_t before = pop->childCount();
    bus->PostMessage("FloatMessage", this, Quorvel::Module::TwoEventArgs(std::string("Saved"), 1.5f));
    EXPECT_EQ(pop->childCount(), before + 1);

    // A highlighted zone of colour 1 changes its look with the theme; the masks do not change.
    const auto& z = lv.mark.zones[3];  // colour 1, highlighted
    int y = Paint()->texHeight - 1 - z.centerY;
    std::uint32_t theme2 = Paint()->drawTex->GetPixel(z.centerX, y);
    Game()->highlight = 3;
    bus->PostMessage("HighlightTheme", this, Quorvel::Module::OneEventArgs(3));
    std::uint32_t theme3 = Paint()->drawTex->GetPixel(z.centerX, y);
    EXPECT_NE(theme2, theme3);
    EXPECT_EQ(MaskOfMark(z.centerX, z.centerY), 100);
    // Theme 3 is pink: red well above blue.
    EXPECT_GT(int((theme3 >> 16) & 255), int(theme3 & 255) + 20);
}

TEST_F(PaintFlow, EffectGeometryOfARegion) {
    Ship("lvgeo", GridPlan(100, 100, 4, 4, 3));
    ASSERT_TRUE(Open("lvgeo"));
    // A region spanning columns 10-19 and rows 20-24 of a 100 x 100 picture, tapped at (12, 21).
    std::vector<Point> pts;
    for (int yy = 20; yy <= 24; ++yy)
        for (int x = 10; x <= 19; ++x) pts.emplace_back(std::int32_t(x), std::int32_t(yy));
    Paint()->PaintEffectCircle(pts, IntPoint{10, 20}, IntPoint{19, 24}, 12, 21);
    auto fx = Effects();
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_EQ(fx[0]->node()->localPosition().x, -35.f);
    EXPECT_EQ(fx[0]->node()->localPosition().y, -27.5f);
    EXPECT_EQ(fx[0]->node()->localPosition().z, -1.f);
    EXPECT_EQ(fx[0]->effectImage->texture->width(), 10);
    EXPECT_EQ(fx[0]->effectImage->texture->height(), 5);
    EXPECT_EQ(fx[0]->node()->sizeDelta, (Vec2{10, 5}));
    EXPECT_FLOAT_EQ(fx[0]->effectMaterial.center.x, 0.2f);
    EXPECT_FLOAT_EQ(fx[0]->effectMaterial.center.y, 0.2f);
    // The points were moved to the box: the first one is (0, 0).
    EXPECT_EQ(pts.front(), (Point(std::int16_t(0), std::int16_t(0))));
    EXPECT_EQ(pts.back(), (Point(std::int16_t(9), std::int16_t(4))));

    // A one-pixel region: a 1 x 1 texture and the start point (0, 0).
    std::vector<Point> one{Point(std::int32_t(40), std::int32_t(60))};
    Paint()->PaintEffectCircle(one, IntPoint{40, 60}, IntPoint{40, 60}, 40, 60);
    fx = Effects();
    ASSERT_EQ(fx.size(), 2u);
    auto* small = fx[0]->effectImage->texture->width() == 1 ? fx[0] : fx[1];
    EXPECT_EQ(small->effectImage->texture->height(), 1);
    EXPECT_EQ(small->effectMaterial.center, (Vec2{0, 0}));
    // Nothing filled: nothing played.
    std::vector<Point> none;
    Paint()->PaintEffectCircle(none, IntPoint{100, 100}, IntPoint{0, 0}, 5, 5);
    EXPECT_EQ(Effects().size(), 2u);
    // Each lives 1.1 s.
    StepSeconds(1.2f);
    EXPECT_TRUE(Effects().empty());
}

TEST_F(PaintFlow, EffectWearsTheThemeColoursAndWashesFromTheTap) {
    BuiltLevel lv = Ship("lvfx", GridPlan(64, 64, 2, 2, 2));
    ASSERT_TRUE(Open("lvfx"));
    Game()->highlight = 3;
    const auto& z = lv.mark.zones[0];  // colour 1, 30 x 30 pixels from (1, 1)
    int y = Paint()->texHeight - 1 - z.centerY;
    // Tapped at the zone's left edge.
    ASSERT_TRUE(Paint()->HandleColor(2, y, ScreenOfPixel(2, y)));
    auto fx = Effects();
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_TRUE(Near(fx[0]->effectMaterial.evenColor, 221, 87, 127));
    EXPECT_TRUE(Near(fx[0]->effectMaterial.oddColor, 254, 190, 209));
    const auto& tex = *fx[0]->effectImage->texture;
    auto alphaAt = [&](int x) { return tex.GetPixel(x, tex.height() / 2) >> 24; };
    // At first the whole region is covered in the light theme colour.
    EXPECT_EQ(alphaAt(0), 255u);
    EXPECT_EQ(alphaAt(tex.width() - 1), 255u);
    EXPECT_EQ(tex.GetPixel(tex.width() - 1, 0) & 0xFFFFFF, 0xFEBED1u);
    // Partway the colour shows near the tap while the far side is still covered.
    StepSeconds(0.3f);
    EXPECT_EQ(alphaAt(0), 0u);
    EXPECT_EQ(alphaAt(tex.width() - 1), 255u);
    StepSeconds(0.9f);
    EXPECT_TRUE(Effects().empty());
}

TEST_F(PaintFlow, NoEffectWithTheFillAnimationOff) {
    BuiltLevel lv = Ship("lvnofx", GridPlan(64, 64, 4, 4, 1));
    ASSERT_TRUE(Open("lvnofx"));
    Game()->fillAnim = false;
    for (int k = 0; k < 4; ++k) {
        const auto& z = lv.mark.zones[std::size_t(k)];
        TapMark(z.centerX, z.centerY);
        EXPECT_TRUE(Paint()->paintProgress->HasFilled(z.uid));
    }
    EXPECT_TRUE(Effects().empty());
    EXPECT_EQ(Quorvel::Engine::Scene::FindObjectsOfType<CircleEffectCtrl>(true).size(), 1u);  // the template
}

}  // namespace

namespace {

TEST_F(PaintFlow, PinchWheelAndDragMoveTheCameraOnlyWhileTouchIsOn) {
    Ship("lvcam", GridPlan(256, 256, 8, 8, 4));
    ASSERT_TRUE(Open("lvcam"));
    auto& es = Quorvel::Engine::EventSystem::Get();
    auto* cam = Paint()->mainCamera;
    const float fit = cam->orthographicSize;
    const Vec2 mid = ScreenOfPixel(128, 128);
    // Two fingers moving apart zoom in about their midpoint.
    es.PointerDown(1, mid - Vec2{40, 0});
    es.PointerDown(2, mid + Vec2{40, 0});
    for (int i = 1; i <= 10; ++i) {
        es.PointerMove(1, mid - Vec2{40.f + 8 * i, 0});
        es.PointerMove(2, mid + Vec2{40.f + 8 * i, 0});
        app->Step();
    }
    es.PointerUp(1, mid);
    es.PointerUp(2, mid);
    app->Step();
    EXPECT_LT(cam->orthographicSize, fit * 0.75f);
    // Zoomed in, a drag pans (near the fitted size the picture only moves within its margins).
    const auto before = cam->node()->position();
    app->Drag({540, 900}, {440, 800}, 0.2f);
    EXPECT_NE(cam->node()->position().x, before.x);
    // The wheel zooms back out.
    const float pinched = cam->orthographicSize;
    es.Wheel(mid, -3);
    app->Step();
    EXPECT_GT(cam->orthographicSize, pinched);
    // With input off (a hint's flight, a panel) nothing moves the camera.
    Paint()->DisableTouch();
    const float size = cam->orthographicSize;
    const auto pos = cam->node()->position();
    es.Wheel(mid, 3);
    app->Drag({540, 900}, {300, 700}, 0.2f);
    EXPECT_EQ(cam->orthographicSize, size);
    EXPECT_EQ(cam->node()->position(), pos);
    EXPECT_FALSE(Paint()->paintFlowCtrl->IsDragging());
}

class TabletPaintFlow : public PaintFlow {
protected:
    void SetUp() override {
        screenWidth = 768;  // half of 1536 x 2048
        screenHeight = 1024;
        services.system->screen = {1536, 2048, 264, true};
        PaintFlow::SetUp();
    }
};

TEST_F(TabletPaintFlow, TheWholePictureFitsBetweenTheControlsOnATablet) {
    Ship("lvtab", GridPlan(200, 150, 8, 6, 5));
    ASSERT_TRUE(Open("lvtab"));
    EXPECT_TRUE(Game()->isThree);
    // The popup canvas of a tablet matches the screen's height.
    auto* scaler = Controls()->popCanvas->GetComponent<Quorvel::Engine::CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->matchWidthOrHeight, 1.f);
    Vec2 lo = ScreenOfPixel(0, 0), hi = ScreenOfPixel(199, 149);
    Vec2 screen = app->screenSize();
    EXPECT_GE(lo.x, 0);
    EXPECT_LE(hi.x, screen.x);
    const float s = app->designScale();
    EXPECT_GE(lo.y, Quorvel::PaintFlowCtrl::BottomReserved * s - 1);
    EXPECT_LE(hi.y, screen.y - Quorvel::PaintFlowCtrl::TopReserved * s + 1);
    app->Step();
    Shot("tablet_ready");
    // Every number is drawn (the digit atlas outlives the renderers of earlier tests).
    EXPECT_EQ(Paint()->numberContainer2->lastDrawnLabels, 48);
    int dark = 0;
    const Vec2 c = ScreenOfPixel(12, 149 - 12);  // the first cell's centre, its number
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -8; dx <= 8; ++dx) {
            std::uint32_t px = 0;
            SDL_Rect rc{int(c.x) + dx, int(screen.y - c.y) + dy, 1, 1};
            SDL_RenderReadPixels(app->renderer()->sdl(), &rc, SDL_PIXELFORMAT_ARGB8888, &px, 4);
            dark += ((px >> 16) & 255) < 90 && ((px >> 8) & 255) < 90;
        }
    EXPECT_GT(dark, 10);
}

}  // namespace

namespace {

TEST_F(PaintFlow, OpeningThePaintSceneReleasesTheGalleryThumbnails) {
    Ship("lvpool", GridPlan(64, 64, 4, 4, 3));
    auto* pool = Quorvel::Module::ImageLoadModule::Instance();
    pool->Init();  // as an earlier launch of the process left it: the launch does not empty it again
    pool->AddTexture("v1", Quorvel::Engine::Texture::Create(4, 4));
    pool->AddTexture("v2", Quorvel::Engine::Texture::Create(4, 4));
    ASSERT_EQ(pool->PoolCount(), 2u);
    ASSERT_TRUE(Open("lvpool"));
    EXPECT_EQ(pool->PoolCount(), 0u);
    EXPECT_TRUE(pool->isInited);
}

}  // namespace

// Screenshots of the paint screen's controls and windows at phone and tablet sizes, for the eye,
// with checks that the main elements are where they should be.
#include "paint_ui/PaintScreenKit.h"

#include "paint/model/PaintProgress.h"
#include "ui/popup/UIOptions.h"

using namespace QuorvelTest;
using namespace Quorvel;

// Walks one visit per screen size through loading, painting, quitting, pausing and ending, with a
// picture at each stage. The steps build on each other: a panel is closed before the next opens,
// so reordering them changes what later pictures show.
TEST_F(PaintScreenTest, ScreensAtPhoneAndTabletSizes) {
    for (const ScreenSize& s : kScreenSizes) {
        MakeApp(s.w, s.h);
        posted.clear();
        // Stored before Build so that the bar has a percentage to show. The 37 is unrelated to the
        // five zones filled below, which lets the later check for 0.37 tell the stored value from
        // one computed from the zones.
        Module::PlayerModule::Instance()->progressDictArchive.set("v01868", 37);
        Build();
        std::string tag = s.name;
        Shot(tag + "_loading");
        auto marks = MakeMarks(Palette(12));
        GamePlay::PaintProgress progress;
        for (int z = 1; z <= 3; ++z) progress.AddFilled(z);
        for (int z = 9; z <= 10; ++z) progress.AddFilled(z);
        std::vector<std::int32_t> list;
        for (auto& sk : marks.sketches) list.push_back(sk.id);
        // The cells are set up with colours and filled zones before the controller gets the zone
        // count; three frames then pass before the picture.
        cells->Init(list, marks, progress);
        ctrl->Init(marks.ZoneCount());
        app->StepFrames(3);
        Shot(tag + "_painting");
        // The bar shows the stored percentage before any tap.
        EXPECT_NEAR(ctrl->ProgressBarValue(), 0.37f, 1e-4f);
        ctrl->ClickAnimation(app->screenSize() * 0.5f, Engine::Color::Rgb(239, 71, 111));
        app->StepFrames(3);
        Shot(tag + "_click");
        ctrl->OnBackBtn();
        // Four steps of 0.075 s rather than one jump, so the panel's animation runs over several
        // frames before the picture.
        app->StepSeconds(0.3f, 0.075f);
        Shot(tag + "_quit");
        ctrl->OnDislikeBtn();
        app->Step();
        Shot(tag + "_quit_disliked");
        // Closes and reopens the quit panel after the dislike, to picture how it looks the second
        // time.
        ctrl->OnBackCancel();
        ctrl->OnBackBtn();
        app->StepSeconds(0.3f, 0.075f);
        Shot(tag + "_quit_again");
        ctrl->OnBackCancel();
        ctrl->ShowPausePanel();
        app->StepSeconds(0.3f, 0.075f);
        Shot(tag + "_pause");
        ctrl->OnResumeBtn();
        // Begin and End are called back to back, without frames between them, so the picture shows
        // the ending 0.4 s later.
        ctrl->SetFinishBegin();
        ctrl->SetFinishEnd();
        app->StepSeconds(0.4f, 0.1f);
        Shot(tag + "_ending");
        Module::PrefabModule::Instance()->PopFloatWarning(ctrl->popCanvas, 1.5f, "Saved to your photo album!");
        app->StepSeconds(0.5f, 0.1f);
        Shot(tag + "_float");
        // The scene is emptied and stepped once before the next size makes its own app.
        Engine::Scene::DestroyAll();
        app->Step();
    }
}

TEST_F(PaintScreenTest, WindowsEnterWithTheirAnimations) {
    for (const ScreenSize& s : kScreenSizes) {
        MakeApp(s.w, s.h);
        Build();
        auto marks = MakeMarks(Palette(6));
        cells->Init({1, 2, 3, 4, 5, 6}, marks, GamePlay::PaintProgress());
        ctrl->Init(marks.ZoneCount());
        std::string tag = s.name;
        auto* f = Module::PrefabModule::Instance();
        Engine::Node* pop = ctrl->popCanvas;
        // Each window is opened by a function, not up front, so it is created when its turn comes
        // and after the one before it was destroyed.
        struct Win {
            const char* name;
            std::function<Engine::Node*()> open;
        };
        const Win wins[] = {
            {"confirm", [&] { return f->PopConfirmWarning(pop, "REPAINT", "DELETE_WARNING", {})->node(); }},
            {"warning", [&] { return f->PopWarningDialog(pop, Module::LocaleModule::Instance()->GetLocale("NETWORK_WARNING"))->node(); }},
            {"first", [&] { return f->PopFirstLevelNotify(pop)->node(); }},
            {"notice", [&] { return f->PopNotifyWithTexture(pop, "v01868", UI::NotifyType::Finish)->node(); }},
            {"gdpr", [&] { return f->PopGDPRWarning(pop); }},
            {"options", [&] { return f->PopOptionWindow(pop)->node(); }},
            {"about", [&] { return f->PopAboutWindow(pop)->node(); }},
            {"rate", [&] {
                 auto* w = f->PopRateDialog(pop);
                 // The star is chosen before the first frame, so both pictures of the dialog are
                 // taken with four stars given. OnStar is called on the concrete dialog type,
                 // hence the cast.
                 dynamic_cast<UI::UIRateDialog*>(w)->OnStar(4);
                 return w->node();
             }},
        };
        for (const Win& w : wins) {
            Engine::Node* n = w.open();
            ASSERT_NE(n, nullptr) << w.name;
            // One step of 0.1 s catches the window while it is still entering. The 0.2 s after the
            // first picture bring it to 0.3 s, by which time the scale must be exactly 1.
            app->Step(0.1f);
            Shot(tag + "_win_" + w.name + "_entering");
            app->StepSeconds(0.2f, 0.1f);
            Shot(tag + "_win_" + w.name);
            // Entered: the card stands at full size (or in place, for the privacy notice).
            if (auto* pw = n->GetComponent<UI::UIPopupWindow>()) {
                EXPECT_FLOAT_EQ(pw->container->localScale.x, 1.f) << w.name;
            }
            // The window is removed and a frame run before the next opens, so the pictures do not
            // overlap.
            Engine::Node::Destroy(n);
            app->Step();
        }
        f->PopFloatWarning(pop, 1.5f, Module::LocaleModule::Instance()->GetLocale("SAVED_DESC"));
        // Both floating messages are opened together so that one picture shows whether they
        // collide.
        f->PopFloatDownWarning(pop, 1.5f, Module::LocaleModule::Instance()->GetLocale("NEW_PIC_LOADED"));
        app->StepSeconds(0.5f, 0.1f);
        Shot(tag + "_win_floats");
        ctrl->SetFinishBegin();
        ctrl->SetFinishEnd();
        // The effect is opened over the ending panel and pictured twice, 0.6 s and 1.2 s after its
        // start, as the two name endings say.
        f->PopWinfx(pop);
        app->StepSeconds(0.6f, 0.1f);
        Shot(tag + "_winfx_06");
        app->StepSeconds(0.6f, 0.1f);
        Shot(tag + "_winfx_12");
        Engine::Scene::DestroyAll();
        app->Step();
    }
}

// Screenshots of the gallery's windows at phone and tablet sizes, for the eye
// (build/test-output/ui_windows/), with checks that each window stands inside the screen.
#include "ui_windows/WindowsKit.h"

#include "ui/popup/UINotices.h"
#include "ui/popup/UIOptions.h"
#include "ui/popup/UISideFloatNotify.h"

using namespace QuorvelTest;
using namespace Quorvel;

namespace {

// Every window is popped on the shared canvas, stepped for a while, then snapped and removed
// before the next one. The checks run before Snap and use EXPECT, so a misplaced window still gets
// its picture.
class WindowsLookTest : public WindowsTest {
protected:
    // The window's card lies inside the screen; a bottom sheet may run past the bottom edge (its lower corners hidden).
    void ExpectOnScreen(Engine::Node* card, const std::string& what, bool sheet = false) {
        // Only c[0] and c[2] are read, as the lowest and highest corner, with y growing upward:
        // the bottom edge that a sheet may cross is c[0].y. Half a unit of slack absorbs rounding.
        Engine::Vec2 c[4];
        card->GetWorldCorners(c);
        Engine::Vec2 s = app->screenSize();
        EXPECT_GE(c[0].x, -0.5f) << what;
        if (!sheet) {
            EXPECT_GE(c[0].y, -0.5f) << what;
        }
        EXPECT_LE(c[2].x, s.x + 0.5f) << what;
        EXPECT_LE(c[2].y, s.y + 0.5f) << what;
    }
    // Steps the app until the preview has its texture, for at most 200 rounds: 4 seconds of app
    // time and at least 400 ms of real time. The real delay gives loading outside the app's clock
    // a chance to finish. Running out of rounds is not reported here, so a caller that needs the
    // texture must check it.
    void Loaded(UI::UINotifyWithTexture* w) {
        for (int i = 0; i < 200 && !w->previewImage->texture; ++i) {
            app->Step(0.02f);
            SDL_Delay(2);
        }
    }
};
}  // namespace

TEST_F(WindowsLookTest, WindowsAtPhoneAndTabletSizes) {
    for (const ScreenSize& s : kScreenSizes) {
        Resize(s.w, s.h);
        // The size's name starts each picture's name, so the sizes do not overwrite each other.
        const std::string tag = s.name;
        MakeWork("v01920", 45);
        MakeWork("v01921", 100);

        auto* progress = F()->PopNotifyWithTexture(canvas, "v01920", UI::NotifyType::Progress);
        ASSERT_NE(progress, nullptr);
        Loaded(progress);
        app->StepSeconds(0.3f, 0.05f);
        ASSERT_NE(progress->previewImage->texture, nullptr) << tag;
        ExpectOnScreen(progress->container, tag + " notice");
        Snap(tag + "_notice_progress");
        progress->OnRepaintBtn();
        app->StepSeconds(0.3f, 0.05f);
        Snap(tag + "_notice_repaint_confirm");
        progress->HideForce();
        app->Step();

        auto* finish = F()->PopNotifyWithTexture(canvas, "v01921", UI::NotifyType::Finish);
        Loaded(finish);
        app->StepSeconds(0.3f, 0.05f);
        Snap(tag + "_notice_finish");
        finish->HideForce();
        app->Step();

        auto* options = F()->PopOptionWindow(canvas);
        app->StepSeconds(0.3f, 0.05f);
        ExpectOnScreen(options->container, tag + " options");
        Snap(tag + "_options");
        Engine::Node::Destroy(options->node());
        app->Step();

        // With 0 no star is pressed, so that picture shows the dialog as it opens.
        for (int stars : {0, 3, 4, 5}) {
            auto* rate = dynamic_cast<UI::UIRateDialog*>(F()->PopRateDialog(canvas));
            if (stars) rate->OnStar(stars);
            app->StepSeconds(0.3f, 0.05f);
            ExpectOnScreen(rate->container, tag + " rating");
            Snap(tag + "_rate_" + std::to_string(stars));
            Engine::Node::Destroy(rate->node());
            app->Step();
        }

        Engine::Node* gdpr = F()->PopGDPRWarning(canvas);
        app->StepFrames(2);
        ExpectOnScreen(gdpr->Find("Card"), tag + " privacy", true);
        Snap(tag + "_privacy");
        Engine::Node::Destroy(gdpr);
        app->Step();

        Engine::Node* side = F()->CreateObject("SideFloatNotify");
        side->SetParent(canvas, false);
        side->GetComponent<UISideFloatNotify>()->SetData("v01920");
        // Small steps with real pauses come first, so the picture can load before the longer
        // stretch of app time below.
        for (int i = 0; i < 10; ++i) {
            app->Step(0.01f);
            SDL_Delay(3);
        }
        app->StepSeconds(1.1f, 0.05f);
        ExpectOnScreen(side, tag + " side notice");
        Snap(tag + "_side_notice");
        Engine::Node::Destroy(side);
        app->Step();
    }
}

// The locale is set before the window is created. The pictures are the only result here, as no
// position is checked.
TEST_F(WindowsLookTest, PrivacyNoticeInArabicAndJapanese) {
    for (const char* lang : {"locale_ar", "locale_jp"}) {
        Module::LocaleModule::Instance()->SetLocale(lang);
        Engine::Node* gdpr = F()->PopGDPRWarning(canvas);
        app->StepFrames(2);
        Snap(std::string("phone_privacy_") + lang);
        Engine::Node::Destroy(gdpr);
        app->Step();
    }
}

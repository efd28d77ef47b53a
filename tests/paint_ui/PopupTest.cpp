// Windows of the factory: entrances and exits of the four kinds, the factory's placement, its
// archive reading, and the notices built on it.
#include "engine/Font.h"
#include "paint_ui/UiFixture.h"

#include <chrono>
#include <fstream>

#include "engine/Template.h"
#include "base/Image.h"
#include "ui/popup/PanelInterfaces.h"
#include "ui/popup/PrefabModule.h"
#include "ui/popup/UIAbout.h"
#include "ui/popup/UISheetPrint.h"
#include "app/SheetExport.h"
#include "ui/popup/UIOptions.h"

using namespace QuorvelTest;
using namespace Quorvel;
using UI::UIPopupWindow;

namespace {

// A gallery panel as the gallery will make one.
class TestPanel : public Engine::Component, public UI::IGalleryPanel {
public:
    // The calls are recorded in order, so a test can check that the data is set before the panel
    // is shown.
    void SetData() override { calls.push_back("SetData"); }
    void Show() override { calls.push_back("Show"); }
    std::vector<std::string> calls;
};

// Builds the JSON text of a window template: a root stretched over its parent and a 400 by 300
// child "Box" that the popup names as its container, the node the tests watch move and scale. A
// negative interval leaves the field out, so the component keeps its own default.
std::string Window(const char* name, int type, float interval = -1) {
    Engine::TemplateJson j = {
        {"name", name},
        {"rect", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"size", {0, 0}}}},
        {"components", Engine::TemplateJson::array({{{"type", "UIPopupWindow"}, {"popupType", type}, {"container", "Box"}}})},
        {"children", Engine::TemplateJson::array({{{"name", "Box"}, {"rect", {{"size", {400, 300}}}},
                                                   {"components", Engine::TemplateJson::array({{{"type", "Shape"}}})}}})}};
    // Index 0 is the UIPopupWindow, the root's sole component.
    if (interval >= 0) j["components"][0]["interval"] = interval;
    return j.dump();
}

class WindowTest : public UiTest {
protected:
    // The bundles have to be complete before MakeApp, because the application starts reading and
    // decoding them as it comes up. The canvas is made afterwards and serves as the parent for the
    // windows of the tests.
    void SetUp() override {
        // The shipped templates plus a few windows of each kind and a gallery panel.
        Engine::ComponentRegistry::Register("TestPanel", [] { return std::make_unique<TestPanel>(); }, typeid(TestPanel));
        auto entries = FolderEntries(SourceDir() + "/assets/templates", ".json");
        entries["ScaleWindow"] = Window("ScaleWindow", 1);
        entries["LeftWindow"] = Window("LeftWindow", 2);
        entries["RightWindow"] = Window("RightWindow", 3);
        entries["PlainWindow"] = Window("PlainWindow", 0);
        entries["SlowWindow"] = Window("SlowWindow", 1, 0.5f);
        entries["HomePanel"] = R"({"name":"HomePanel","components":[{"type":"TestPanel"}]})";
        Engine::Image dot;
        dot.width = dot.height = 2;
        dot.layout = Engine::PixelLayout::RGBA;
        // 2 by 2 pixels of 4 bytes make 16, all 255: opaque white.
        dot.pixels.assign(16, 255);
        auto png = Engine::EncodePng(dot);
        entries["dot"] = std::string(png->begin(), png->end());
        // A picture cut short after its header: refused, the others still there.
        entries["cut"] = std::string(png->begin(), png->begin() + 40);
        WriteZip(dir / "assets/b.bundle", FolderEntries(SourceDir() + "/assets/strings", ".json"));
        WriteZip(dir / "assets/c.bundle", entries);
        MakeApp(1080, 1920);
        canvas = Engine::Node::Create("Canvas");
        canvas->AddComponent<Engine::Canvas>();
        canvas->AddComponent<Engine::CanvasScaler>();
    }
    Module::PrefabModule* F() { return Module::PrefabModule::Instance(); }
    // Creates a window from its template and puts it under the canvas without showing it, so a
    // test can inspect it or choose when to call Show. Returns null when the template cannot be
    // made or has no popup component on its root.
    UIPopupWindow* Spawn(const std::string& name) {
        Engine::Node* n = F()->CreateObject(name);
        if (!n) return nullptr;
        n->SetParent(canvas, false);
        return n->GetComponent<UIPopupWindow>();
    }
    // A destroyed node may leave the reference empty or still be reachable but marked destroyed;
    // both count as gone. Tests hold such a reference because the raw window pointer must not be
    // used once its node is destroyed.
    static bool Gone(const Engine::Ref<Engine::Node>& n) { return !n.get() || n.get()->IsDestroyed(); }
    Engine::Node* canvas = nullptr;
};
}  // namespace

TEST_F(WindowTest, ScaleWindowGrowsInAFifthOfASecondAndShrinksToAFifthOnItsWayOut) {
    UIPopupWindow* w = Spawn("ScaleWindow");
    ASSERT_NE(w, nullptr);
    Engine::Ref<Engine::Node> root(w->node());
    w->Show();
    EXPECT_FLOAT_EQ(w->container->localScale.x, 0.f);
    // Halfway through the default interval of 0.2 s the scale has to lie strictly between its two
    // ends.
    app->StepSeconds(0.1f, 0.02f);
    float mid = w->container->localScale.x;
    EXPECT_GT(mid, 0.f);
    EXPECT_LT(mid, 1.f);
    // Brings the total to 0.24 s, a little past the interval, so that the last frame of the
    // entrance has run.
    app->StepSeconds(0.14f, 0.02f);
    EXPECT_FLOAT_EQ(w->container->localScale.x, 1.f);
    w->Hide();
    float smallest = 1;
    // The scale is read before each step and Gone is tested before each read, so a destroyed
    // container is never touched. Twenty frames of 0.02 s allow 0.4 s, twice the interval, before
    // the loop gives up.
    for (int i = 0; i < 20 && !Gone(root); ++i) {
        smallest = std::min(smallest, w->container->localScale.x);
        app->Step(0.02f);
    }
    EXPECT_TRUE(Gone(root));
    EXPECT_GE(smallest, 0.2f - 1e-4f) << "never below a fifth";
    // Together with the lower bound this shows that the shrinking really came close to 0.2 before
    // the window was destroyed, and did not stop early.
    EXPECT_LT(smallest, 0.3f);
}

TEST_F(WindowTest, SlidesTravelOneDesignWidthInAndOut) {
    struct Case {
        const char* name;
        float enterFrom, leaveTo;
    };
    // Each window leaves to the side it came from: LeftWindow goes from 1080 to 0 and back to
    // 1080, RightWindow does the same with -1080. The distance is the 1080 width passed to
    // MakeApp.
    const Case cases[] = {{"LeftWindow", 1080, 1080}, {"RightWindow", -1080, -1080}};
    for (const Case& c : cases) {
        UIPopupWindow* w = Spawn(c.name);
        ASSERT_NE(w, nullptr);
        Engine::Ref<Engine::Node> root(w->node());
        w->Show();
        EXPECT_FLOAT_EQ(w->container->localPosition().x, c.enterFrom) << c.name;
        // 0.26 s outlasts the default interval of 0.2 s, so the window has come to rest at the
        // centre.
        app->StepSeconds(0.26f, 0.02f);
        EXPECT_FLOAT_EQ(w->container->localPosition().x, 0.f) << c.name;
        w->Hide();
        float last = 0;
        // The position is taken before each step, so after the loop it holds the value from the
        // last frame in which the window was alive.
        while (!Gone(root)) {
            last = w->container->localPosition().x;
            app->Step(0.02f);
        }
        EXPECT_NEAR(last, c.leaveTo, 1.f) << c.name;
    }
}

TEST_F(WindowTest, TheTemplatesIntervalAndThePlainKind) {
    UIPopupWindow* slow = Spawn("SlowWindow");
    ASSERT_NE(slow, nullptr);
    EXPECT_FLOAT_EQ(slow->interval, 0.5f);
    slow->Show();
    // 0.3 s would be enough for the default 0.2 s but not for the template's 0.5 s, so a scale
    // still below 1 shows that the template's value is used.
    app->StepSeconds(0.3f, 0.02f);
    EXPECT_LT(slow->container->localScale.x, 1.f);

    UIPopupWindow* plain = Spawn("PlainWindow");
    // PlainWindow's template carries no interval, so this is the component's own default.
    EXPECT_FLOAT_EQ(plain->interval, 0.2f);
    plain->Show();
    // No time has passed since Show: the plain kind has no entrance and stands at full size at
    // once.
    EXPECT_FLOAT_EQ(plain->container->localScale.x, 1.f);
    Engine::Ref<Engine::Node> root(plain->node());
    plain->Hide();
    // There is no exit to wait for either; a single frame is enough for the window to go.
    app->Step();
    EXPECT_TRUE(Gone(root));
}

TEST_F(WindowTest, HideForceDuringTheExitDestroysAtOnceAndHidingTwiceDestroysOnce) {
    UIPopupWindow* w = Spawn("ScaleWindow");
    Engine::Ref<Engine::Node> root(w->node());
    w->Show();
    app->StepSeconds(0.25f, 0.05f);
    w->Hide();
    // One frame into the exit, so HideForce meets a window that is already shrinking.
    app->Step(0.05f);
    w->HideForce();
    // Just 0.06 s have passed since Hide, well short of the 0.2 s exit, so it is HideForce that
    // ended the window.
    app->Step(0.01f);
    EXPECT_TRUE(Gone(root));

    UIPopupWindow* w2 = Spawn("ScaleWindow");
    Engine::Ref<Engine::Node> root2(w2->node());
    // The id is kept now because it can no longer be asked of the window once that is destroyed.
    const std::string hideId = w2->HideTweenId();
    w2->Show();
    app->StepSeconds(0.25f, 0.05f);
    w2->Hide();
    app->Step(0.05f);
    // The second Hide arrives while the first one's tween is running; it must neither keep the
    // window alive nor leave a tween behind under this id.
    w2->Hide();
    app->StepSeconds(0.3f, 0.05f);
    EXPECT_TRUE(Gone(root2));
    EXPECT_FALSE(Engine::Tweens::IsTweening(hideId));
}

TEST_F(WindowTest, HideOfAnInactiveWindowOnlyRunsItsHook) {
    UIPopupWindow* w = Spawn("ScaleWindow");
    w->node()->SetActive(false);
    Engine::Ref<Engine::Node> root(w->node());
    w->Hide();
    w->HideForce();
    app->Step();
    // Neither Hide nor HideForce destroys a window whose node is inactive; it is still there after
    // the next frame.
    EXPECT_FALSE(Gone(root));
}

TEST_F(WindowTest, ConfirmationsStackAndRunTheirActionOnConfirm) {
    int ran = 0;
    // The actions add different amounts, 1 here and 10 for the second, so the sum tells which of
    // them ran and how often.
    auto* first = F()->PopConfirmWarning(canvas, "REPAINT", "DELETE_WARNING", [&] { ++ran; });
    auto* second = F()->PopConfirmWarning(canvas, "DELETE", "DELETE_WARNING", [&] { ran += 10; });
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_GT(second->node()->GetSiblingIndex(), first->node()->GetSiblingIndex()) << "the later one on top";
    // The title gets a question mark after the translated text, while the description is shown as
    // translated.
    EXPECT_EQ(first->titleText->text(), Module::LocaleModule::Instance()->GetLocale("REPAINT") + "?");
    EXPECT_EQ(first->descText->text(), Module::LocaleModule::Instance()->GetLocale("DELETE_WARNING"));
    // Filled over the parent.
    EXPECT_EQ(first->node()->anchorMin, (Engine::Vec2{0, 0}));
    EXPECT_EQ(first->node()->anchorMax, (Engine::Vec2{1, 1}));
    EXPECT_EQ(first->node()->sizeDelta, (Engine::Vec2{0, 0}));
    // Gives both entrances time to finish, so the picture and the taps find the buttons in their
    // final place.
    app->StepSeconds(0.3f, 0.05f);
    Shot("confirm_two_stacked");
    ASSERT_TRUE(app->Tap(second->confirmBtn->node()->Path()));
    // The action runs with the tap itself and does not wait for the window's exit.
    EXPECT_EQ(ran, 10);
    Engine::Ref<Engine::Node> root(second->node());
    app->StepSeconds(0.3f, 0.05f);
    EXPECT_TRUE(Gone(root));
    // The lower window can be tapped now that the one covering it is gone. Cancel closes it
    // without its action, so the sum stays at 10 and does not become 11.
    ASSERT_TRUE(app->Tap(first->cancelBtn->node()->Path()));
    EXPECT_EQ(ran, 10);
}

TEST_F(WindowTest, GalleryPanelsGoUnderWhatIsAlreadyOpen) {
    auto* popup = F()->PopConfirmWarning(canvas, "REPAINT", "DELETE_WARNING", {});
    Engine::Node* panel = F()->PopHomePanel(canvas);
    ASSERT_NE(panel, nullptr);
    // The panel is created after the popup yet takes index 0, the bottom of the canvas, so an open
    // popup stays visible above it.
    EXPECT_EQ(panel->GetSiblingIndex(), 0);
    EXPECT_GT(popup->node()->GetSiblingIndex(), panel->GetSiblingIndex());
    // Comparing the whole list checks the order and also that each call came just once.
    EXPECT_EQ(panel->GetComponent<TestPanel>()->calls, (std::vector<std::string>{"SetData", "Show"}));
}

TEST_F(WindowTest, CelebrationLeavesNothingBehind) {
    // Counting the nodes of the whole scene also catches a child or helper node that would outlive
    // the effect's root.
    std::size_t before = Engine::Scene::NodeCount();
    Engine::Node* fx = F()->PopWinfx(canvas);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->localPosition().y, 500.f);
    EXPECT_EQ(fx->localScale.x, 400.f);
    // The effect is still there at 2.9 s and completely gone at 3.1 s, so its life lies between
    // the two.
    app->StepSeconds(2.9f, 0.1f);
    EXPECT_GT(Engine::Scene::NodeCount(), before);
    app->StepSeconds(0.2f, 0.1f);
    EXPECT_EQ(Engine::Scene::NodeCount(), before);
}

TEST_F(WindowTest, TexturesAndTemplatesOfTheArchive) {
    {
        // The pictures decode in the background from the start; the first ask waits for them.
        LogCapture pictures;
        // "cut" keeps 40 bytes of a PNG: the 8-byte signature, the 25-byte header chunk and 7
        // bytes of what follows. The size can be read, the pixels cannot, and the answer is null.
        EXPECT_EQ(F()->GetTexture("cut"), nullptr);
        EXPECT_EQ(pictures.CountContaining(Engine::LogLevel::Warning, "picture cut cannot be decoded"), 1);
    }
    EXPECT_NE(F()->GetTexture("dot"), nullptr);
    EXPECT_EQ(F()->GetTexture("no_such_picture"), nullptr);
    LogCapture log;
    EXPECT_EQ(F()->CreateObject("NoSuchWindow"), nullptr);
    // An unknown template gives null and one error that names it, so a misspelt name can be found
    // in the log.
    EXPECT_EQ(log.CountContaining(Engine::LogLevel::Error, "NoSuchWindow"), 1);
    // This call also puts the ConfirmWarning template in memory, which the check after the
    // bundle's removal relies on.
    EXPECT_EQ(F()->PopConfirmWarning(canvas, "A", "B", {}) != nullptr, true);
    // A template is read from the archive once; later copies come from memory.
    std::filesystem::remove(dir / "assets/c.bundle");
    EXPECT_NE(F()->CreateObject("ConfirmWarning"), nullptr);
    // DialogWarning was not asked for before the bundle went, so there is no copy in memory to
    // build it from.
    EXPECT_EQ(F()->CreateObject("DialogWarning"), nullptr);
}

TEST_F(WindowTest, FloatNoticeDriftsFadesAndGoes) {
    F()->PopFloatWarning(canvas, 1.5f, "Saved to your photo album!");
    Engine::Node* n = canvas->Find("FloatWarning");
    ASSERT_NE(n, nullptr);
    auto* w = n->GetComponent<UI::UIFloatWarning>();
    Engine::Ref<Engine::Node> root(n);
    EXPECT_EQ(w->text->text(), "Saved to your photo album!");
    // The notice stands at its starting height as soon as it is created, before any frame has run.
    EXPECT_FLOAT_EQ(n->anchoredPosition.y, w->beginY);
    app->StepSeconds(1.5f, 0.05f);
    // One frame more than the 1.5 s of the drift, so that rounding in the summed steps cannot
    // leave it just short of endY.
    app->Step(0.05f);
    EXPECT_NEAR(n->anchoredPosition.y, w->endY, 0.01f);
    app->StepSeconds(0.1f, 0.05f);
    // At 1.65 s the label and its background have both faded to a fifth, and the node lives on for
    // a while at that strength.
    EXPECT_NEAR(w->text->color.a, 0.2f, 0.01f);
    EXPECT_NEAR(w->background->color.a, 0.2f, 0.01f);
    EXPECT_FALSE(Gone(root));
    app->StepSeconds(0.35f + 0.05f, 0.05f);  // 2 s after the call, and the frame that ends it
    EXPECT_TRUE(Gone(root));
}

// The share fallback's message names a path: it wraps inside its pill, two lines at most, in
// English and Japanese; a short notice keeps one line in a pill that fits it.
TEST_F(WindowTest, ALongFloatNoticeWrapsInsideItsPillOnTwoLinesAtMost) {
    const std::string path = "/home/player-with-a-long-name/Pictures/Quorvel/v01868 (2).jpg";
    // The icu value is the locale handed to the line breaker and the text is the notice itself. In
    // "ja@lw=phrase" the ICU keyword asks for Japanese to be broken between phrases rather than
    // between any two characters.
    struct Case {
        const char* locale;
        const char* icu;
        std::string text;
    };
    const Case cases[] = {
        {"en", "en", "No app to share with here: the picture is saved as " + path},
        {"jp", "ja@lw=phrase", "共有できるアプリがありません。画像を " + path + " に保存しました"},
        {"en", "en", "Saved to your photo album!"},
    };
    for (const Case& c : cases) {
        // Set before the notice is created, because its wrapping depends on the locale in force at
        // that time.
        Engine::SetLineBreakLocale(c.icu);
        F()->PopFloatWarning(canvas, 1.5f, c.text);
        app->Step();
        Engine::Node* n = canvas->Find("FloatWarning");
        ASSERT_NE(n, nullptr) << c.text;
        auto* w = n->GetComponent<UI::UIFloatWarning>();
        Engine::Text* t = w->text;
        const Engine::Rect pill = n->rect();
        const Engine::Rect label = t->node()->rect();
        EXPECT_LE(pill.width, w->maxWidth + 0.5f) << c.text;
        // Rebuilds the style from the label's own font size and width, so the lines measured here
        // are the ones the label would draw. A wrap width of 0 stands for a label that does not
        // wrap.
        Engine::TextStyle st;
        st.pixelSize = static_cast<int>(t->fontSize);
        st.wrapWidth = t->wrap ? static_cast<int>(label.width) : 0;
        const auto lines = Engine::WrappedLines(c.text, st);
        EXPECT_LE(lines.size(), UI::UIFloatWarning::MaxLines) << c.text;
        for (const auto& l : lines) {
            int lw = 0, lh = 0;
            Engine::MeasureText(l, st, &lw, &lh);
            // Text is measured in whole pixels while the rectangles are floats, hence the half
            // pixel of tolerance here and in the checks around it.
            EXPECT_LE(float(lw), label.width + 0.5f) << l;
            EXPECT_LE(label.width, pill.width) << l;
        }
        EXPECT_LE(t->preferredHeight(), label.height + 0.5f) << c.text;
        // The font may shrink to make a long text fit into two lines, but not below this size.
        EXPECT_GE(t->fontSize, UI::UIFloatWarning::MinFontSize);
        // The size is in bytes. The short notice has 26 and the path alone has 61, so 40 separates
        // the one-line case from the two that must wrap.
        if (c.text.size() < 40) {
            EXPECT_EQ(lines.size(), 1u);
            EXPECT_LT(pill.width, w->maxWidth);
        } else {
            EXPECT_EQ(lines.size(), 2u) << c.text;
        }
        // Every notice has the same node name; without this the next Find could return the old
        // one. The step lets the destruction finish.
        Engine::Node::Destroy(n);
        app->Step();
    }
    // The line-break locale is global, so it is put back for the tests that follow.
    Engine::SetLineBreakLocale("en");
}

TEST_F(WindowTest, WarningDialogWithReopenRestartsTheApplication) {
    int launches = 0;
    // Scene 0 is replaced by a counter, so a restart shows up as a launch and nothing real is
    // loaded.
    app->RegisterScene(0, "Launch", [&] { ++launches; });
    auto* w = F()->PopWarningDialog(canvas, "Network down", false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->descText->text(), "Network down");
    app->StepSeconds(0.3f, 0.05f);
    ASSERT_TRUE(app->Tap(w->okBtn->node()->Path()));
    app->StepSeconds(0.3f, 0.05f);
    // Without the reopen flag the OK button just closes the dialog, even after its exit has had
    // time to finish.
    EXPECT_EQ(launches, 0);
    auto* again = F()->PopWarningDialog(canvas, "Load error", true);
    app->StepSeconds(0.3f, 0.05f);
    ASSERT_TRUE(app->Tap(again->okBtn->node()->Path()));
    // With the flag set, the launch has already happened by the time the tap returns.
    EXPECT_EQ(launches, 1);
}

TEST_F(WindowTest, FirstStartNoticeOpensTheFirstPicture) {
    auto* w = F()->PopFirstLevelNotify(canvas);
    ASSERT_NE(w, nullptr);
    app->StepSeconds(0.3f, 0.05f);
    ASSERT_TRUE(app->Tap(w->startBtn->node()->Path()));
    auto enter = PostedNamed("EnterLevel");
    ASSERT_EQ(enter.size(), 1u);
    EXPECT_EQ(enter[0].text, std::vector<std::string>{"v01868"});
    // The number sent along is 0 here, whereas the continue button of the picture notice sends 1.
    EXPECT_EQ(enter[0].ints, std::vector<std::int32_t>{0});
}

TEST_F(WindowTest, PrivacyNoticeIsAcknowledgedForGood) {
    Engine::Node* n = F()->PopGDPRWarning(canvas);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->activeSelf());
    Engine::Ref<Engine::Node> root(n);
    app->Step();
    ASSERT_TRUE(app->Tap(n->Find("Card/OkBtn")->Path()));
    // The fallback is 0, so a 1 can come only from the tap having stored it.
    EXPECT_EQ(Engine::Services::Get().Prefs().GetInt("GDPR", 0), 1);
    // No frame is stepped after the tap: this notice goes at once, without the exit of the popup
    // windows.
    EXPECT_TRUE(Gone(root));
}

TEST_F(WindowTest, PictureNoticeShowsThePanelOfItsKind) {
    auto* w = F()->PopNotifyWithTexture(canvas, "v01900", UI::NotifyType::Finish);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->inProcessNotifyPanel->activeSelf());
    EXPECT_TRUE(w->finishNotifyPanel->activeSelf());
    app->StepSeconds(0.3f, 0.05f);
    EXPECT_EQ(w->saveText->text(), Module::LocaleModule::Instance()->GetLocale("SAVE"));
    // The same open window is given the other kind. SetData has to switch one panel off as well as
    // the other on, or both would show.
    w->SetData("v01900", UI::NotifyType::Progress);
    EXPECT_TRUE(w->inProcessNotifyPanel->activeSelf());
    EXPECT_FALSE(w->finishNotifyPanel->activeSelf());
    w->OnContinueBtn();
    auto enter = PostedNamed("EnterLevel");
    ASSERT_EQ(enter.size(), 1u);
    EXPECT_EQ(enter[0].text, std::vector<std::string>{"v01900"});
    EXPECT_EQ(enter[0].ints, std::vector<std::int32_t>{1});
}

TEST_F(WindowTest, OptionsShowTheSwitchesAndTheThemeAndToggleThem) {
    auto* gm = Module::GameModule::Instance();
    // Set before the window opens, since the switches take their first state from the module at
    // that moment.
    gm->enableSound = gm->enbaleVibrate = gm->fillAnim = true;
    auto* w = dynamic_cast<UI::UIOptionWindow*>(F()->PopOptionWindow(canvas));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->soundOn->activeSelf());
    EXPECT_FALSE(w->soundOff->activeSelf());
    EXPECT_TRUE(w->vibrationOn->activeSelf());
    EXPECT_TRUE(w->fillAnimOn->activeSelf());
    // The test does not set the theme, so 2 is the one the application starts with.
    EXPECT_EQ(w->highlightSelector->curIndex, 2);
    EXPECT_EQ(w->verText->text(), std::string("Version: ") + QUORVEL_VERSION);
    app->StepSeconds(0.3f, 0.05f);
    ASSERT_TRUE(app->Tap(w->soundBtn->node()->Path()));
    EXPECT_FALSE(gm->enableSound);
    EXPECT_TRUE(w->soundOff->activeSelf());
    // The fallback of -1 tells a stored 0 from a setting that was never written.
    EXPECT_EQ(Engine::Services::Get().Prefs().GetInt("sound", -1), 0);
    ASSERT_TRUE(app->Tap(w->soundBtn->node()->Path()));
    EXPECT_TRUE(gm->enableSound);
    EXPECT_EQ(Engine::Services::Get().Prefs().GetInt("sound", -1), 1);
    ASSERT_TRUE(app->Tap(w->fillAnimBtn->node()->Path()));
    EXPECT_FALSE(gm->fillAnim);
    EXPECT_EQ(Engine::Services::Get().Prefs().GetInt("fill", -1), 0);
    // The selector's entries count from 0, so the entry at index 3 gives theme 3 in the module,
    // and one event tells the rest of the application.
    ASSERT_TRUE(app->Tap(w->highlightSelector->childs[3]->node()->Path()));
    EXPECT_EQ(gm->highlight, 3);
    ASSERT_EQ(PostedNamed("HighlightTheme").size(), 1u);
}

TEST_F(WindowTest, TheAboutRowOfTheOptionsOpensTheArtCreditsAndCloseHidesThem) {
    auto* w = dynamic_cast<UI::UIOptionWindow*>(F()->PopOptionWindow(canvas));
    ASSERT_NE(w, nullptr);
    app->StepSeconds(0.3f, 0.05f);
    Engine::Node* row = w->node()->Find("Card/AboutBtn");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(app->Tap(row->Path()));
    // Searched from the canvas, because the new window need not be a child of the options window.
    auto* about = canvas->GetComponentInChildren<UI::UIAboutWindow>();
    ASSERT_NE(about, nullptr);
    app->StepSeconds(0.3f, 0.05f);
    auto* body = about->node()->Find("Card/Text")->GetComponent<Engine::Text>();
    ASSERT_NE(body, nullptr);
    // Every art source and its licence, in the player's language, and the game's own licence.
    for (const char* part : {"Twemoji", "CC BY 4.0", "Fluent Emoji", "MIT", "Noto Emoji", "Apache License 2.0", "OpenMoji",
                             "CC BY-SA 4.0", "openclipart.org", "GNU General Public License, version 3 or later",
                             "gnu.org/licenses/gpl-3.0"})
        EXPECT_NE(body->text().find(part), std::string::npos) << part;
    EXPECT_EQ(about->node()->Find("Card/Title")->GetComponent<Engine::Text>()->text(), "About and licences");
    ASSERT_TRUE(app->Tap(about->closeBtn->node()->Path()));
    // Leaves time for the exit; until that ends the closed window would still be found under the
    // canvas.
    app->StepSeconds(0.4f, 0.05f);
    EXPECT_EQ(canvas->GetComponentInChildren<UI::UIAboutWindow>(), nullptr) << "closed and destroyed";
    EXPECT_NE(canvas->GetComponentInChildren<UI::UIOptionWindow>(), nullptr) << "the options stay open beneath";
}

TEST_F(WindowTest, ClearingTheCacheAsksFirstAndClosingStopsIt) {
    std::filesystem::create_directories(dir / "data/cache/l");
    // The stream is a temporary, so the file is closed and on disk at the end of this statement.
    std::ofstream(dir / "data/cache/l/v1.pdf") << "x";
    auto* w = dynamic_cast<UI::UIOptionWindow*>(F()->PopOptionWindow(canvas));
    ASSERT_NE(w, nullptr);
    w->OnClearBtn();
    // The search starts at the options window, so a question opened elsewhere on the canvas would
    // not be found.
    auto* confirm = w->node()->GetComponentInChildren<UI::UIConfirmWarning>();
    ASSERT_NE(confirm, nullptr) << "asked over the options window";
    confirm->OnConfirm();
    // Confirming first puts up the progress mask and leaves the file alone; the deletion comes in
    // later frames, so the player sees the mask before the work starts.
    EXPECT_TRUE(w->progressMask->activeSelf());
    EXPECT_TRUE(std::filesystem::exists(dir / "data/cache/l/v1.pdf"));
    app->StepSeconds(0.6f, 0.05f);
    // The whole cache folder goes, not just the files in it, and the mask comes down again.
    EXPECT_FALSE(std::filesystem::exists(dir / "data/cache"));
    EXPECT_FALSE(w->progressMask->activeSelf());
}

TEST_F(WindowTest, RatingNeedsAStarAndShowsExactlyTheChosenOnes) {
    auto* w = dynamic_cast<UI::UIRateDialog*>(F()->PopRateDialog(canvas));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->starBtns.size(), 5u);
    // Opening the dialog already stores 0, before any star is chosen; -1 would mean that nothing
    // was written.
    EXPECT_EQ(Engine::Services::Get().Prefs().GetInt("rate", -1), 0) << "marked as shown";
    EXPECT_FALSE(w->submitBtn->interactable);
    EXPECT_EQ(w->firstText->text(), Module::LocaleModule::Instance()->GetLocale("RATE_TITLE"));
    app->StepSeconds(0.3f, 0.05f);
    ASSERT_TRUE(app->Tap(w->starBtns[3]->node()->Path()));
    // A second tap on a lower star must take the rating down. The button at index 1 stands for two
    // stars, so the rate is 2 and the star lit by the first tap at index 3 goes dark again.
    ASSERT_TRUE(app->Tap(w->starBtns[1]->node()->Path()));
    EXPECT_EQ(w->rate, 2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w->starBtns[static_cast<std::size_t>(i)]->selectImage->activeSelf(), i < 2) << i;
    EXPECT_TRUE(w->submitBtn->interactable);
    EXPECT_EQ(w->descText->text(), Module::LocaleModule::Instance()->GetLocale("RATE_DISLIKE_DESC"));
    // The opening line is cleared once a star is chosen and makes room for the text of the rating.
    EXPECT_EQ(w->firstText->text(), "");
    // 5 is the rating itself, not an index, as the buttons' indexes end at 4.
    w->OnStar(5);
    EXPECT_EQ(w->descText->text(), Module::LocaleModule::Instance()->GetLocale("RATE_LOVE_DESC"));
    EXPECT_TRUE(w->emojiImage->node()->activeSelf());
}

TEST_F(WindowTest, PrintWritesTheColouringSheetIntoPicturesAndHandsItToTheOpener) {
    // The sheets are made from the built catalogue; without it the rows that expect a file could
    // not succeed, so the test is skipped rather than failed.
    if (!std::filesystem::exists(std::string(QUORVEL_BUILD_DIR) + "/assets/Levels/v01868.pdf"))
        GTEST_SKIP() << "the catalogue is not built";
    const std::filesystem::path pictures = dir / "Pictures";
    ::setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    std::vector<std::string> opened;
    // Stands in for the system's opener: it notes the path and reports success, so no viewer
    // starts while the test runs.
    UI::SheetOpenerHook() = [&opened](const std::string& f) {
        opened.push_back(f);
        return true;
    };
    InstallSheetMaker();
    // The two kinds of notice have their own print buttons in different panels, and the last row
    // asks for a level that has no sheet, to follow the failure path.
    struct Case {
        const char* level;
        UI::NotifyType type;
        const char* panel;
        bool written;
    } cases[] = {
        {"v01868", UI::NotifyType::Progress, "InProcessPanel", true},
        {"v01868", UI::NotifyType::Finish, "FinishPanel", true},
        {"v99999", UI::NotifyType::Progress, "InProcessPanel", false},  // neither cached nor shipped
    };
    for (const Case& c : cases) {
        // The events and opened files of the row before are dropped, because each row expects
        // exactly one message.
        posted.clear();
        opened.clear();
        std::error_code ec;
        // With the folder removed, the second row cannot pass on the file written by the first.
        // The error code keeps a folder that is not there yet from throwing.
        std::filesystem::remove_all(pictures, ec);
        auto* w = F()->PopNotifyWithTexture(canvas, c.level, c.type);
        ASSERT_NE(w, nullptr);
        app->StepSeconds(0.3f, 0.05f);
        Engine::Node* btn = w->node()->Find(std::string("Card/") + c.panel + "/PrintBtnCol/PrintBtn");
        ASSERT_NE(btn, nullptr) << c.panel;
        if (c.type == UI::NotifyType::Progress) {
            // The button's routine rests the buttons before its first frame.
            w->OnPrintBtn();
            EXPECT_TRUE(w->IsPrinting());
            EXPECT_FALSE(btn->GetComponent<Engine::Button>()->interactable) << "one sheet at a time";
        } else {
            ASSERT_TRUE(app->Tap(btn->Path()));
            // The tap may run frames of its own, so by now the job may be under way or already
            // finished with its message.
            EXPECT_TRUE(w->IsPrinting() || !PostedNamed("FloatMessage").empty()) << "the tap starts it";
        }
        // The limit is real time, not stepped time, since making the sheet takes as long as it
        // takes. After 30 s the loop ends and the count of messages below fails instead of the
        // test hanging.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (PostedNamed("FloatMessage").empty() && std::chrono::steady_clock::now() < until) app->Step();
        auto floats = PostedNamed("FloatMessage");
        ASSERT_EQ(floats.size(), 1u) << c.level;
        const std::string file = (pictures / "Quorvel" / (std::string(c.level) + "-sheet.pdf")).string();
        if (c.written) {
            EXPECT_EQ(opened, std::vector<std::string>{file});
            // The message names the end of the path, so the player can find the file even when no
            // viewer comes up.
            EXPECT_NE(floats[0].text.at(0).find("Quorvel/v01868-sheet.pdf"), std::string::npos) << floats[0].text.at(0);
            std::ifstream in(file, std::ios::binary);
            std::string head(5, '\0');
            in.read(head.data(), 5);
            // These five characters open a PDF file, so the sheet is a real document and not an
            // empty file.
            EXPECT_EQ(head, "%PDF-");
        } else {
            // A failed sheet must leave no trace but its message: nothing opened and no file in
            // the album folder.
            EXPECT_TRUE(opened.empty());
            EXPECT_EQ(floats[0].text.at(0), Module::LocaleModule::Instance()->GetLocale("PRINT_FAILED"));
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        // The message may be posted before the routine has ended; one more frame lets it release
        // the buttons.
        app->Step();
        EXPECT_TRUE(btn->GetComponent<Engine::Button>()->interactable) << "ready for another sheet";
        // Clears the notice away so that the next row starts with its own window on an empty
        // canvas.
        w->HideForce();
        app->StepSeconds(0.3f, 0.05f);
    }
    // Takes out the maker put in by InstallSheetMaker, so that it does not stay behind for later
    // tests.
    UI::SetSheetTaskMaker({});
    ::unsetenv("XDG_PICTURES_DIR");
}

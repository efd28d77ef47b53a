// Every panel and window of the gallery, built once in English and once in Arabic over the real
// templates, string tables and shipped catalogue: each node of the Arabic tree stands where its
// English twin stands, mirrored (x' = W - x - w, same y and size), but for the exceptions below.
// The Arabic screens are written to build/test-output/mirror/ to be looked at.
#include <chrono>
#include <functional>
#include <thread>

#include "gallery/GalleryFlowCtrl.h"
#include "gallery/GalleryScene.h"
#include "gallery/ImportPanelCtrl.h"
#include "gallery/LevelListControl.h"
#include "gallery/PhotoImportFlow.h"
#include "ui/popup/UINotices.h"
#include "ui/popup/UIOptions.h"
#include "ui/popup/UISideFloatNotify.h"
#include "support/MirrorKit.h"
#include "ui_windows/WindowsKit.h"

using namespace QuorvelTest;
using namespace Quorvel;

namespace {

// Nodes whose Arabic place is not the whole mirror of their English one, each with the reason.
const std::vector<MirrorException> kExceptions = {
    {"PopCanvas/FloatWarning", MirrorException::SizedByText, "the floating notice is as wide as its message, centred"},
};

class MirrorLayoutTest : public WindowsTest {
protected:
    void SetUp() override {
        setenv("QUORVEL_CONFIG_URL", "http://127.0.0.1:9/i", 1);
        setenv("QUORVEL_LEVEL_URL", "http://127.0.0.1:9/pdf/", 1);
        WindowsTest::SetUp();
        // The launch reads the shipped configuration, which a build without content does not make.
        if (!std::filesystem::exists(std::string(QUORVEL_BUILD_DIR) + "/assets/a.bundle"))
            GTEST_SKIP() << "this build made no content (QUORVEL_BUILD_CONTENT=OFF)";
        std::filesystem::copy_file(std::string(QUORVEL_BUILD_DIR) + "/assets/a.bundle", dir.Path() / "assets/a.bundle",
                                   std::filesystem::copy_options::overwrite_existing);
        Gallery::RegisterGalleryComponents();
        photo = (dir.Path() / "photo.png").string();
        std::ofstream(photo, std::ios::binary) << PicturePng(512);
        Prepare();
    }
    // The scenes and the player data of the app made last (a resize makes a new one).
    void Prepare() {
        app->RegisterScene(0, "Launch", [] {});
        app->RegisterScene(1, "Gallery", [] { Gallery::BuildGalleryScene(); });
        app->RegisterScene(2, "Paint", [] {});
        Module::GameModule::Instance()->Init();
        P()->Init();
        ASSERT_GT(P()->CategoryCount(), 1);
        Engine::Services::Get().Prefs().SetInt(Utility::RuntimeDef::GDPRKey, 1);
        if (P()->GetLevelState("v01920") == Module::LevelState::Normal) {
            MakeWork("v01920", 45);
            MakeWork("v01921", 100);
        }
        if (!P()->IsLevelFav("v01921")) P()->AddOrRemoveFavList("v01921");
    }
    Engine::Node* Pop() { return Engine::Scene::FindRoot("PopCanvas"); }
    // Frames until `done`, workers running meanwhile.
    bool StepUntil(const std::function<bool()>& done, double seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            app->Step(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    // The gallery on `panel`, fresh, then `open` on top of it; the node rectangles once settled.
    MirrorLayout Build(const std::string& locale, Module::GalleryType panel, const std::function<void()>& open) {
        Module::LocaleModule::Instance()->SetLocale(locale);
        auto* game = Module::GameModule::Instance();
        game->curSceneIndex = 3;  // neither the login nor the return steps: nothing pops by itself
        game->curCate.clear();    // no category list left open from the screen before
        app->LoadScene(1);
        app->StepFrames(2);
        auto* flow = Engine::Scene::FindObjectOfType<GalleryFlowCtrl>();
        if (!flow) ADD_FAILURE() << "no gallery";
        else if (panel == Module::GalleryType::Library) flow->SwitchLibraryPanel();
        else if (panel == Module::GalleryType::Works) flow->SwitchWorksPanel();
        app->StepFrames(2);
        if (open) open();
        app->StepSeconds(0.8f, 0.1f);
        return ReadMirrorLayout(*app);
    }
    // Builds the screen in both languages and checks the mirror; returns how many nodes it checked.
    void Check(const std::string& name, Module::GalleryType panel, const std::function<void()>& open) {
        SCOPED_TRACE(name + " " + size);
        const MirrorLayout en = Build(Module::LocaleType::English, panel, open);
        const MirrorLayout ar = Build(Module::LocaleType::Arabic, panel, open);
        std::filesystem::create_directories(Out() + "/../mirror");
        ASSERT_TRUE(app->Screenshot(Out() + "/../mirror/" + size + "_" + name + ".png"));
        total += ExpectMirrored(en, ar, app->screenSize().x / app->designScale(), kExceptions);
    }
    void Screens() {
        using G = Module::GalleryType;
        Check("home", G::Home, {});
        Check("library", G::Library, {});
        Check("category_list", G::Home, [this] {
            F()->PopCategoryLevelPanel(Module::GameModule::Instance()->canvasTrans, "ANIMALS", "ANIMALS", true);
        });
        for (int tab : {0, 1, 2}) {
            Check("works_" + std::to_string(tab), G::Works, [tab] {
                Module::GameModule::Instance()->curWorkType = static_cast<Module::WorksType>(tab);
            });
        }
        Check("options", G::Works, [this] { F()->PopOptionWindow(Pop()); });
        Check("about", G::Works, [this] { F()->PopAboutWindow(Pop()); });
        Check("rating", G::Home, [this] { F()->PopRateDialog(Pop()); });
        Check("rating_3", G::Home, [this] { dynamic_cast<UI::UIRateDialog*>(F()->PopRateDialog(Pop()))->OnStar(3); });
        Check("privacy", G::Home, [this] { F()->PopGDPRWarning(Pop()); });
        Check("first_start", G::Home, [this] { F()->PopFirstLevelNotify(Pop()); });
        Check("notice_progress", G::Works, [this] { F()->PopNotifyWithTexture(Pop(), "v01920", UI::NotifyType::Progress); });
        Check("notice_finish", G::Works, [this] { F()->PopNotifyWithTexture(Pop(), "v01921", UI::NotifyType::Finish); });
        Check("repaint_question", G::Works, [this] {
            F()->PopNotifyWithTexture(Pop(), "v01920", UI::NotifyType::Progress)->OnRepaintBtn();
        });
        Check("warning", G::Home, [this] { F()->PopWarningDialog(Pop(), L("DISK_WARNING")); });
        Check("float_notice", G::Home, [this] { F()->PopFloatWarning(Pop(), 3, L("POPUP_LOAD_FAILED")); });
        Check("side_notice", G::Home, [this] {
            Engine::Node* side = F()->CreateObject("SideFloatNotify");
            side->SetParent(Pop(), false);
            side->GetComponent<UISideFloatNotify>()->SetData("v01920");
        });
        Check("import", G::Home, [this] {
            Gallery::RequestPhotoImport(photo);
            auto* w = Engine::Scene::FindObjectOfType<Gallery::ImportPanelCtrl>();
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(StepUntil([w] { return w->GetState() == Gallery::ImportPanelCtrl::State::Ready; }));
        });
    }
    std::string photo;
    std::string size = "phone";
    int total = 0;
};

}  // namespace

TEST_F(MirrorLayoutTest, EveryPanelAndWindowMirrorsInArabic) {
    Screens();
    EXPECT_GT(total, 1000);
}

TEST_F(MirrorLayoutTest, EveryPanelAndWindowMirrorsInArabicOnATablet) {
    size = "tablet";
    Resize(1536, 2048);
    Prepare();
    Screens();
    EXPECT_GT(total, 1000);
}

TEST_F(MirrorLayoutTest, EveryPanelAndWindowMirrorsInArabicInALandscapeWindow) {
    size = "landscape";
    Resize(1920, 1080);
    Prepare();
    Screens();
    EXPECT_GT(total, 1000);
}

// In Arabic the chapters lie from the right to the left: a swipe to the right turns to the next
// one and a swipe to the left comes back.
TEST_F(MirrorLayoutTest, InArabicASwipeToTheRightTurnsToTheNextChapter) {
    Build(Module::LocaleType::Arabic, Module::GalleryType::Library, {});
    auto* pager = Engine::Scene::FindObjectOfType<Gallery::LevelListControl>();
    ASSERT_NE(pager, nullptr);
    ASSERT_EQ(pager->curIndex, 0);
    app->Drag({150, 1000}, {900, 1000}, 0.3f);
    app->StepSeconds(0.6f);
    EXPECT_EQ(pager->curIndex, 1);
    EXPECT_EQ(Module::GameModule::Instance()->curCategoryIndex, 1);
    app->Drag({900, 1000}, {150, 1000}, 0.3f);
    app->StepSeconds(0.6f);
    EXPECT_EQ(pager->curIndex, 0);
    // A swipe to the left on the first chapter has nothing to turn to.
    app->Drag({900, 1000}, {150, 1000}, 0.3f);
    app->StepSeconds(0.6f);
    EXPECT_EQ(pager->curIndex, 0);
}

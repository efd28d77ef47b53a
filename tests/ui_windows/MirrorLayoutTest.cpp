// Every panel and window of the gallery, built once in English and once in Arabic over the real
// templates, string tables and shipped catalogue: each node of the Arabic tree stands where its
// English twin stands, mirrored (x' = W - x - w, same y and size), but for the exceptions below.
// The Arabic screens are written to build/test-output/mirror/ to be looked at.
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/LayoutDirection.h"
#include "gallery/GalleryFlowCtrl.h"
#include "gallery/GalleryScene.h"
#include "gallery/ImportPanelCtrl.h"
#include "gallery/LevelListControl.h"
#include "gallery/PhotoImportFlow.h"
#include "ui/popup/UINotices.h"
#include "ui/popup/UIOptions.h"
#include "ui/popup/UISideFloatNotify.h"
#include "ui_windows/WindowsKit.h"

using namespace QuorvelTest;
using namespace Quorvel;

namespace {

struct Box {
    bool active = false;
    bool placed = false;  // has a rectangle on screen
    float x = 0, y = 0, w = 0, h = 0;
    bool onCanvas = false;  // under a screen canvas
    bool mirrored = false;  // drawn mirrored (Node::IsMirrored)
    bool upright = true;    // its y axis points up the screen
};
using Layout = std::map<std::string, Box>;

// Nodes whose Arabic place is not the whole mirror of their English one, each with the reason.
struct Exception {
    const char* pathPart;  // any node whose path holds this
    enum Kind {
        Skip,        // not compared
        SizedByText  // as wide as its text, which has another width in Arabic: its centre mirrors
    } kind;
    const char* reason;
};
const Exception kExceptions[] = {
    {"PopCanvas/FloatWarning", Exception::SizedByText, "the floating notice is as wide as its message, centred"},
};

const Exception* ExceptionFor(const std::string& path) {
    for (const Exception& e : kExceptions)
        if (path.find(e.pathPart) != std::string::npos) return &e;
    return nullptr;
}

class MirrorLayoutTest : public WindowsTest {
protected:
    void SetUp() override {
        setenv("QUORVEL_CONFIG_URL", "http://127.0.0.1:9/i", 1);
        setenv("QUORVEL_LEVEL_URL", "http://127.0.0.1:9/pdf/", 1);
        WindowsTest::SetUp();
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
    Layout Build(const std::string& locale, Module::GalleryType panel, const std::function<void()>& open) {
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
        Layout out;
        for (const auto& e : nlohmann::json::parse(app->DumpNodeTree())) {
            Box b;
            b.active = e["active"].get<bool>();
            if (e["rect"].is_array()) {
                b.placed = true;
                b.x = e["rect"][0].get<float>();
                b.y = e["rect"][1].get<float>();
                b.w = e["rect"][2].get<float>();
                b.h = e["rect"][3].get<float>();
            }
            out[e["path"].get<std::string>()] = b;
        }
        std::function<void(const Engine::Node*)> walk = [&](const Engine::Node* n) {
            if (n->IsDestroyed()) return;
            auto it = out.find(Engine::Scene::PathOf(n));
            if (it != out.end()) {
                it->second.onCanvas = true;
                it->second.mirrored = n->IsMirrored();
                it->second.upright = n->LocalToWorld().d > 0;
            }
            for (const auto& ch : n->children()) walk(ch.get());
        };
        for (const auto& r : Engine::Scene::Roots())
            if (auto* c = r->GetComponent<Engine::Canvas>(); c && c->renderMode == Engine::Canvas::RenderMode::ScreenSpaceOverlay)
                walk(r.get());
        return out;
    }
    // Builds the screen in both languages and checks the mirror; returns how many nodes it checked.
    void Check(const std::string& name, Module::GalleryType panel, const std::function<void()>& open) {
        SCOPED_TRACE(name + " " + size);
        const Layout en = Build(Module::LocaleType::English, panel, open);
        const Layout ar = Build(Module::LocaleType::Arabic, panel, open);
        std::filesystem::create_directories(Out() + "/../mirror");
        ASSERT_TRUE(app->Screenshot(Out() + "/../mirror/" + size + "_" + name + ".png"));
        const float W = app->screenSize().x / app->designScale();
        int checked = 0, offCentre = 0, wrong = 0;
        for (const auto& [path, a] : en) {
            auto it = ar.find(path);
            if (it == ar.end() || !a.active || !it->second.active || !a.placed || !it->second.placed) continue;
            const Exception* ex = ExceptionFor(path);
            if ((ex && ex->kind == Exception::Skip) || a.w <= 0 || a.h <= 0) continue;
            const Box& b = it->second;
            ++checked;
            // Every node of a screen is drawn mirrored in Arabic and upright in both languages.
            if (a.onCanvas && (a.mirrored || !b.mirrored || !a.upright || !b.upright) && ++wrong <= 25)
                ADD_FAILURE() << path << ": mirrored " << a.mirrored << " / " << b.mirrored << ", upright " << a.upright
                              << " / " << b.upright;
            if (std::fabs(a.x + a.w * 0.5f - W * 0.5f) > 2) ++offCentre;
            const float tol = 1.5f;
            bool ok = std::fabs(b.y - a.y) <= tol && std::fabs(b.h - a.h) <= tol;
            if (ex && ex->kind == Exception::SizedByText)
                ok = ok && std::fabs(b.x + b.w * 0.5f - (W - a.x - a.w * 0.5f)) <= tol;
            else
                ok = ok && std::fabs(b.x - (W - a.x - a.w)) <= tol && std::fabs(b.w - a.w) <= tol;
            if (!ok && ++wrong <= 25)
                ADD_FAILURE() << path << ": English " << a.x << "," << a.y << " " << a.w << "x" << a.h << ", Arabic " << b.x
                              << "," << b.y << " " << b.w << "x" << b.h << ", mirror x " << W - a.x - a.w;
        }
        EXPECT_EQ(wrong, 0);
        // Enough of the screen was compared, and enough of it away from the centre line to show a mirror.
        EXPECT_GT(checked, 30);
        EXPECT_GT(offCentre, 5);
        total += checked;
    }
    void Screens() {
        using G = Module::GalleryType;
        Check("home", G::Home, {});
        Check("library", G::Library, {});
        Check("category_list", G::Home, [this] {
            F()->PopCategoryLevelPanel(Module::GameModule::Instance()->canvasTrans, "ANIMALS", "ANIMALS", true);
        });
        for (int tab : {0, 1, 2}) {
            Check("works_" + std::to_string(tab), G::Works, [this, tab] {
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

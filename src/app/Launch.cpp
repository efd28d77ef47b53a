#include "app/Launch.h"

#include "content/ImageLoadModule.h"
#include "content/PlayerModule.h"
#include "engine/Idle.h"
#include "engine/App.h"
#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/services/Services.h"
#include "frame/GameModule.h"
#include "frame/MessageModule.h"
#include "frame/RuntimeDef.h"
#include "services/AnalyticsModule.h"
#include "services/AudioModule.h"
#include "ui/layout/ScrollRects.h"
#include "ui/locale/LocaleModule.h"
#include "ui/locale/StringExtension.h"
#include "ui/locale/UILocale.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel {

using namespace Engine;
using Module::GameModule;
using Module::PlayerModule;

QUORVEL_REGISTER_COMPONENT(LaunchCtrl, "LaunchCtrl");

std::string& LaunchCtrl::OpenLevel() {
    static std::string level;
    return level;
}

std::function<void(const std::string&)>& LaunchCtrl::UnknownLevelHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

void LaunchCtrl::Fields(FieldMap& f) { f.NodeRef("canvasTrans", canvasTrans); }

void LaunchCtrl::StartModules(Node* uiCanvas) {
    UI::RegisterLocaleComponents();
    UI::RegisterLayoutComponents();
    if (auto* m = Module::AnalyticsModule::Instance()) m->Init();
    if (auto* m = Module::MessageModule::Instance()) m->Init();
    if (auto* m = Module::AudioModule::Instance()) m->BeginInit();
    if (auto* m = Module::PrefabModule::Instance()) m->Init();
    if (auto* m = Module::LocaleModule::Instance()) m->Init();
    GameModule* game = GameModule::Instance();
    if (!game) return;
    game->Init();
    game->uiCanvasTrans = uiCanvas;
    // The thumbnail pool starts empty once per process; a relaunch keeps it.
    if (auto* pool = Module::ImageLoadModule::Instance(); pool && !pool->isInited) pool->Init();
    // What the player data asks of the rest of the game.
    PlayerModule::Hooks hooks;
    hooks.popConfigError = [] {
        if (auto* g = GameModule::Instance()) g->PopConfigError();
    };
    hooks.initGalleryData = [] {
        auto* g = GameModule::Instance();
        auto* p = PlayerModule::Instance();
        if (g) g->InitGalleryData(p ? p->CategoryCount() : 0);
    };
    hooks.removeTexture = [](const std::string& level) {
        if (auto* pool = Module::ImageLoadModule::Instance()) pool->RemoveTexture(level);
    };
    hooks.localize = [](const std::string& key) { return UI::StringExtension::ToLocale(key); };
    PlayerModule::SetHooks(std::move(hooks));
    if (!game->showLoadErrorDialog)
        game->showLoadErrorDialog = [] {
            GameModule* g = GameModule::Instance();
            auto* prefab = Module::PrefabModule::Instance();
            if (g && prefab) prefab->PopWarningDialog(g->uiCanvasTrans, UI::StringExtension::ToLocale("LOAD_ERROR"), true);
        };
}

void LaunchCtrl::BuildScreen() {
    auto* prefab = Module::PrefabModule::Instance();
    if (!prefab || !canvasTrans) return;
    screen_ = prefab->CreateObject("LaunchScene");
    if (!screen_) return;
    screen_->SetParent(canvasTrans, false);
    screen_->SetAsFirstSibling();  // popups (the network warning) lie above it
    if (Node* v = screen_->Find("Version"))
        if (auto* t = v->GetComponent<Text>()) t->SetText(UI::StringExtension::ToLocale("LAUNCH_VERSION", QUORVEL_VERSION));
}

void LaunchCtrl::Start() {
    StartModules(canvasTrans);
    BuildScreen();
    dataPending_ = true;
    Engine::Idle::KeepAwake();
}

void LaunchCtrl::ReadPlayerData() {
    dataPending_ = false;
    GameModule* game = GameModule::Instance();
    PlayerModule* player = PlayerModule::Instance();
    if (!game || !player) return;
    const bool pictureMode = !OpenLevel().empty();
    if (Services::Get().System().IsNetworkReachable() || pictureMode ||
        Utility::RuntimeDef::EndpointsAreLocal()) {
        // A picture from the command line opens offline too: its package may be shipped or cached.
        // Endpoints that are folders of this machine need no network either.
        player->Init();
        waitingForPlayer_ = true;
    } else {
        LogWarning("[LaunchCtrl] no network connection");
        if (auto* prefab = Module::PrefabModule::Instance())
            prefab->PopWarningDialog(canvasTrans, UI::StringExtension::ToLocale("NETWORK_WARNING"));
        // Data read by an earlier launch of this process lets the gallery open at once.
        waitingForPlayer_ = player->IsInited();
    }
    started_ = true;
}

void LaunchCtrl::Update(float) {
    if (dataPending_) {
        ReadPlayerData();
        return;
    }
    if (!started_ || moved_ || !waitingForPlayer_) return;
    Engine::Idle::KeepAwake();  // looks every frame until the player data is in
    GameModule* game = GameModule::Instance();
    PlayerModule* player = PlayerModule::Instance();
    auto* app = App::Instance();
    if (!game || !player || !app || game->configError) return;
    if (!OpenLevel().empty()) {
        // The player's records are read synchronously by Init; the catalogue refresh that goes on
        // in the background is not needed to paint one picture.
        moved_ = true;
        if (player->GetLevelState(OpenLevel()) == Module::LevelState::Finished) {
            // A finished picture is not painted again: the gallery shows its notice.
            LogInfo("[LaunchCtrl] " + OpenLevel() + " is finished: the gallery opens its notice");
            game->openNotifyLevel = OpenLevel();
            app->LoadScene(GalleryScene);
            return;
        }
        if (auto& unknown = UnknownLevelHandler(); unknown && !player->IsLevelKnown(OpenLevel(), app->assetsDir())) {
            LogError("[LaunchCtrl] there is no picture " + OpenLevel());
            unknown(OpenLevel());
            return;
        }
        game->curLevel = OpenLevel();
        app->LoadScene(PaintScene);
        return;
    }
    if (player->IsInited()) {
        moved_ = true;
        app->LoadScene(GalleryScene);
    }
}

void BuildLaunchScene() {
    Node* canvas = Node::Create("LaunchCanvas");
    canvas->AddComponent<Canvas>();
    // A tablet sees the whole design canvas, wider, not a zoomed-in part of it.
    canvas->AddComponent<CanvasScaler>()->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    auto* bg = canvas->AddComponent<Shape>();
    bg->color = Color::Hex("#F3F1ED");
    bg->raycastTarget = false;
    auto* launch = canvas->AddComponent<LaunchCtrl>();
    launch->canvasTrans = canvas;
}

}  // namespace Quorvel

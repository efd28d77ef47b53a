/*
 * Runs the gallery scene by passing control between the message bus, the tabs and the GameModule.
 * Start subscribes to the messages, looks up which scene came before, runs the login or return
 * steps and then opens a panel. A tab tap or a SwitchLibraryPanel message goes through Switch to
 * PopPanel, which closes the other panels by message and opens the chosen one. Resuming after a
 * pause only sets a flag, and the next Update acts on it.
 */
#include "gallery/GalleryFlowCtrl.h"

#include "content/PlayerModule.h"
#include "engine/App.h"
#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/Tween.h"
#include "engine/services/Services.h"
#include "frame/RuntimeDef.h"
#include "gallery/PhotoImportFlow.h"
#include "services/AnalyticsModule.h"
#include "ui/locale/StringExtension.h"
#include "ui/popup/PrefabModule.h"
#include "ui/popup/UINotices.h"

namespace Quorvel {

using namespace Engine;
using Module::GalleryType;
using Module::GameModule;
using Module::MessageModule;
using Module::PlayerModule;
using Module::PrefabModule;
using Utility::RuntimeDef;

QUORVEL_REGISTER_COMPONENT(GalleryFlowCtrl, "GalleryFlowCtrl");

namespace {
// The clock override lives in a function-local static, so it exists by the first call from any
// file. An empty function means the system clock.
std::function<GalleryFlowCtrl::Clock::time_point()>& ClockSource() {
    static std::function<GalleryFlowCtrl::Clock::time_point()> c;
    return c;
}
}  // namespace

void GalleryFlowCtrl::SetClockForTesting(std::function<Clock::time_point()> now) { ClockSource() = std::move(now); }

GalleryFlowCtrl::Clock::time_point GalleryFlowCtrl::Now() {
    return ClockSource() ? ClockSource()() : Clock::now();
}

// Returned by reference so that the caller can assign the hook. LoginSteps skips it while it is
// empty.
std::function<void()>& GalleryFlowCtrl::ReminderHook() {
    static std::function<void()> hook;
    return hook;
}

// The comparison is strict and in seconds: an absence of exactly UpdateVersionInterval does not
// relaunch.
bool GalleryFlowCtrl::AbsenceRelaunches(double secondsAway) { return secondsAway > RuntimeDef::UpdateVersionInterval; }

// The result never names the close message of the panel being shown, so PopPanel cannot close what
// it is about to open. Works leaves the switch and takes the final return.
std::pair<const char*, const char*> GalleryFlowCtrl::CloseMessagesFor(GalleryType shown) {
    switch (shown) {
        case GalleryType::Home: return {"CloseLibraryPanel", "CloseWorksPanel"};
        case GalleryType::Library: return {"CloseHomePanel", "CloseWorksPanel"};
        case GalleryType::Works: break;
    }
    return {"CloseHomePanel", "CloseLibraryPanel"};
}

void GalleryFlowCtrl::Fields(FieldMap& f) {
    f.NodeRef("galleryCanvas", galleryCanvas);
    f.NodeRef("popCanvas", popCanvas);
    f.Ref("librarySelector", librarySelector);
    f.Ref("dailySelector", dailySelector);
    f.Ref("worksSelector", worksSelector);
}

void GalleryFlowCtrl::Start() {
    // registered_ becomes true only when a bus was there to subscribe to, and OnDestroy
    // unsubscribes on the strength of it. A handler added here needs its matching removal there.
    if (auto* bus = MessageModule::Instance(); bus && !registered_) {
        bus->AddMessageHandler("EnterLevel", this, &GalleryFlowCtrl::EnterLevelHandler);
        bus->AddMessageHandler("FloatMessage", this, &GalleryFlowCtrl::FloatMessageHandler);
        bus->AddMessageHandler("FloatDownMessage", this, &GalleryFlowCtrl::FloatDownMessageHandler);
        bus->AddMessageHandler("WarningDialog", this, &GalleryFlowCtrl::WarningDialogHandler);
        bus->AddMessageHandler("SwitchLibraryPanel", this, &GalleryFlowCtrl::SwitchLibraryPanelHandler);
        registered_ = true;
    }
    // The tabs of the bottom bar.
    auto wire = [](UI::UISelectable* tab, std::function<void()> fn) {
        // A missing tab, or a tab node without a Button, is left without a listener.
        if (!tab) return;
        if (auto* b = tab->node()->GetComponent<Button>()) b->onClick.AddListener(std::move(fn));
    };
    wire(dailySelector, [this] { SwitchHomePanel(); });
    wire(librarySelector, [this] { SwitchLibraryPanel(); });
    wire(worksSelector, [this] { SwitchWorksPanel(); });

    GameModule* game = GameModule::Instance();
    if (game) {
        // Shared before PopPanel runs, because the home panel reopens a category list on
        // canvasTrans and FloatDownMessageHandler shows its notice on uiCanvasTrans.
        game->uiCanvasTrans = popCanvas;
        game->canvasTrans = galleryCanvas;
    }
    if (popCanvas)
        if (auto* scaler = popCanvas->GetComponent<CanvasScaler>())
            scaler->matchWidthOrHeight = game && game->isThree ? 1.f : 0.f;
    // Read before the index is overwritten with 1 below. 0 runs the login steps, 2 restores the
    // tab that PopPanel last stored and runs the return steps, and any other value opens Home with
    // neither. A value of 2 implies that game is not null, so that branch uses it unchecked.
    const int from = game ? game->curSceneIndex : 0;
    if (from == 0) {
        galleryType = GalleryType::Home;
        LoginSteps();
    } else if (from == 2) {
        galleryType = game->curGalleryType;
        ReturnSteps();
    } else {
        galleryType = GalleryType::Home;
    }
    if (game) game->curSceneIndex = 1;
    PopPanel();
    OpenRequestedNotice();
    // A photo dropped or named on the command line before the gallery was up.
    Gallery::OpenPendingImport(popCanvas);
}

void GalleryFlowCtrl::OnDestroy() {
    if (registered_)
        if (auto* bus = MessageModule::Instance()) {
            bus->RemoveEventHandler("EnterLevel", this, &GalleryFlowCtrl::EnterLevelHandler);
            bus->RemoveEventHandler("FloatMessage", this, &GalleryFlowCtrl::FloatMessageHandler);
            bus->RemoveEventHandler("FloatDownMessage", this, &GalleryFlowCtrl::FloatDownMessageHandler);
            bus->RemoveEventHandler("WarningDialog", this, &GalleryFlowCtrl::WarningDialogHandler);
            bus->RemoveEventHandler("SwitchLibraryPanel", this, &GalleryFlowCtrl::SwitchLibraryPanelHandler);
        }
    registered_ = false;
    Tweens::Clear();
}

// The open count is read first and raised at the end, so the dialogs test the count from before
// this login: a stored 2 may bring the rate dialog, and 3 is then saved. The rate dialog also
// needs RateKey to have no stored value. The GDPR window is decided separately, so it can open
// along with either of the others.
void GalleryFlowCtrl::LoginSteps() {
    GameModule* game = GameModule::Instance();
    PlayerModule* player = PlayerModule::Instance();
    auto* prefab = PrefabModule::Instance();
    if (game) game->loadError = 0;
    auto& prefs = Services::Get().Prefs();
    if (prefs.GetInt(RuntimeDef::GDPRKey, 0) <= 0 && prefab) prefab->PopGDPRWarning(popCanvas);
    if (player) {
        const int opens = player->OpenCount();
        if (opens == 2 && !prefs.FindInt(RuntimeDef::RateKey)) {
            if (prefab) prefab->PopRateDialog(popCanvas);
        } else if (opens == 1 && player->FirstLoginGuide() > 0) {
            if (prefab) prefab->PopFirstLevelNotify(popCanvas);
        }
        player->SetOpenCount(opens + 1);
    }
    if (auto& hook = ReminderHook()) hook();
    if (auto* analytics = Module::AnalyticsModule::Instance()) analytics->ReportLogin();
}

void GalleryFlowCtrl::ReturnSteps() {
    GameModule* game = GameModule::Instance();
    PlayerModule* player = PlayerModule::Instance();
    auto* prefab = PrefabModule::Instance();
    if (game && game->loadError == -1) {
        if (prefab) prefab->PopFloatWarning(popCanvas, 2.f, UI::StringExtension::ToLocale("POPUP_LOAD_FAILED"));
        game->loadError = 0;
        // Leaving here keeps a failed load from being counted as a finished visit to a picture,
        // and from bringing up the rate dialog.
        return;
    }
    if (!player) return;
    player->AddQuitLevelCount();
    if (player->CanShowRateDialog() && prefab) prefab->PopRateDialog(popCanvas);
}

void GalleryFlowCtrl::OpenRequestedNotice() {
    GameModule* game = GameModule::Instance();
    if (!game || game->openNotifyLevel.empty()) return;
    std::string level = std::move(game->openNotifyLevel);
    // A moved-from string has no guaranteed content, so it is cleared explicitly. The request is
    // used up here even when there is no PrefabModule to show it, and the notice opens at most
    // once.
    game->openNotifyLevel.clear();
    if (auto* prefab = PrefabModule::Instance()) prefab->PopNotifyWithTexture(popCanvas, level, UI::NotifyType::Finish);
}

// Choosing the tab already shown does not rebuild its panel but posts ResetScroll, which the home
// panel answers by scrolling to the top. For another tab, galleryType has to be set before
// PopPanel, which reads it.
void GalleryFlowCtrl::Switch(GalleryType type) {
    if (galleryType == type) {
        if (auto* bus = MessageModule::Instance()) bus->PostMessage("ResetScroll", this);
        return;
    }
    galleryType = type;
    PopPanel();
}

void GalleryFlowCtrl::SwitchHomePanel() { Switch(GalleryType::Home); }
void GalleryFlowCtrl::SwitchLibraryPanel() { Switch(GalleryType::Library); }
void GalleryFlowCtrl::SwitchWorksPanel() { Switch(GalleryType::Works); }

void GalleryFlowCtrl::PopPanel() {
    // Stored on every panel change so that a return from scene 2 can open the same tab.
    if (auto* game = GameModule::Instance()) game->curGalleryType = galleryType;
    auto select = [](UI::UISelectable* s, bool on) {
        if (!s) return;
        if (on) s->OnSelect();
        else s->OnUnSelect();
    };
    select(dailySelector, galleryType == GalleryType::Home);
    select(librarySelector, galleryType == GalleryType::Library);
    select(worksSelector, galleryType == GalleryType::Works);
    auto [first, second] = CloseMessagesFor(galleryType);
    // Posted whether or not those panels are open; a panel that is not there has no handler to
    // answer.
    if (auto* bus = MessageModule::Instance()) {
        bus->PostMessage(first, this);
        bus->PostMessage(second, this);
    }
    auto* prefab = PrefabModule::Instance();
    // Without a canvas the tabs and close messages have already been dealt with, but no new panel
    // opens.
    if (!prefab || !galleryCanvas) return;
    switch (galleryType) {
        case GalleryType::Home: prefab->PopHomePanel(galleryCanvas); break;
        case GalleryType::Library: prefab->PopLibraryPanel(galleryCanvas); break;
        case GalleryType::Works: prefab->PopWorksPanel(galleryCanvas); break;
    }
}

void GalleryFlowCtrl::EnterGamePlay(const std::string& level) {
    // An empty name changes nothing: curLevel keeps its value and no scene is loaded.
    if (level.empty()) return;
    if (auto* game = GameModule::Instance()) game->curLevel = level;
    if (auto* app = App::Instance()) app->LoadScene(2);
}

// Two settings of the PlayerModule exempt a pause from the absence check. With triggerPause false,
// the next resume only sets it back to true and leaves triggerCount alone. A positive triggerCount
// skips that many resumes: with 2, the count goes 2, 1, 0 and the third absence is the first to be
// measured. The time is stamped only for a pause that neither setting exempts.
void GalleryFlowCtrl::OnApplicationPause(bool paused) {
    PlayerModule* player = PlayerModule::Instance();
    if (!player) return;
    if (paused) {
        if (player->triggerPause && player->triggerCount <= 0) pauseTime = Now();
        return;
    }
    if (!player->triggerPause) {
        player->triggerPause = true;
        return;
    }
    if (player->triggerCount > 0) {
        --player->triggerCount;
        return;
    }
    const double away = std::chrono::duration<double>(Now() - pauseTime).count();
    if (AbsenceRelaunches(away)) {
        LogInfo("[GalleryFlowCtrl] back after " + std::to_string(static_cast<long long>(away)) + " s: relaunch");
        relaunchPending_ = true;
    }
}

void GalleryFlowCtrl::Update(float) {
    // A window that changed size may have become a tablet or a phone: the lists' rows follow.
    if (auto* app = App::Instance(); app && !app->headless())
        if (auto* game = GameModule::Instance()) game->RefreshDeviceClass();
    if (!relaunchPending_) return;
    // Cleared before the call, so one long absence asks for one relaunch.
    relaunchPending_ = false;
    if (auto* game = GameModule::Instance()) game->Relaunch();
}

void GalleryFlowCtrl::EnterLevelHandler(const void*, const Module::EventArgs& e) {
    const auto& args = e.As<Module::TwoEventArgs>();
    // Only arg1 is used; a value that is not a string is ignored.
    if (args.arg1.IsString()) EnterGamePlay(args.arg1.GetString());
}

void GalleryFlowCtrl::FloatMessageHandler(const void*, const Module::EventArgs& e) {
    const auto& args = e.As<Module::TwoEventArgs>();
    // The interval may come as a float or an integer, and anything else falls back to 1: an
    // integer 3 gives 3.0, a string gives 1.0.
    const float interval = args.arg2.IsFloat() ? args.arg2.GetFloat() : args.arg2.IsInt() ? float(args.arg2.GetInt()) : 1.f;
    if (auto* prefab = PrefabModule::Instance(); prefab && args.arg1.IsString())
        prefab->PopFloatWarning(popCanvas, interval, args.arg1.GetString());
}

void GalleryFlowCtrl::FloatDownMessageHandler(const void*, const Module::EventArgs&) {
    // This handler takes its canvas from the GameModule, so without one no notice appears.
    auto* game = GameModule::Instance();
    if (auto* prefab = PrefabModule::Instance(); prefab && game)
        prefab->PopFloatDownWarning(game->uiCanvasTrans, 1.5f, UI::StringExtension::ToLocale("NEW_PIC_LOADED"));
}

void GalleryFlowCtrl::WarningDialogHandler(const void*, const Module::EventArgs& e) {
    const auto& args = e.As<Module::OneEventArgs>();
    if (auto* prefab = PrefabModule::Instance(); prefab && args.arg.IsString())
        prefab->PopWarningDialog(popCanvas, args.arg.GetString());
}

void GalleryFlowCtrl::SwitchLibraryPanelHandler(const void*, const Module::EventArgs&) { SwitchLibraryPanel(); }

}  // namespace Quorvel

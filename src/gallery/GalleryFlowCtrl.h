#pragma once
// The gallery scene's controller: the bottom tab bar and its three panels, the steps of entering
// the gallery (after the launch or back from a picture), opening a picture, the notices other
// parts ask for, and the relaunch after a long stay in the background.
#include <chrono>
#include <functional>
#include <string>

#include "engine/Node.h"
#include "engine/Widgets.h"
#include "frame/GameModule.h"
#include "frame/MessageModule.h"
#include "ui/widgets/UIWidgets.h"

namespace Quorvel {

class GalleryFlowCtrl : public Engine::Component {
public:
    using Clock = std::chrono::system_clock;

    Engine::Node* galleryCanvas = nullptr;
    Engine::Node* popCanvas = nullptr;
    UI::UISelectable* librarySelector = nullptr;
    UI::UISelectable* dailySelector = nullptr;  // the home tab
    UI::UISelectable* worksSelector = nullptr;
    Module::GalleryType galleryType = Module::GalleryType::Home;
    Clock::time_point pauseTime{};

    static constexpr const char* HomePanelTemplate = "HomePanel";
    static constexpr const char* LibraryPanelTemplate = "LibraryPanel";
    static constexpr const char* WorksPanelTemplate = "WorksPanel";

    void SwitchHomePanel();
    void SwitchLibraryPanel();
    void SwitchWorksPanel();
    void EnterGamePlay(const std::string& level);
    void PopPanel();

    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void Update(float dt) override;
    void Fields(Engine::FieldMap& f) override;

    // Rules, also used by tests.
    static bool AbsenceRelaunches(double secondsAway);
    // The panel close messages PopPanel posts for `shown`, in order.
    static std::pair<const char*, const char*> CloseMessagesFor(Module::GalleryType shown);
    // Replaces the clock behind pauses and reminders (tests); empty restores the system clock.
    static void SetClockForTesting(std::function<Clock::time_point()> now);
    static Clock::time_point Now();
    // Set by the composition root: schedules the daily reminders (the login step), when the
    // notification service is up.
    static std::function<void()>& ReminderHook();

private:
    void Switch(Module::GalleryType type);
    void LoginSteps();
    void ReturnSteps();
    void OpenRequestedNotice();
    void EnterLevelHandler(const void*, const Module::EventArgs& e);
    void FloatMessageHandler(const void*, const Module::EventArgs& e);
    void FloatDownMessageHandler(const void*, const Module::EventArgs& e);
    void WarningDialogHandler(const void*, const Module::EventArgs& e);
    void SwitchLibraryPanelHandler(const void*, const Module::EventArgs& e);
    bool registered_ = false;
    // The relaunch waits for the frame: a scene loaded while the pause is being told to every
    // component would destroy the ones not told yet.
    bool relaunchPending_ = false;
};

}  // namespace Quorvel

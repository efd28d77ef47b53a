#pragma once
// The controls around the picture: progress display, hint, fill and auto-fill buttons, the quit
// confirmation with its dislike button, the pause panel, the loading mask, and after completion the
// ending panel with replay, share, save to album and continue. Actions go to the paint screen
// controller through IPaintCtrl; floating notices go out as "FloatMessage".
#include <cstdint>
#include <memory>
#include <string>

#include <functional>

#include "engine/Coroutine.h"
#include "engine/Graphics.h"
#include "engine/Math.h"
#include "engine/Widgets.h"

namespace Quorvel::UI {
class UIFrameAnimation;
class IPhotoAlbum;
class IShareSheet;
}  // namespace Quorvel::UI

namespace Quorvel::GamePlay {

class SketchCellControl;

// What the controls ask of the paint screen controller. PaintCtrl implements it; the controls find
// it in the scene when `paintCtrl` is not set.
class IPaintCtrl {
public:
    virtual ~IPaintCtrl() = default;
    virtual void DoTips() = 0;
    virtual void DoFill() = 0;
    virtual void AutoPaint() = 0;
    virtual void OnExit() = 0;
    virtual void EnableTouch() = 0;
    virtual void DisableTouch() = 0;
    virtual void Dislike() = 0;
    virtual void RestartReplay() = 0;
    // The progress pill while the last zones remain: fly to the next one.
    virtual void FlyToRemainingZone() {}
};

class PaintUICtrl : public Engine::Component {
public:
    // Screen elements, bound by the "PaintUI" template.
    Engine::Node* touchArea = nullptr;
    Engine::Node* playPanel = nullptr;
    Engine::Text* progressText = nullptr;
    Engine::Shape* progressBar = nullptr;  // fill of the bar (fillAmount 0..1)
    Engine::Node* progressRect = nullptr;
    Engine::Node* tipsBtnObj = nullptr;
    Engine::Node* infinityGo = nullptr;
    Engine::Node* fillBtnObj = nullptr;
    Engine::Node* fillInfinity = nullptr;
    Engine::Node* sketchObj = nullptr;
    SketchCellControl* sketchCellControl = nullptr;
    Engine::Node* bottomBgRect = nullptr;
    UI::UIFrameAnimation* clickAnimation = nullptr;
    Engine::Button* autoBtn = nullptr;
    Engine::Node* endingPanel = nullptr;
    Engine::Button* shareBtn = nullptr;
    Engine::Button* saveBtn = nullptr;
    Engine::Node* loadingMask = nullptr;
    Engine::Node* quitConfirmPanel = nullptr;
    Engine::Button* dislikeBtn = nullptr;
    Engine::Graphic* dislikeImage = nullptr;
    Engine::Text* dislikeBtnText = nullptr;
    Engine::Node* heartbreak = nullptr;
    Engine::Node* pausePanel = nullptr;
    // The scene's popup canvas: a root overlay drawn above these controls, made at Awake and
    // destroyed with them.
    Engine::Node* popCanvas = nullptr;
    IPaintCtrl* paintCtrl = nullptr;
    // From this many zones left in the whole picture, the progress pill counts them and flies to the
    // next one when clicked.
    static constexpr int LastZonesCount = 5;
    // The zones still to fill, after each fill and at the start.
    void UpdateRemaining(int remaining);
    bool ShowsLastZones() const { return lastZonesBtn_ != nullptr; }
    // The other buttons, wired at start.
    Engine::Button* backBtn = nullptr;
    Engine::Button* quitConfirmBtn = nullptr;
    Engine::Button* quitCancelBtn = nullptr;
    Engine::Button* resumeBtn = nullptr;
    Engine::Button* continueBtn = nullptr;
    Engine::Button* playBtn = nullptr;
    Engine::Button* videoBtn = nullptr;  // ending panel: the timelapse video
    Engine::Node* quitCard = nullptr;     // the panels' cards (entrance animation)
    Engine::Node* pauseCard = nullptr;
    Engine::Node* endingCard = nullptr;

    // State.
    std::string level;
    int preProgress = 0;
    int zoneCount = 0;

    // Gallery scene index (every way out of the screen leads there).
    static constexpr int GallerySceneIndex = 1;
    // Tint of the dislike button once used.
    static constexpr Engine::Color DislikeDoneColor{150 / 255.f, 179 / 255.f, 105 / 255.f, 1};
    static constexpr Engine::Color DislikeIdleColor{0.5f, 0.5f, 0.5f, 1};

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Called by the paint screen.
    void Init(int _zoneCount);
    void UpdateProgressBar(int progress);
    void UpdateTipsNumber();
    void UpdateFillsNumber();
    // Tap feedback at a press position (screen pixels, y-up, as the gestures report them), tinted
    // in the colour that was filled.
    void ClickAnimation(Engine::Vec2 pos, Engine::Color curColor);
    void SetFinishBegin();
    void SetFinishEnd();
    void ShowLoading(bool b);
    void QuitByError();
    void ShowPausePanel();
    // A panel that holds the picture's input is open (quit, pause, ending).
    bool ModalOpen() const;
    // Auto-fill ended before the picture did: the wand works again.
    void AutoPaintEnded();

    // Bound to the buttons.
    void OnTipsBtn();
    void OnFillBtn();
    void AutoPaint();
    void OnBackBtn();
    void OnBackConfirm();
    void OnBackCancel();
    void OnDislikeBtn();
    void OnResumeBtn();
    void OnContinueBtn();
    void OnPlayBtn();
    void OnShareBtn();
    // Opens the video window, which makes the picture's timelapse video and saves it.
    void OnVideoBtn();
    void OnSaveBtn();

    // Placement of the bottom controls.
    void AdjustSketchBar();

    // Platform services (desktop defaults when not set; tests put their own).
    std::shared_ptr<UI::IPhotoAlbum> photoAlbum;
    std::shared_ptr<UI::IShareSheet> shareSheet;

    // What the progress bar shows now (0..1), and where it is heading.
    float ProgressBarValue() const;
    float progressTarget = 0;
    bool isLeaving() const { return leaving_; }

    void Fields(Engine::FieldMap& f) override;

private:
    Engine::Button* lastZonesBtn_ = nullptr;
    Engine::Coroutine ShareCoroutine();
    Engine::Coroutine SaveBtnCoroutine();
    IPaintCtrl* Paint();
    void Leave();
    void ResetDislike();
    void BindButtons();
    void OnKey(const std::string& key);
    void SetBar(float v);
    void PopIn(Engine::Node* panel, Engine::Node* card);
    void BuildClickFrames();
    int keyListener_ = 0;
    bool autoUsed_ = false;
    bool leaving_ = false;
    bool finished_ = false;
};

}  // namespace Quorvel::GamePlay

/*
 * Runs the export window from the start of the encoding to the sharing of the file. SetData()
 * chooses the target path, asks the installed maker for a task and enters Making or Failed.
 * Update() polls the task, moves the bar and turns its end into Saved or Failed, and ShowState()
 * maps each state to texts and buttons. SetVideoTaskMaker() has to run before SetData(), or the
 * window goes straight to Failed.
 */
#include "ui/popup/UIVideoExport.h"

#include "engine/Idle.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "ui/locale/StringExtension.h"
#include "ui/platform/PhotoAlbum.h"
#include "ui/widgets/UIWidgets.h"

namespace Quorvel::UI {

QUORVEL_REGISTER_COMPONENT(UIVideoExport, "UIVideoExport");

namespace {
VideoTaskMaker& Maker() {
    // Built on first use, so installing a maker doesn't depend on the order in which static
    // objects are initialised.
    static VideoTaskMaker maker;
    return maker;
}

void SetActive(Engine::Component* c, bool on) {
    if (c) c->node()->SetActive(on);
}
}  // namespace

void SetVideoTaskMaker(VideoTaskMaker maker) { Maker() = std::move(maker); }
const VideoTaskMaker& GetVideoTaskMaker() { return Maker(); }

void UIVideoExport::Fields(Engine::FieldMap& f) {
    // The base fields come too, so a template can also set the entrance type, interval and key
    // buttons.
    UIPopupWindow::Fields(f);
    f.Ref("titleText", titleText);
    f.Ref("descText", descText);
    f.Ref("progressBar", progressBar);
    f.Ref("percentText", percentText);
    f.Ref("progressRect", progressRect);
    f.Ref("cancelBtn", cancelBtn);
    f.Ref("shareBtn", shareBtn);
    f.Ref("doneBtn", doneBtn);
}

void UIVideoExport::Start() {
    if (cancelBtn) cancelBtn->onClick.AddListener([this] { OnCancelBtn(); });
    if (shareBtn) shareBtn->onClick.AddListener([this] { OnShareBtn(); });
    if (doneBtn) doneBtn->onClick.AddListener([this] { Hide(); });
    // Fills in the default only when no sheet was set before Start().
    if (!shareSheet) shareSheet = std::make_shared<DesktopShareSheet>();
}

void UIVideoExport::SetData(const std::string& level) {
    level_ = level;
    const VideoTaskMaker& maker = Maker();
    std::string dir = VideoAlbumDir(AlbumName, videosDir);
    if (!maker || dir.empty()) {
        Engine::LogError(std::string("[UIVideoExport] ") + (maker ? "no Videos folder" : "no video maker installed"));
        ShowState(State::Failed);
        return;
    }
    // The name is the level alone, so exporting the same level again aims at the same file.
    file_ = dir + "/" + level + ".mp4";
    task_ = maker(level, file_);
    // A null task means the maker couldn't start, and is shown as a failure.
    ShowState(task_ ? State::Making : State::Failed);
}

void UIVideoExport::ShowState(State s) {
    state_ = s;
    // Idle looks like Making, with the bar at 0 while there is no task.
    const bool making = s == State::Making || s == State::Idle;
    if (titleText)
        titleText->SetText(StringExtension::ToLocale(s == State::Saved    ? "VIDEO_SAVED"
                                                     : s == State::Failed ? "VIDEO_FAILED"
                                                                          : "VIDEO_MAKING"));
    // Failed can be reached without a task, hence the null test before asking for the cause.
    const bool unsupported = s == State::Failed && task_ && task_->Unsupported();
    if (descText)
        descText->SetText(StringExtension::ToLocale(s == State::Saved ? "VIDEO_SAVED_DESC"
                                                    : unsupported     ? "VIDEO_NO_ENCODER_DESC"
                                                    : s == State::Failed ? "VIDEO_FAILED_DESC"
                                                                         : "VIDEO_MAKING_DESC"));
    if (progressRect) progressRect->SetActive(making);
    SetActive(percentText, making);
    SetActive(cancelBtn, making);
    SetActive(shareBtn, s == State::Saved);
    // Cancel and done exclude each other; share joins done only after a success.
    SetActive(doneBtn, !making);
    if (making) SetBar(task_ ? task_->Progress() : 0.f);
}

void UIVideoExport::SetBar(float v) { ShowProgress(progressBar, percentText, v); }

void UIVideoExport::Update(float) {
    // Once the outcome is shown the state is no longer Making, so the result is handled and logged
    // once.
    if (state_ != State::Making || !task_) return;
    Engine::Idle::KeepAwake();  // the bar follows the encoder
    SetBar(task_->Progress());
    if (!task_->Done()) return;
    if (task_->Succeeded()) {
        Engine::LogInfo("[UIVideoExport] saved " + file_);
        ShowState(State::Saved);
    } else {
        Engine::LogWarning("[UIVideoExport] video of " + level_ + " failed: " + task_->Error());
        ShowState(State::Failed);
    }
}

void UIVideoExport::OnCancelBtn() {
    // Hide() leads to BeforeHide(), which cancels again if the worker hasn't finished yet, so
    // Cancel() must bear repeated calls.
    if (task_) task_->Cancel();
    Hide();
}

void UIVideoExport::OnShareBtn() {
    if (state_ != State::Saved || !shareSheet) return;
    if (beforeShare) beforeShare();
    // Nothing to hand it to: say where the video is.
    if (!shareSheet->ShareVideo(file_) && descText) descText->SetText(StringExtension::ToLocale("VIDEO_SHARE_NONE", file_));
}

void UIVideoExport::BeforeHide() {
    // A window closed while the video is being made stops it; the worker removes its partial file.
    if (task_ && !task_->Done()) task_->Cancel();
}

}  // namespace Quorvel::UI

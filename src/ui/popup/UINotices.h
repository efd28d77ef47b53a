#pragma once
// The short-lived windows that tell the player something or ask for a decision.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/ImageLoadModule.h"
#include "engine/Coroutine.h"
#include "engine/Graphics.h"
#include "engine/Widgets.h"
#include "ui/popup/UIPopupWindow.h"

namespace Quorvel::UI {

class IPhotoAlbum;
class IShareSheet;

// A one-line message that drifts up (or down) and fades away by itself.
class UIFloatWarning : public Engine::Component {
public:
    Engine::Text* text = nullptr;
    Engine::Graphic* background = nullptr;  // the notice's own image (its pill)
    float beginY = 0;
    float endY = 200;
    bool isFade = true;
    // Widest the pill grows, and its padding around the text, in design units.
    float maxWidth = 960;
    float padding = 56;
    // A text longer than one line wraps into at most this many, down to the smallest size.
    static constexpr std::size_t MaxLines = 2;
    static constexpr float MinFontSize = 24;
    static constexpr float VerticalPadding = 20;

    void Show(const std::string& txt, float interval);
    void Hide();
    void Fields(Engine::FieldMap& f) override;
};

using ConfirmDelegate = std::function<void()>;

class UIConfirmWarning : public UIPopupWindow {
public:
    Engine::Text* titleText = nullptr;
    Engine::Text* descText = nullptr;
    Engine::Button* confirmBtn = nullptr;
    Engine::Button* cancelBtn = nullptr;
    ConfirmDelegate ConfirmProcess;

    // Title and description are keys: shown localised, the title with "?" appended.
    void SetData(const std::string& title, const std::string& desc, ConfirmDelegate process);
    void OnConfirm();
    void OnCancel();
    void Start() override;
    void Fields(Engine::FieldMap& f) override;
};

class UIDialogWarningCtrl : public UIPopupWindow {
public:
    Engine::Text* descText = nullptr;
    Engine::Button* okBtn = nullptr;
    bool reopen = false;

    static constexpr int LaunchSceneIndex = 0;
    // `desc` is already localised.
    void SetData(const std::string& desc, bool re);
    void OnOk();
    // The warning that relaunches must be answered: without it the launch would wait for ever.
    bool OnBackKey() override;
    void Start() override;
    void Fields(Engine::FieldMap& f) override;
};

class FirstLevelNotify : public UIPopupWindow {
public:
    Engine::Button* startBtn = nullptr;
    Engine::Button* closeBtn = nullptr;
    void OnStart();
    void Start() override;
    void LateUpdate(float dt) override;
    void Fields(Engine::FieldMap& f) override;
    // Design units kept between this card and the privacy sheet when both are shown.
    static constexpr float SheetClearance = 32;

private:
    // With the privacy sheet shown below, the card rises until it covers nothing of the sheet (and
    // no further than the window's top); it comes back down once the sheet is gone.
    void KeepClearOfPrivacySheet();
    float baseY_ = 0;
    bool haveBase_ = false;
};

// The privacy notice: acknowledged once, for good. No animation. Its text links the terms of
// service and the privacy policy.
class UIGDPRDialog : public Engine::Component {
public:
    Engine::Button* okBtn = nullptr;
    Engine::Text* descText = nullptr;
    void OnOk();
    void Start() override;
    void OnDestroy() override;
    void Fields(Engine::FieldMap& f) override;

private:
    // Escape does nothing while it is open, here or on what lies below it.
    int keyFilter_ = 0;
};

enum class NotifyType : std::int32_t { Progress = 1, Finish = 2 };

// The picture notice: a preview of one of the player's pictures with its actions.
class UINotifyWithTexture : public UIPopupWindow {
public:
    Engine::Button* closeBtn = nullptr;
    Engine::RawImage* previewImage = nullptr;
    Engine::Node* inProcessNotifyPanel = nullptr;
    Engine::Node* finishNotifyPanel = nullptr;
    Engine::Button* shareBtn = nullptr;
    Engine::Button* saveBtn = nullptr;
    Engine::Graphic* saveImage = nullptr;
    Engine::Text* saveText = nullptr;
    Engine::Button* videoBtn = nullptr;  // the timelapse video of a finished picture
    std::string level;
    NotifyType notifyType = NotifyType::Progress;
    Module::ImageLoadTaskPtr imageLoadTask;
    // The panels' action buttons (either panel may carry any of them).
    std::vector<Engine::Button*> continueBtns;
    std::vector<Engine::Button*> repaintBtns;
    std::vector<Engine::Button*> deleteBtns;
    std::vector<Engine::Button*> printBtns;  // the picture as a colouring sheet
    // Platform services (desktop defaults when not set; tests put their own).
    std::shared_ptr<IPhotoAlbum> photoAlbum;
    std::shared_ptr<IShareSheet> shareSheet;

    // Alpha of the save button's label and icon while it is spent.
    static constexpr float SpentAlpha = 0.2f;
    static constexpr float NoticeSeconds = 1.5f;
    // The row of action columns: each column's width, and its height in the panel without and
    // with the continue button below it.
    static constexpr float ActionColumnWidth = 140;  // six columns (share, save, video, print, repaint, delete) fit the card
    static constexpr float ActionRowY = 80;
    static constexpr float ActionRowRaisedY = 152;

    void SetData(const std::string& level, NotifyType type);
    void OnContinueBtn();
    void OnRepaintBtn();
    void OnDeleteBtn();
    void DoRepaint();
    void DoDelete();
    void OnShareBtn();
    void OnSaveBtn();
    // Opens the video window over the notice for this picture's timelapse.
    void OnVideoBtn();
    // Writes the colouring sheet and opens it; the print buttons rest until it is done.
    void OnPrintBtn();
    bool IsPrinting() const;
    void BeforeHide() override;
    bool IsSaving() const;
    bool IsSharing() const;
    void Start() override;
    void OnDestroy() override;
    void Fields(Engine::FieldMap& f) override;

private:
    void LoadPreview();
    void LayoutActions(Engine::Node* panel, bool aboveContinue);
    void SetSaveAlpha(float alpha);
    void StopRoutines();
    Engine::Coroutine SaveCoroutine();
    Engine::Coroutine ShareCoroutine();
    Engine::Coroutine PrintCoroutine();
    Engine::CoroutineId saveRoutine_ = 0;
    Engine::CoroutineId shareRoutine_ = 0;
    Engine::CoroutineId printRoutine_ = 0;
};

}  // namespace Quorvel::UI

#pragma once
// The short-lived windows that tell the player something or ask for a decision.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Graphics.h"
#include "engine/Widgets.h"
#include "ui/popup/UIPopupWindow.h"

namespace Quorvel::UI {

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
    void Start() override;
    void Fields(Engine::FieldMap& f) override;
};

class FirstLevelNotify : public UIPopupWindow {
public:
    Engine::Button* startBtn = nullptr;
    Engine::Button* closeBtn = nullptr;
    void OnStart();
    void Start() override;
    void Fields(Engine::FieldMap& f) override;
};

// The privacy notice: acknowledged once, for good. No animation.
class UIGDPRDialog : public Engine::Component {
public:
    Engine::Button* okBtn = nullptr;
    void OnOk();
    void Start() override;
    void Fields(Engine::FieldMap& f) override;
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
    std::string level;
    NotifyType notifyType = NotifyType::Progress;

    void SetData(const std::string& level, NotifyType type);
    void OnContinueBtn();
    void Start() override;
    void Fields(Engine::FieldMap& f) override;
};

}  // namespace Quorvel::UI

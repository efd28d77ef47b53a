#include "ui/popup/UINotices.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/Template.h"
#include "engine/Tween.h"
#include "engine/services/Services.h"
#include "frame/MessageModule.h"
#include "frame/RuntimeDef.h"
#include "ui/locale/StringExtension.h"

namespace Quorvel::UI {

using Engine::Ease;
using Engine::Node;
namespace Tweens = Engine::Tweens;

// ---------------------------------------------------------------- float notice

void UIFloatWarning::Show(const std::string& txt, float interval) {
    Node* n = node();
    if (text) {
        text->SetText(txt);
        float w = std::min(maxWidth, text->preferredWidth() + 2 * padding);
        n->sizeDelta.x = std::max(w, 2 * padding);
    }
    n->SetLocalScale(1);
    n->anchoredPosition = {0, beginY};
    n->SetActive(true);
    Tweens::AnchorPos(n, {0, endY}, interval).SetEase(Ease::Linear);
    if (isFade) {
        if (background) Tweens::Alpha(background, 0.2f, interval + 0.1f).SetEase(Ease::InQuad);
        if (text) Tweens::Alpha(text, 0.2f, interval + 0.1f).SetEase(Ease::InQuad);
    }
    Tweens::Delay(interval + 0.5f, [n] { Node::Destroy(n); }, n);
}

void UIFloatWarning::Hide() { node()->SetActive(false); }

void UIFloatWarning::Fields(Engine::FieldMap& f) {
    f.Ref("text", text);
    f.Ref("background", background);
    f.Float("beginY", beginY);
    f.Float("endY", endY);
    f.Bool("isFade", isFade);
    f.Float("maxWidth", maxWidth);
    f.Float("padding", padding);
}

// ---------------------------------------------------------------- confirmation

void UIConfirmWarning::SetData(const std::string& title, const std::string& desc, ConfirmDelegate process) {
    if (titleText) titleText->SetText(StringExtension::ToLocale(title) + "?");
    if (descText) descText->SetText(StringExtension::ToLocale(desc));
    ConfirmProcess = std::move(process);
}

void UIConfirmWarning::OnConfirm() {
    Hide();
    if (ConfirmProcess) ConfirmProcess();
}

void UIConfirmWarning::OnCancel() { Hide(); }

void UIConfirmWarning::Start() {
    if (confirmBtn) confirmBtn->onClick.AddListener([this] { OnConfirm(); });
    if (cancelBtn) cancelBtn->onClick.AddListener([this] { OnCancel(); });
}

void UIConfirmWarning::Fields(Engine::FieldMap& f) {
    UIPopupWindow::Fields(f);
    f.Ref("titleText", titleText);
    f.Ref("descText", descText);
    f.Ref("confirmBtn", confirmBtn);
    f.Ref("cancelBtn", cancelBtn);
}

// ---------------------------------------------------------------- warning dialog

void UIDialogWarningCtrl::SetData(const std::string& desc, bool re) {
    if (descText) descText->SetText(desc);
    reopen = re;
}

void UIDialogWarningCtrl::OnOk() {
    if (!reopen) {
        Hide();
        return;
    }
    HideForce();
    if (auto* app = Engine::App::Instance()) app->LoadScene(LaunchSceneIndex);
}

void UIDialogWarningCtrl::Start() {
    if (okBtn) okBtn->onClick.AddListener([this] { OnOk(); });
}

void UIDialogWarningCtrl::Fields(Engine::FieldMap& f) {
    UIPopupWindow::Fields(f);
    f.Ref("descText", descText);
    f.Ref("okBtn", okBtn);
    f.Bool("reopen", reopen);
}

// ---------------------------------------------------------------- first-start notice

void FirstLevelNotify::OnStart() {
    if (auto* bus = Module::MessageModule::Instance())
        bus->PostMessage("EnterLevel", this,
                         Module::TwoEventArgs(std::string(Utility::RuntimeDef::FirstLevel), std::int32_t{0}));
    HideForce();
}

void FirstLevelNotify::Start() {
    if (startBtn) startBtn->onClick.AddListener([this] { OnStart(); });
    if (closeBtn) closeBtn->onClick.AddListener([this] { Hide(); });
}

void FirstLevelNotify::Fields(Engine::FieldMap& f) {
    UIPopupWindow::Fields(f);
    f.Ref("startBtn", startBtn);
    f.Ref("closeBtn", closeBtn);
}

// ---------------------------------------------------------------- privacy notice

void UIGDPRDialog::OnOk() {
    Engine::Services::Get().Prefs().SetInt(Utility::RuntimeDef::GDPRKey, 1);
    Node::Destroy(node());
}

void UIGDPRDialog::Start() {
    if (okBtn) okBtn->onClick.AddListener([this] { OnOk(); });
}

void UIGDPRDialog::Fields(Engine::FieldMap& f) { f.Ref("okBtn", okBtn); }

// ---------------------------------------------------------------- picture notice

void UINotifyWithTexture::SetData(const std::string& lvl, NotifyType type) {
    level = lvl;
    notifyType = type;
    if (inProcessNotifyPanel) inProcessNotifyPanel->SetActive(type == NotifyType::Progress);
    if (finishNotifyPanel) finishNotifyPanel->SetActive(type == NotifyType::Finish);
}

void UINotifyWithTexture::OnContinueBtn() {
    HideForce();
    if (auto* bus = Module::MessageModule::Instance())
        bus->PostMessage("EnterLevel", this, Module::TwoEventArgs(level, std::int32_t{1}));
}

void UINotifyWithTexture::Start() {
    if (closeBtn) closeBtn->onClick.AddListener([this] { Hide(); });
    if (saveText) saveText->SetText(StringExtension::ToLocale("SAVE"));
}

void UINotifyWithTexture::Fields(Engine::FieldMap& f) {
    UIPopupWindow::Fields(f);
    f.Ref("closeBtn", closeBtn);
    f.Ref("previewImage", previewImage);
    f.Ref("inProcessNotifyPanel", inProcessNotifyPanel);
    f.Ref("finishNotifyPanel", finishNotifyPanel);
    f.Ref("shareBtn", shareBtn);
    f.Ref("saveBtn", saveBtn);
    f.Ref("saveImage", saveImage);
    f.Ref("saveText", saveText);
}

}  // namespace Quorvel::UI

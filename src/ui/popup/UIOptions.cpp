#include "ui/popup/UIOptions.h"

#include "content/PlayerModule.h"
#include "engine/Template.h"
#include "engine/services/Services.h"
#include "frame/GameModule.h"
#include "frame/RuntimeDef.h"
#include "services/AudioModule.h"
#include "ui/locale/StringExtension.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel::UI {

using Engine::Services;
using Utility::RuntimeDef;

namespace {
void Mark(Engine::Node* on, Engine::Node* off, bool flag) {
    if (on) on->SetActive(flag);
    if (off) off->SetActive(!flag);
}
void Bind(Engine::Button* b, std::function<void()> fn) {
    if (b) b->onClick.AddListener(std::move(fn));
}
}  // namespace

// ---------------------------------------------------------------- options

void UIOptionWindow::SetData() {
    if (highlightSelector) highlightSelector->SetData();
    Refresh();
    if (verText) verText->SetText(std::string("Version: ") + QUORVEL_VERSION);
}

void UIOptionWindow::Refresh() {
    auto* gm = Module::GameModule::Instance();
    if (!gm) return;
    Mark(soundOn, soundOff, gm->enableSound);
    Mark(vibrationOn, vibrationOff, gm->enbaleVibrate);
    Mark(fillAnimOn, fillAnimOff, gm->fillAnim);
}

void UIOptionWindow::OnSoundBtn() {
    auto* gm = Module::GameModule::Instance();
    if (!gm) return;
    gm->enableSound = !gm->enableSound;
    Services::Get().Prefs().SetInt(RuntimeDef::SoundKey, gm->enableSound ? 1 : 0);
    if (auto* audio = Module::AudioModule::Instance()) audio->SetMute();
    Refresh();
}

void UIOptionWindow::OnVibrationBtn() {
    auto* gm = Module::GameModule::Instance();
    if (!gm) return;
    gm->enbaleVibrate = !gm->enbaleVibrate;
    Services::Get().Prefs().SetInt(RuntimeDef::VibrateKey, gm->enbaleVibrate ? 1 : 0);
    Refresh();
}

void UIOptionWindow::OnFillAnimBtn() {
    auto* gm = Module::GameModule::Instance();
    if (!gm) return;
    gm->fillAnim = !gm->fillAnim;
    Services::Get().Prefs().SetInt(RuntimeDef::FillKey, gm->fillAnim ? 1 : 0);
    Refresh();
}

void UIOptionWindow::OnRateBtn() {
    auto* gm = Module::GameModule::Instance();
    Engine::Node* parent = gm && gm->uiCanvasTrans ? gm->uiCanvasTrans : node()->parent();
    if (auto* f = Module::PrefabModule::Instance()) f->PopRateDialog(parent);
}

void UIOptionWindow::OnClearBtn() {
    if (auto* f = Module::PrefabModule::Instance())
        f->PopConfirmWarning(node(), "CLEAR_CACHE", "CACHE_WARNING", [self = Engine::Ref<UIOptionWindow>(this)] {
            if (auto* w = self.get()) w->DoClear();
        });
}

void UIOptionWindow::DoClear() { StartCoroutine(ClearCoroutine()); }

Engine::Coroutine UIOptionWindow::ClearCoroutine() {
    if (progressMask) progressMask->SetActive(true);
    co_await Engine::WaitSeconds{0.5f};
    if (auto* pm = Module::PlayerModule::Instance()) pm->ClearCache();
    if (progressMask) progressMask->SetActive(false);
}

void UIOptionWindow::Start() {
    Bind(closeBtn, [this] { Hide(); });
    Bind(soundBtn, [this] { OnSoundBtn(); });
    Bind(vibrationBtn, [this] { OnVibrationBtn(); });
    Bind(fillAnimBtn, [this] { OnFillAnimBtn(); });
    Bind(rateBtn, [this] { OnRateBtn(); });
    Bind(clearBtn, [this] { OnClearBtn(); });
    Bind(termBtn, [] { Services::Get().System().OpenURL(RuntimeDef::TOSUrl()); });
    Bind(policyBtn, [] { Services::Get().System().OpenURL(RuntimeDef::PPUrl()); });
}

void UIOptionWindow::Fields(Engine::FieldMap& f) {
    UIPopupWindow::Fields(f);
    f.Ref("closeBtn", closeBtn);
    f.Ref("soundBtn", soundBtn);
    f.Ref("soundOn", soundOn);
    f.Ref("soundOff", soundOff);
    f.Ref("vibrationBtn", vibrationBtn);
    f.Ref("vibrationOn", vibrationOn);
    f.Ref("vibrationOff", vibrationOff);
    f.Ref("fillAnimBtn", fillAnimBtn);
    f.Ref("fillAnimOn", fillAnimOn);
    f.Ref("fillAnimOff", fillAnimOff);
    f.Ref("rateBtn", rateBtn);
    f.Ref("clearBtn", clearBtn);
    f.Ref("termBtn", termBtn);
    f.Ref("policyBtn", policyBtn);
    f.Ref("feedbackBtn", feedbackBtn);
    f.Ref("highlightSelector", highlightSelector);
    f.Ref("verText", verText);
    f.Ref("progressMask", progressMask);
}

// ---------------------------------------------------------------- rating

void UIRateDialog::SetData() {
    rate = 0;
    if (emojiImage) emojiImage->node()->SetActive(false);
    if (descText) descText->SetText("");
    if (firstText) firstText->SetText(StringExtension::ToLocale("RATE_TITLE"));
    UpdateStars();
    if (submitBtn) submitBtn->interactable = false;
    auto& prefs = Services::Get().Prefs();
    if (!prefs.HasKey(RuntimeDef::RateKey)) prefs.SetInt(RuntimeDef::RateKey, 0);
}

void UIRateDialog::UpdateStars() {
    for (std::size_t i = 0; i < starBtns.size(); ++i) {
        if (!starBtns[i]) continue;
        if (static_cast<int>(i) < rate) starBtns[i]->OnSelect();
        else starBtns[i]->OnUnSelect();
    }
}

void UIRateDialog::OnStar(int stars) {
    rate = std::clamp(stars, 1, 5);
    UpdateStars();
    if (firstText) firstText->SetText("");
    if (emojiImage) {
        if (auto* f = Module::PrefabModule::Instance()) emojiImage->texture = f->GetTexture("star_" + std::to_string(rate));
        emojiImage->node()->SetActive(true);
    }
    if (descText) descText->SetText(StringExtension::ToLocale(rate == 5 ? "RATE_LOVE_DESC" : "RATE_DISLIKE_DESC"));
    if (submitBtn) submitBtn->interactable = true;
}

void UIRateDialog::Start() {
    Bind(closeBtn, [this] { Hide(); });
    for (std::size_t i = 0; i < starBtns.size(); ++i) {
        if (!starBtns[i]) continue;
        int stars = static_cast<int>(i) + 1;
        if (auto* b = starBtns[i]->GetComponent<Engine::Button>()) Bind(b, [this, stars] { OnStar(stars); });
    }
}

void UIRateDialog::Fields(Engine::FieldMap& f) {
    UIPopupWindow::Fields(f);
    f.Ref("closeBtn", closeBtn);
    f.RefList("starBtns", starBtns);
    f.Ref("submitBtn", submitBtn);
    f.Ref("descText", descText);
    f.Ref("firstText", firstText);
    f.Ref("emojiImage", emojiImage);
}

void RegisterOptionComponentTypes() {
    Engine::ComponentRegistry::Register("UIOptionWindow", [] { return std::make_unique<UIOptionWindow>(); },
                                        typeid(UIOptionWindow));
    Engine::ComponentRegistry::Register("UIRateDialog", [] { return std::make_unique<UIRateDialog>(); },
                                        typeid(UIRateDialog));
}

}  // namespace Quorvel::UI

/*
 * Drives the options window, the rating dialog and clickable links in text, and builds the
 * feedback mail address. A settings click flips a flag on GameModule, stores it in Prefs as 0 or
 * 1, and then redraws the on/off marks from that flag, so the window keeps no copy of its own. In
 * both windows Start wires the buttons and SetData puts the content into its opening state. In the
 * rating dialog the chosen star count decides whether submitting leads to the store or to a
 * feedback mail. Widget pointers and module instances may be null, and the step that needs them is
 * then skipped.
 */
#include "ui/popup/UIOptions.h"

#include <cstdio>

#include "content/PlayerModule.h"
#include "engine/Graphics.h"
#include "engine/Template.h"
#include "engine/services/Services.h"
#include "frame/GameModule.h"
#include "frame/MessageModule.h"
#include "frame/RuntimeDef.h"
#include "services/AudioModule.h"
#include "ui/locale/StringExtension.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel::UI {

using Engine::Services;
using Utility::RuntimeDef;

namespace {
// Exactly one of the pair is active after the call; a null node is skipped and the other is still
// set.
void Mark(Engine::Node* on, Engine::Node* off, bool flag) {
    if (on) on->SetActive(flag);
    if (off) off->SetActive(!flag);
}
// A layout may leave a button out: a null one simply gets no listener.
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

// Reads the live flags on GameModule, so each toggle must change its flag before calling this.
// Without a GameModule the marks stay as they were.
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
    // SetMute takes no argument, so it is called only after the flag and the stored value have
    // changed.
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
    // The dialog goes on the UI canvas when GameModule knows one, otherwise beside this window
    // under the same parent.
    Engine::Node* parent = gm && gm->uiCanvasTrans ? gm->uiCanvasTrans : node()->parent();
    if (auto* f = Module::PrefabModule::Instance()) f->PopRateDialog(parent);
}

// Nothing is cleared here: DoClear runs only if the confirm window calls the delegate. That may
// happen after this window is gone, so the delegate holds a Ref and checks it instead of keeping a
// bare this.
void UIOptionWindow::OnClearBtn() {
    if (auto* f = Module::PrefabModule::Instance())
        f->PopConfirmWarning(node(), "CLEAR_CACHE", "CACHE_WARNING", [self = Engine::Ref<UIOptionWindow>(this)] {
            if (auto* w = self.get()) w->DoClear();
        });
}

void UIOptionWindow::DoClear() { StartCoroutine(ClearCoroutine()); }

Engine::Coroutine UIOptionWindow::ClearCoroutine() {
    if (progressMask) progressMask->SetActive(true);
    // Yields with the mask already on, so it can be drawn before ClearCache runs; from there to
    // the end nothing yields again.
    co_await Engine::WaitSeconds{0.5f};
    if (auto* pm = Module::PlayerModule::Instance()) pm->ClearCache();
    if (progressMask) progressMask->SetActive(false);
    if (auto* bus = Module::MessageModule::Instance())
        bus->PostMessage("FloatMessage", this, Module::TwoEventArgs(StringExtension::ToLocale("CACHE_CLEARED"), ClearedSeconds));
}

// Bind adds listeners and replaces none, so wiring twice would make one click toggle a setting and
// toggle it straight back.
void UIOptionWindow::Start() {
    Bind(closeBtn, [this] { Hide(); });
    Bind(soundBtn, [this] { OnSoundBtn(); });
    Bind(vibrationBtn, [this] { OnVibrationBtn(); });
    Bind(fillAnimBtn, [this] { OnFillAnimBtn(); });
    Bind(rateBtn, [this] { OnRateBtn(); });
    Bind(clearBtn, [this] { OnClearBtn(); });
    Bind(termBtn, [] { Services::Get().System().OpenURL(RuntimeDef::TOSUrl()); });
    Bind(policyBtn, [] { Services::Get().System().OpenURL(RuntimeDef::PPUrl()); });
    Bind(feedbackBtn, [] { FeedbackMail::Open(); });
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
    // Zero means no star chosen. It is set before UpdateStars, which reads it to unlight the whole
    // row.
    rate = 0;
    if (emojiImage) emojiImage->node()->SetActive(false);
    if (descText) descText->SetText("");
    if (firstText) firstText->SetText(StringExtension::ToLocale("RATE_TITLE"));
    UpdateStars();
    EnableSubmit(false);
    auto& prefs = Services::Get().Prefs();
    // Writes 0 only when the key is absent, so reopening the dialog never overwrites a stored 5.
    if (!prefs.HasKey(RuntimeDef::RateKey)) prefs.SetInt(RuntimeDef::RateKey, 0);
}

// Stars are indexed from 0 and rate counts from 1: a rate of 3 lights indices 0, 1 and 2. Null
// entries are skipped but still take up their index.
void UIRateDialog::UpdateStars() {
    for (std::size_t i = 0; i < starBtns.size(); ++i) {
        if (!starBtns[i]) continue;
        if (static_cast<int>(i) < rate) starBtns[i]->OnSelect();
        else starBtns[i]->OnUnSelect();
    }
}

void UIRateDialog::OnStar(int stars) {
    // Keeps rate within 1 to 5, which the texture name below relies on: a rate of 4 loads
    // "star_4".
    rate = std::clamp(stars, 1, 5);
    UpdateStars();
    if (firstText) firstText->SetText("");
    if (emojiImage) {
        if (auto* f = Module::PrefabModule::Instance()) emojiImage->texture = f->GetTexture("star_" + std::to_string(rate));
        emojiImage->node()->SetActive(true);
    }
    if (descText) descText->SetText(StringExtension::ToLocale(rate == 5 ? "RATE_LOVE_DESC" : "RATE_DISLIKE_DESC"));
    EnableSubmit(true);
}

// Blocks the click and dims the button together. The CanvasGroup is added on first use if the node
// has none, and found again on later calls.
void UIRateDialog::EnableSubmit(bool on) {
    if (!submitBtn) return;
    submitBtn->interactable = on;
    auto* group = submitBtn->node()->GetComponent<Engine::CanvasGroup>();
    if (!group) group = submitBtn->node()->AddComponent<Engine::CanvasGroup>();
    group->alpha = on ? 1.f : DisabledAlpha;
}

void UIRateDialog::OnSubmitBtn() {
    if (rate < 1) return;  // nothing chosen yet
    Hide();
    // The return from the store or the mail application is not the player coming back.
    if (auto* pm = Module::PlayerModule::Instance()) pm->triggerPause = false;
    // Only five stars opens the store and is stored; one to four open the feedback mail and leave
    // the stored value alone.
    if (rate == 5) {
        Services::Get().System().OpenURL(RuntimeDef::StoreUrl());
        Services::Get().Prefs().SetInt(RuntimeDef::RateKey, 5);
    } else {
        FeedbackMail::Open();
    }
}

void UIRateDialog::Start() {
    Bind(closeBtn, [this] { Hide(); });
    Bind(submitBtn, [this] { OnSubmitBtn(); });
    for (std::size_t i = 0; i < starBtns.size(); ++i) {
        if (!starBtns[i]) continue;
        // A fresh local for each pass, captured by value, so each button keeps its own count:
        // index 0 gives 1 star, index 4 gives 5.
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

// ---------------------------------------------------------------- feedback mail and links

std::string EscapeUriString(std::string_view text) {
    // Punctuation kept as it is, along with ASCII letters and digits. The percent sign is not in
    // the list, so text that is already escaped gets escaped again: "%20" becomes "%2520".
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Works byte by byte on unsigned values. A negative char would widen to a negative int and
        // print as FFFFFFC3 instead of C3. A UTF-8 "é" comes out as "%C3%A9" and a space as "%20".
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          allowed.find(ch) != std::string_view::npos;
        if (keep) {
            out.push_back(ch);
        } else {
            // Room for the percent sign, two hex digits and the terminating null.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Only the subject and body are escaped; the address is inserted unchanged.
std::string FeedbackMail::Url() {
    return "mailto:" + RuntimeDef::SupportEmail() + "?subject=" + EscapeUriString(Subject) +
           "&body=" + EscapeUriString(Body);
}

bool FeedbackMail::Open() { return Services::Get().System().OpenURL(Url()); }

// A text that is already set wins; otherwise the one on the same node is used.
void UILinkOpener::Awake() {
    if (!text) text = GetComponent<Engine::Text>();
}

// An empty result from LinkAt means the click hit no link, and it is ignored.
void UILinkOpener::OnPointerClick(Engine::PointerEventData& e) {
    if (!text) return;
    std::string link = text->LinkAt(e.position);
    if (!link.empty()) Services::Get().System().OpenURL(link);
}

void UILinkOpener::Fields(Engine::FieldMap& f) { f.Ref("text", text); }

// Must run before anything asks the registry for one of these components by name.
void RegisterOptionComponentTypes() {
    Engine::ComponentRegistry::Register("UIOptionWindow", [] { return std::make_unique<UIOptionWindow>(); },
                                        typeid(UIOptionWindow));
    Engine::ComponentRegistry::Register("UIRateDialog", [] { return std::make_unique<UIRateDialog>(); },
                                        typeid(UIRateDialog));
    Engine::ComponentRegistry::Register("UILinkOpener", [] { return std::make_unique<UILinkOpener>(); },
                                        typeid(UILinkOpener));
}

}  // namespace Quorvel::UI

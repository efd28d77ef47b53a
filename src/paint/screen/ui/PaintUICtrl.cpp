/*
 * Runs the controls around the picture being painted: counters, progress bar, panels and buttons.
 * Awake prepares the popup canvas and the tap animation, and Start finds the paint controller,
 * hides the panels behind the loading mask and connects the buttons. Init then opens the play
 * panel. Presses go on to the paint controller, which may be absent, while the Update and
 * SetFinish methods change what is shown. The flags autoUsed_, finished_ and leaving_ guard
 * against repeats, and the ways out meet in Leave.
 */
#include "paint/screen/ui/PaintUICtrl.h"

#include <cmath>

#include "content/PlayerModule.h"
#include "engine/App.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/Tween.h"
#include "frame/GameModule.h"
#include "frame/MessageModule.h"
#include "frame/RuntimeDef.h"
#include "paint/screen/ui/SketchCellControl.h"
#include "ui/layout/RectExtension.h"
#include "ui/locale/StringExtension.h"
#include "ui/platform/PhotoAlbum.h"
#include "ui/popup/PrefabModule.h"
#include "ui/popup/UIVideoExport.h"
#include "ui/widgets/UIFrameAnimation.h"
#include "ui/widgets/UIWidgets.h"

namespace Quorvel::GamePlay {

using Engine::Color;
using Engine::Ease;
using Engine::Node;
using Engine::Vec2;
using UI::RectExtension;
using UI::StringExtension;
namespace Tweens = Engine::Tweens;

QUORVEL_REGISTER_COMPONENT(PaintUICtrl, "PaintUICtrl");
QUORVEL_REGISTER_COMPONENT(SketchCellControl, "SketchCellControl");
QUORVEL_REGISTER_COMPONENT(SketchCellView, "SketchCellView");

namespace {
// How long a notice stays; it travels with the text in the message.
constexpr float kNoticeSeconds = 1.5f;

// Without a message module the notice is silently dropped, so nothing may depend on the player
// having seen it.
void PostFloat(const void* sender, const std::string& text) {
    if (auto* bus = Module::MessageModule::Instance())
        bus->PostMessage("FloatMessage", sender, Module::TwoEventArgs(text, kNoticeSeconds));
}

// Template references may be null, so a scene lacking some control still works.
void SetActive(Node* n, bool on) {
    if (n) n->SetActive(on);
}

// Dims every graphic below a node (a spent button).
void Dim(Node* n, float alpha) {
    // The alpha is set, not multiplied, so Dim(node, 1) undoes Dim(node, 0.35f) however often
    // either was called.
    if (!n) return;
    std::vector<Engine::Graphic*> gs;
    n->GetComponentsInChildren(gs, true);
    for (auto* g : gs) g->SetAlpha(alpha);
}
}  // namespace

void PaintUICtrl::Awake() {
    UI::RegisterUIComponentTypes();
    // A canvas that was already supplied is kept; OnDestroy deals with both cases.
    if (!popCanvas) {
        popCanvas = Node::Create("PopCanvas");
        auto* canvas = popCanvas->AddComponent<Engine::Canvas>();
        canvas->sortingOrder = 100;
        // A screen wider than the design canvas keeps its full 1920 height (tablets).
        popCanvas->AddComponent<Engine::CanvasScaler>()->screenMatchMode = Engine::CanvasScaler::ScreenMatchMode::Expand;
    }
    // Frames that came with the animation take precedence; the ring is drawn in code only when
    // there are none.
    if (clickAnimation && clickAnimation->FrameCount() == 0) BuildClickFrames();
}

void PaintUICtrl::BuildClickFrames() {
    // A ring that opens and fades, on a faint dark halo so it shows on any colour once tinted.
    const int size = 160, frames = 9;
    for (int f = 0; f < frames; ++f) {
        // t runs from 1/9 to 1. The ring grows from a radius of 41.6 to 73.6 pixels while its line
        // thins from about 13.5 to 2.9, and alpha falls from 0.99 to 0, so the last frame is
        // invisible. Even the widest ring with its halo stays inside the 160-pixel texture.
        float t = (f + 1) / static_cast<float>(frames);
        float radius = size * (0.16f + 0.30f * std::sqrt(t));
        float width = size * (0.075f * (1 - t) + 0.018f);
        float alpha = 1 - t * t;
        auto tex = Engine::Texture::Create(size, size);
        auto& px = tex->rawData();
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Measured from the texel's centre, so the ring is symmetric about the middle of
                // the texture.
                float dx = x + 0.5f - size * 0.5f, dy = y + 0.5f - size * 0.5f;
                float d = std::fabs(std::sqrt(dx * dx + dy * dy) - radius);
                // Coverage is 1 on the line and falls to 0 across one pixel at its edge, which
                // smooths it. The halo reaches 2.75 pixels further at 22 percent strength.
                float ring = std::clamp(width * 0.5f + 0.75f - d, 0.f, 1.f);
                float halo = std::clamp(width * 0.5f + 3.5f - d, 0.f, 1.f) * 0.22f;
                float a = std::max(ring, halo) * alpha;
                // White where the ring is, black where there is only halo. Tinting multiplies, so
                // the ring takes the zone's colour while the halo stays dark.
                float v = halo > 0 && ring < 1 ? ring / std::max(1e-3f, std::max(ring, halo)) : 1.f;
                std::size_t i = (static_cast<std::size_t>(y) * size + x) * 4;
                // The texel's bytes are A, R, G, B: alpha goes first, then the same grey value
                // three times.
                px[i] = static_cast<std::uint8_t>(a * 255.f + 0.5f);
                px[i + 1] = px[i + 2] = px[i + 3] = static_cast<std::uint8_t>(v * 255.f + 0.5f);
            }
        }
        tex->name = "click_" + std::to_string(f);
        // Comes after the last texel is written, so the texture is complete when it joins the
        // animation.
        tex->Apply();
        clickAnimation->SpriteFrames.push_back(tex);
    }
}

void PaintUICtrl::Start() {
    // Read before anything else uses it: Init, sharing, saving and the video window all look the
    // picture up by this id.
    if (auto* gm = Module::GameModule::Instance()) level = gm->curLevel;
    // A controller set beforehand is kept. Otherwise the scene's roots are searched and the first
    // match wins; destroyed roots are passed over. If none is found paintCtrl stays null.
    if (!paintCtrl) {
        for (auto& root : Engine::Scene::Roots()) {
            if (root->IsDestroyed()) continue;
            if (auto* p = root->GetComponentInChildren<IPaintCtrl>(true)) {
                paintCtrl = p;
                break;
            }
        }
    }
    // The desktop versions are only a default, so another album or share sheet can be put in place
    // before Start.
    if (!photoAlbum) photoAlbum = std::make_shared<UI::DesktopPhotoAlbum>();
    if (!shareSheet) shareSheet = std::make_shared<UI::DesktopShareSheet>();
    SetActive(playPanel, false);
    SetActive(endingPanel, false);
    SetActive(quitConfirmPanel, false);
    SetActive(pausePanel, false);
    // The mask covers the screen until Init reports that the picture is ready.
    SetActive(loadingMask, true);
    ResetDislike();
    SetActive(tipsBtnObj, true);
    if (clickAnimation) clickAnimation->node()->SetActive(false);
    AdjustSketchBar();
    BindButtons();
    // The listener holds a pointer to this object, so its handle is kept and OnDestroy must remove
    // it.
    keyListener_ = Engine::EventSystem::Get().AddKeyListener([this](const std::string& k) { OnKey(k); });
}

void PaintUICtrl::OnDestroy() {
    StopAllCoroutines();
    if (keyListener_) Engine::EventSystem::Get().RemoveKeyListener(keyListener_);
    keyListener_ = 0;
    // Only a canvas that stands by itself is destroyed here; one that has a parent is left to that
    // parent.
    if (popCanvas && popCanvas->parent() == nullptr && !popCanvas->IsDestroyed()) Node::Destroy(popCanvas);
}

// May return null, so callers test the result before using it.
IPaintCtrl* PaintUICtrl::Paint() { return paintCtrl; }

void PaintUICtrl::BindButtons() {
    // Missing buttons are skipped. Listeners are added, not replaced, so a second call would make
    // one press act twice.
    auto bind = [](Engine::Button* b, std::function<void()> fn) {
        if (b) b->onClick.AddListener(std::move(fn));
    };
    auto btnOf = [](Node* n) { return n ? n->GetComponent<Engine::Button>() : nullptr; };
    bind(btnOf(tipsBtnObj), [this] { OnTipsBtn(); });
    bind(btnOf(fillBtnObj), [this] { OnFillBtn(); });
    bind(autoBtn, [this] { AutoPaint(); });
    bind(backBtn, [this] { OnBackBtn(); });
    bind(quitConfirmBtn, [this] { OnBackConfirm(); });
    bind(quitCancelBtn, [this] { OnBackCancel(); });
    bind(dislikeBtn, [this] { OnDislikeBtn(); });
    bind(resumeBtn, [this] { OnResumeBtn(); });
    bind(continueBtn, [this] { OnContinueBtn(); });
    bind(playBtn, [this] { OnPlayBtn(); });
    bind(shareBtn, [this] { OnShareBtn(); });
    bind(videoBtn, [this] { OnVideoBtn(); });
    bind(saveBtn, [this] { OnSaveBtn(); });
}

void PaintUICtrl::OnKey(const std::string& key) {
    // Once the scene change is under way keys do nothing, as the panels may still be active behind
    // the mask.
    if (leaving_) return;
    auto open = [](Node* n) { return n && n->activeSelf(); };
    // The checks run from the panel that lies on top downwards, and only the first open one
    // reacts. Escape takes the cautious choice: it cancels the quit question, and while painting
    // it opens that question instead of leaving.
    if (key == "Escape") {
        if (open(pausePanel)) OnResumeBtn();
        else if (open(quitConfirmPanel)) OnBackCancel();
        else if (open(endingPanel)) OnContinueBtn();
        else if (open(playPanel)) OnBackBtn();
    } else if (key == "Return" || key == "Keypad Enter") {
        // The panel's main button.
        if (open(pausePanel)) OnResumeBtn();
        else if (open(quitConfirmPanel)) OnBackConfirm();
        else if (open(endingPanel)) OnContinueBtn();
    }
}

// The play panel and the loading mask do not count; these three are the ones that OnKey lets
// Return act on.
bool PaintUICtrl::ModalOpen() const {
    auto open = [](Node* n) { return n && n->activeSelf(); };
    return open(pausePanel) || open(quitConfirmPanel) || open(endingPanel);
}

void PaintUICtrl::AutoPaintEnded() {
    // After the finish the button stays spent. Otherwise it is armed again, undoing what AutoPaint
    // did to the flag, the button and its brightness.
    if (finished_) return;
    autoUsed_ = false;
    if (autoBtn) {
        autoBtn->interactable = true;
        Dim(autoBtn->node(), 1);
    }
}

void PaintUICtrl::AdjustSketchBar() {
    // The two round buttons mirror each other, 50 in from the left and right edges and both 250 up
    // from the bottom.
    if (tipsBtnObj) RectExtension::AlignBottomLeft(tipsBtnObj, Vec2{50, 250}, Vec2{100, 100});
    if (fillBtnObj) RectExtension::AlignBottomRight(fillBtnObj, Vec2{-50, 250}, Vec2{100, 100});
    if (bottomBgRect) RectExtension::StretchHorizontalBottom(bottomBgRect, 0, 0, 0, 200);
    if (sketchObj) RectExtension::StretchHorizontalBottom(sketchObj, 0, 50, 0, 150);
    if (touchArea) RectExtension::StretchFull(touchArea, 0, 0, 0, 180);
}

// ---------------------------------------------------------------- progress and counters

float PaintUICtrl::ProgressBarValue() const { return progressBar ? progressBar->node()->anchorMax.x : 0.f; }

// The fill is sized by its right anchor alone: 0.42 makes it 42 percent of its parent's width at
// any screen size. Zero sizeDelta and position keep it exactly on the anchors. ProgressBarValue
// reads the same anchor back.
void PaintUICtrl::SetBar(float v) {
    if (!progressBar) return;
    Node* n = progressBar->node();
    n->anchorMin = {0, 0};
    n->anchorMax = {Engine::Clamp01(v), 1};
    n->sizeDelta = {0, 0};
    n->anchoredPosition = {0, 0};
    // An empty bar draws nothing rather than a dot.
    progressBar->node()->SetActive(v > 0);
}

void PaintUICtrl::Init(int _zoneCount) {
    int p = 0;
    // The stored progress is a percentage, so 42 becomes a bar value of 0.42. Without a player
    // module the picture starts at 0.
    if (auto* pm = Module::PlayerModule::Instance()) p = pm->GetLevelProgress(level);
    if (progressText) progressText->SetText(std::to_string(p) + "%");
    progressTarget = p / 100.f;
    // A running tween would otherwise overwrite the value set on the next line.
    Tweens::CancelTarget(progressBar);
    SetBar(progressTarget);
    preProgress = p;
    SetActive(infinityGo, true);
    SetActive(fillInfinity, true);
    zoneCount = _zoneCount;
    SetActive(loadingMask, false);
    SetActive(playPanel, true);
}

void PaintUICtrl::UpdateProgressBar(int progress) {
    // Once UpdateRemaining has turned the pill into a button, the text belongs to the zone count
    // and the percentage must not replace it.
    if (progressText && !lastZonesBtn_) progressText->SetText(std::to_string(progress) + "%");
    preProgress = progress;
    // Starts from where the bar stands now, even in the middle of an earlier tween, so quick
    // successive fills move it on without a jump.
    float from = ProgressBarValue();
    progressTarget = progress / 100.f;
    if (!progressBar) return;
    // The tween below is registered under progressBar, which is how this call finds the previous
    // one. Two at once would pull the bar to different values.
    Tweens::CancelTarget(progressBar);
    Tweens::Value(from, progressTarget, 0.25f, [this](float v) { SetBar(v); }, progressBar).SetEase(Ease::OutQuad);
}

void PaintUICtrl::UpdateRemaining(int remaining) {
    // Acts only for the last few zones, from LastZonesCount down to 1. Zero is left out, since the
    // finish has its own display.
    if (remaining < 1 || remaining > LastZonesCount || !progressText || finished_) return;
    // The conversion happens once; lastZonesBtn_ being set is also what tells UpdateProgressBar to
    // leave the text alone.
    if (!lastZonesBtn_) {
        // The pill turns into a button: the count in place of the bar and the percentage.
        Node* pill = progressText->node()->parent();
        if (!pill) return;
        if (progressRect) progressRect->SetActive(false);
        Node* t = progressText->node();
        t->anchorMin = {0, 0};
        t->anchorMax = {1, 1};
        t->pivot = {0.5f, 0.5f};
        t->anchoredPosition = {0, 0};
        // With the anchors stretched over the pill and the pivot in the middle, -56 leaves a
        // margin of 28 on either side.
        t->sizeDelta = {-56, 0};
        progressText->alignment = Engine::Text::Align::MiddleCenter;
        progressText->color = Engine::Color::Hex("#6C5CE7");
        // Shrinks large text and leaves smaller sizes as they are: 40 becomes 34, 30 stays 30.
        progressText->fontSize = std::min(progressText->fontSize, 34.f);
        lastZonesBtn_ = pill->GetComponent<Engine::Button>();
        // A button already on the pill is reused, and one is added only when there is none.
        if (!lastZonesBtn_) lastZonesBtn_ = pill->AddComponent<Engine::Button>();
        lastZonesBtn_->onClick.AddListener([this] {
            if (paintCtrl && !finished_) paintCtrl->FlyToRemainingZone();
        });
    }
    // One remaining zone has its own text, because the counted form would need a plural.
    progressText->SetText(remaining == 1 ? StringExtension::ToLocale("LAST_ZONES_ONE")
                                         : StringExtension::ToLocale("LAST_ZONES", remaining));
}

// No number is shown: tips are unlimited here, as are fills below, so the infinity sign is simply
// kept visible.
void PaintUICtrl::UpdateTipsNumber() { SetActive(infinityGo, true); }

void PaintUICtrl::UpdateFillsNumber() { SetActive(fillInfinity, true); }

void PaintUICtrl::ClickAnimation(Vec2 pos, Color curColor) {
    if (!clickAnimation) return;
    // Stopped before it is moved, so a quick second tap does not show the old ring at the new
    // place.
    clickAnimation->Stop();
    Node* n = clickAnimation->node();
    n->SetActive(true);
    Node* parent = n->parent();
    // The position arrives in world coordinates and is converted to the parent's; the node keeps
    // its own depth.
    Vec2 local = parent ? parent->InverseTransformPoint(pos) : pos;
    Engine::Vec3 lp = n->localPosition();
    n->SetLocalPosition({local.x, local.y, lp.z});
    clickAnimation->Rewind();
    // The tint is made opaque because the fading is already in the frames' alpha.
    if (clickAnimation->ImageSource) clickAnimation->ImageSource->color = curColor.WithAlpha(1);
}

// ---------------------------------------------------------------- buttons while painting

void PaintUICtrl::OnTipsBtn() {
    if (auto* p = Paint()) p->DoTips();
}

void PaintUICtrl::OnFillBtn() {
    if (auto* p = Paint()) p->DoFill();
}

void PaintUICtrl::AutoPaint() {
    // The flag guards the action itself, so it holds even when there is no button to disable.
    // AutoPaintEnded clears it.
    if (autoUsed_) return;
    autoUsed_ = true;
    if (autoBtn) {
        autoBtn->interactable = false;
        Dim(autoBtn->node(), 0.35f);
    }
    if (auto* p = Paint()) p->AutoPaint();
}

void PaintUICtrl::PopIn(Node* panel, Node* card) {
    if (!panel) return;
    panel->SetActive(true);
    if (auto* g = panel->GetComponent<Engine::Graphic>()) {
        // The panel's own alpha is read as the goal before it is set to 0, so a half-transparent
        // backdrop ends half-transparent and not solid.
        float a = g->color.a;
        g->SetAlpha(0);
        Tweens::Alpha(g, a, 0.2f).SetEase(Ease::OutQuad);
    }
    if (card) {
        // The card grows from 90 percent, and OutBack carries it slightly past full size before it
        // settles.
        card->SetLocalScale(0.9f);
        Tweens::Scale(card, 1.f, 0.25f).SetEase(Ease::OutBack);
    }
}

// ---------------------------------------------------------------- quit confirmation

void PaintUICtrl::ResetDislike() {
    if (dislikeBtn) dislikeBtn->interactable = true;
    if (dislikeImage) dislikeImage->color = DislikeIdleColor;
    if (dislikeBtnText) {
        dislikeBtnText->color = DislikeIdleColor;
        dislikeBtnText->SetText(StringExtension::ToLocale("DISLIKE_DESC"));
    }
    SetActive(heartbreak, true);
}

void PaintUICtrl::OnBackBtn() {
    if (leaving_) return;
    // A disabled dislike button means the dislike was already given. The panel then shows the
    // current progress in its place, and the image is made almost invisible.
    if (dislikeBtn && !dislikeBtn->interactable) {
        if (dislikeImage) dislikeImage->color = Color{1, 1, 1, 0.01f};
        SetActive(heartbreak, false);
        if (dislikeBtnText) dislikeBtnText->SetText(StringExtension::ToLocale("QUIT_CONFIRM_PROG", preProgress));
    }
    PopIn(quitConfirmPanel, quitCard);
    // Keeps touches from painting behind the panel; OnBackCancel turns them on again.
    if (auto* p = Paint()) p->DisableTouch();
}

void PaintUICtrl::OnBackConfirm() { Leave(); }

void PaintUICtrl::OnBackCancel() {
    SetActive(quitConfirmPanel, false);
    if (auto* p = Paint()) p->EnableTouch();
}

void PaintUICtrl::OnDislikeBtn() {
    if (!dislikeBtn || !dislikeBtn->interactable) return;
    // Besides blocking further presses, this is the record that OnBackBtn later reads.
    dislikeBtn->interactable = false;
    if (dislikeImage) dislikeImage->color = DislikeDoneColor;
    if (dislikeBtnText) {
        dislikeBtnText->color = DislikeDoneColor;
        dislikeBtnText->SetText(StringExtension::ToLocale("DISLIKE_DONE_DESC"));
    }
    SetActive(heartbreak, false);
    if (auto* p = Paint()) p->Dislike();
}

// ---------------------------------------------------------------- pause, leaving

void PaintUICtrl::ShowPausePanel() {
    // Closes the quit question so that two panels are not open together; resuming then returns
    // straight to the painting.
    SetActive(quitConfirmPanel, false);
    PopIn(pausePanel, pauseCard);
    if (auto* p = Paint()) p->DisableTouch();
}

void PaintUICtrl::OnResumeBtn() {
    SetActive(pausePanel, false);
    // A finished picture keeps its input off for the rest of the visit.
    if (finished_) return;
    if (auto* p = Paint()) p->EnableTouch();
}

void PaintUICtrl::Leave() {
    // One way out: a second press while the scene switches must not save and report twice.
    if (leaving_) return;
    leaving_ = true;
    SetActive(loadingMask, true);
    // Runs before the scene change is asked for, while the paint controller and this screen still
    // exist.
    if (auto* p = Paint()) p->OnExit();
    if (auto* app = Engine::App::Instance()) app->LoadScene(GallerySceneIndex);
}

void PaintUICtrl::OnContinueBtn() { Leave(); }

// Takes the same way out as the buttons, so the paint controller's OnExit runs after an error too.
void PaintUICtrl::QuitByError() { Leave(); }

// ---------------------------------------------------------------- ending panel

void PaintUICtrl::OnPlayBtn() {
    if (auto* p = Paint()) p->RestartReplay();
}

void PaintUICtrl::SetFinishBegin() {
    // Set first: from here on resuming no longer enables touch, and the remaining-zones text and
    // the auto button no longer change.
    finished_ = true;
    StopAllCoroutines();
    SetActive(playPanel, false);
    SetActive(tipsBtnObj, false);
    SetActive(sketchObj, false);
    SetActive(quitConfirmPanel, false);
}

void PaintUICtrl::SetFinishEnd() {
    if (endingPanel) {
        endingPanel->SetActive(true);
        if (endingCard) {
            // The laid-out position is remembered as the goal, then the card starts 720 lower and
            // slides up to it.
            Engine::Vec2 at = endingCard->anchoredPosition;
            endingCard->anchoredPosition = {at.x, at.y - 720};
            Tweens::AnchorPos(endingCard, at, 0.3f).SetEase(Ease::OutCubic);
        }
    }
    if (saveBtn) {
        saveBtn->interactable = true;
        Dim(saveBtn->node(), 1);
    }
}

void PaintUICtrl::ShowLoading(bool b) { SetActive(loadingMask, b); }

void PaintUICtrl::OnShareBtn() {
    if (shareBtn && !shareBtn->interactable) return;
    StartCoroutine(ShareCoroutine());
}

Engine::Coroutine PaintUICtrl::ShareCoroutine() {
    // The share takes the player out of the game, and this keeps the pause panel from appearing on
    // the way back.
    if (auto* pm = Module::PlayerModule::Instance()) pm->triggerPause = false;
    if (shareBtn) shareBtn->interactable = false;
    // Waiting a frame lets the disabled button be drawn before the share starts.
    co_await Engine::NextFrame{};
    co_await UI::ShareLevelPicture(level, shareSheet);
    if (shareBtn) shareBtn->interactable = true;
}

void PaintUICtrl::OnVideoBtn() {
    auto* prefab = Module::PrefabModule::Instance();
    // The window is null when there is no prefab module, and it may also fail to open, hence the
    // check below.
    UI::UIVideoExport* w = prefab ? prefab->PopVideoExport(popCanvas, level) : nullptr;
    // The system opener of a share takes the player away: no pause panel on the way back.
    if (w) w->beforeShare = [] {
        if (auto* pm = Module::PlayerModule::Instance()) pm->triggerPause = false;
    };
}

void PaintUICtrl::OnSaveBtn() {
    if (!saveBtn || !saveBtn->interactable || !photoAlbum) return;
    switch (photoAlbum->GetWritePermission()) {
        case UI::AlbumPermission::NotDetermined:
            if (auto* pm = Module::PlayerModule::Instance()) pm->triggerCount = 2;
            // This press only asks. The answer is not used here, so the player presses again and
            // the switch then sees the new permission.
            photoAlbum->RequestPermission([](UI::AlbumPermission) {});
            break;
        case UI::AlbumPermission::Granted:
            if (auto* pm = Module::PlayerModule::Instance()) pm->triggerPause = false;
            StartCoroutine(SaveBtnCoroutine());
            break;
        case UI::AlbumPermission::Denied:
            PostFloat(this, StringExtension::ToLocale("NO_PERMISSION_ALBUM"));
            break;
    }
}

Engine::Coroutine PaintUICtrl::SaveBtnCoroutine() {
    if (saveBtn) {
        // Disabled before the first wait, so a second press is turned away by OnSaveBtn while the
        // save is still running.
        saveBtn->interactable = false;
        Dim(saveBtn->node(), 0.35f);
    }
    co_await Engine::NextFrame{};
    // Filled in by the callback below. The variable lives in the coroutine's frame, so the
    // reference stays valid across the wait.
    std::string path;
    if (auto* pm = Module::PlayerModule::Instance())
        co_await pm->LoadLogoPngAssetAsync(level, [&path](const std::string& p) { path = p; });
    // An empty path means no picture was delivered, and the album is then not called.
    bool saved = !path.empty() && photoAlbum && photoAlbum->SaveImage(path, UI::AlbumName, level + ".jpg");
    if (!saved) {
        // Without a picture there is no notice from here, but in both cases the button comes back
        // for another try. After a successful save it stays spent.
        if (!path.empty()) PostFloat(this, StringExtension::ToLocale("SAVE_FAILED"));
        if (saveBtn) {
            saveBtn->interactable = true;
            Dim(saveBtn->node(), 1);
        }
        co_return;
    }
    PostFloat(this, StringExtension::ToLocale("SAVED_DESC"));
}

void PaintUICtrl::Fields(Engine::FieldMap& f) {
    // Links the template's names to the members, so a renamed string here must be renamed in the
    // template as well. popCanvas and paintCtrl are not in the list, as Awake and Start provide
    // them.
    f.Ref("touchArea", touchArea);
    f.Ref("playPanel", playPanel);
    f.Ref("progressText", progressText);
    f.Ref("progressBar", progressBar);
    f.Ref("progressRect", progressRect);
    f.Ref("tipsBtnObj", tipsBtnObj);
    f.Ref("infinityGo", infinityGo);
    f.Ref("fillBtnObj", fillBtnObj);
    f.Ref("fillInfinity", fillInfinity);
    f.Ref("sketchObj", sketchObj);
    f.Ref("sketchCellControl", sketchCellControl);
    f.Ref("bottomBgRect", bottomBgRect);
    f.Ref("clickAnimation", clickAnimation);
    f.Ref("autoBtn", autoBtn);
    f.Ref("endingPanel", endingPanel);
    f.Ref("shareBtn", shareBtn);
    f.Ref("saveBtn", saveBtn);
    f.Ref("loadingMask", loadingMask);
    f.Ref("quitConfirmPanel", quitConfirmPanel);
    f.Ref("dislikeBtn", dislikeBtn);
    f.Ref("dislikeImage", dislikeImage);
    f.Ref("dislikeBtnText", dislikeBtnText);
    f.Ref("heartbreak", heartbreak);
    f.Ref("pausePanel", pausePanel);
    f.Ref("backBtn", backBtn);
    f.Ref("quitConfirmBtn", quitConfirmBtn);
    f.Ref("quitCancelBtn", quitCancelBtn);
    f.Ref("resumeBtn", resumeBtn);
    f.Ref("continueBtn", continueBtn);
    f.Ref("playBtn", playBtn);
    f.Ref("videoBtn", videoBtn);
    f.Ref("quitCard", quitCard);
    f.Ref("pauseCard", pauseCard);
    f.Ref("endingCard", endingCard);
}

}  // namespace Quorvel::GamePlay

/*
 * Runs the notices and dialogs that PrefabModule creates: the floating pill, the confirmation, the
 * warning, the first-start card, the privacy sheet and the picture notice with its actions. Data
 * is set before a window is shown, and Start connects the buttons to their handlers. Handlers
 * reach the rest of the game mostly by posting messages such as EnterLevel, RemoveRecord and
 * FloatMessage. Saving, sharing and printing run as coroutines whose ids are kept, so that a
 * second click is ignored and hiding the notice stops them. The first-start card also watches for
 * the privacy sheet beside it and moves up out of its way.
 */
#include "ui/popup/UINotices.h"

#include <algorithm>
#include <cmath>

#include "content/PhotoImport.h"
#include "content/PlayerModule.h"
#include "engine/App.h"
#include "engine/Font.h"
#include "engine/Input.h"
#include "engine/Template.h"
#include "engine/Tween.h"
#include "engine/services/Services.h"
#include "frame/MessageModule.h"
#include "frame/RuntimeDef.h"
#include "ui/locale/StringExtension.h"
#include "ui/locale/UILocale.h"
#include "ui/platform/PhotoAlbum.h"
#include "ui/popup/PrefabModule.h"
#include "ui/popup/UISheetPrint.h"

namespace Quorvel::UI {

using Engine::Ease;
using Engine::Node;
namespace Tweens = Engine::Tweens;

// ---------------------------------------------------------------- float notice

void UIFloatWarning::Show(const std::string& txt, float interval) {
    Node* n = node();
    if (text) {
        text->SetText(txt);
        // The room for text once the padding on both sides is taken off. With a maxWidth of 900
        // and a padding of 40 it is 820: a text 300 wide gives a pill of 380, and one 850 wide
        // goes to the wrapped branch.
        const float inner = maxWidth - 2 * padding;
        if (text->preferredWidth() <= inner) {
            text->wrap = false;
            n->sizeDelta.x = std::max(text->preferredWidth() + 2 * padding, 2 * padding);
        } else {
            // Too long for one line (a path, say): the widest pill, wrapped, at most MaxLines lines;
            // a smaller size when even that is not enough.
            text->wrap = true;
            Engine::TextStyle st;
            st.lineSpacing = text->lineSpacing;
            st.bold = text->bold;
            st.wrapWidth = static_cast<int>(inner);
            // Takes the pixel size from the current font size at each call, so the loop measures
            // every reduction afresh and st is left at the final size for MeasureText. The loop
            // steps down by 2 but stops exactly at the minimum: from 31 with a minimum of 28 it
            // goes 29, then 28. At the minimum the text may still have more than MaxLines lines.
            auto lines = [&] {
                st.pixelSize = std::max(1, static_cast<int>(std::lround(text->fontSize)));
                return Engine::WrappedLines(txt, st).size();
            };
            while (lines() > MaxLines && text->fontSize > MinFontSize) text->fontSize = std::max(MinFontSize, text->fontSize - 2);
            int h = 0;
            Engine::MeasureText(txt, st, nullptr, &h);
            n->sizeDelta.x = maxWidth;
            // The height only grows; a short wrapped text keeps the height of the template.
            n->sizeDelta.y = std::max(n->sizeDelta.y, static_cast<float>(h) + 2 * VerticalPadding);
            // The label is stretched over the pill less the padding, which gives it the same inner
            // width the lines were measured with. Any other width could break the lines
            // differently and make the height wrong.
            Node* label = text->node();
            label->anchorMin = {0, 0};
            label->anchorMax = {1, 1};
            label->sizeDelta = {-2 * padding, -2 * VerticalPadding};
            label->anchoredPosition = {0, 0};
        }
    }
    n->SetLocalScale(1);
    n->anchoredPosition = {0, beginY};
    n->SetActive(true);
    // The times build on each other: the move takes interval, the fade 0.1 longer, and the node
    // goes 0.5 after the move. For an interval of 1.5 that is 1.5, 1.6 and 2.0 seconds, so neither
    // animation is cut off.
    Tweens::AnchorPos(n, {0, endY}, interval).SetEase(Ease::Linear);
    if (isFade) {
        if (background) Tweens::Alpha(background, 0.2f, interval + 0.1f).SetEase(Ease::InQuad);
        if (text) Tweens::Alpha(text, 0.2f, interval + 0.1f).SetEase(Ease::InQuad);
    }
    Tweens::Delay(interval + 0.5f, [n] { Node::Destroy(n); }, n);
}

// Only deactivates the node; destroying it is left to the delay set up in Show.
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
    // Both arguments are locale keys. The question mark is added here, so the translated title
    // must not bring its own.
    if (titleText) titleText->SetText(StringExtension::ToLocale(title) + "?");
    if (descText) descText->SetText(StringExtension::ToLocale(desc));
    ConfirmProcess = std::move(process);
}

void UIConfirmWarning::OnConfirm() {
    // Closes before running the action, because the action may close the window this dialog hangs
    // under, as DoRepaint and DoDelete do. An empty delegate is allowed and makes confirming the
    // same as cancelling.
    Hide();
    if (ConfirmProcess) ConfirmProcess();
}

void UIConfirmWarning::OnCancel() { Hide(); }

void UIConfirmWarning::Start() {
    if (confirmBtn) confirmBtn->onClick.AddListener([this] { OnConfirm(); });
    if (cancelBtn) cancelBtn->onClick.AddListener([this] { OnCancel(); });
}

void UIConfirmWarning::Fields(Engine::FieldMap& f) {
    // The base call binds the fields of the popup window itself; without it they would be left
    // out.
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
    // With reopen set the dialog is closed at once rather than by Hide, since the scene it belongs
    // to is about to be replaced.
    HideForce();
    if (auto* app = Engine::App::Instance()) app->LoadScene(LaunchSceneIndex);
}

// Returns true in both cases, so the key counts as handled even when the dialog stays. With reopen
// set, OK is the only way on.
bool UIDialogWarningCtrl::OnBackKey() {
    if (!reopen) Hide();
    return true;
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

void FirstLevelNotify::LateUpdate(float dt) {
    // Runs after the base update so that the height set here is the one that stands for this
    // frame. Repeating it each frame lets the card sink back once the sheet is gone.
    UIPopupWindow::LateUpdate(dt);
    KeepClearOfPrivacySheet();
}

void FirstLevelNotify::KeepClearOfPrivacySheet() {
    Engine::Node* card = container;
    Engine::Node* parent = node()->parent();
    if (!card || !parent) return;
    // The resting height is taken once, before any lift. Reading it every frame would take the
    // lifted height for the base and push the card up further each time.
    if (!haveBase_) {
        baseY_ = card->anchoredPosition.y;
        haveBase_ = true;
    }
    // Found by its component among the siblings, so both windows must share a parent. A sheet
    // already marked destroyed is passed over, and without one the card returns to its base
    // height.
    Engine::Node* sheet = nullptr;
    for (const auto& sibling : parent->children())
        if (auto* gdpr = sibling->GetComponent<UIGDPRDialog>(); gdpr && sibling->activeInHierarchy() && !sibling->IsDestroyed())
            sheet = sibling->Find("Card");
    float y = baseY_;
    if (sheet && sheet->activeInHierarchy()) {
        // Both in the window canvas's units: the card's own rectangle (not its entrance scale).
        auto bounds = [](const Engine::Node* n, float* bottom, float* top) {
            Engine::Vec2 c[4];
            n->GetWorldCorners(c);
            *bottom = std::min(c[0].y, c[3].y);
            *top = std::max(c[1].y, c[2].y);
        };
        // The card is put at its base height and full scale just for measuring, otherwise the lift
        // of the last frame and a running animation would enter the result. Scale and feedback are
        // restored right after, before anything else can see them.
        const Engine::Vec3 scale = card->localScale;
        const float feedback = card->feedbackScale;
        card->anchoredPosition.y = baseY_;
        card->localScale = {1, 1, 1};
        card->feedbackScale = 1;
        float cardBottom = 0, cardTop = 0, sheetBottom = 0, sheetTop = 0, rootBottom = 0, rootTop = 0;
        bounds(card, &cardBottom, &cardTop);
        bounds(sheet, &sheetBottom, &sheetTop);
        bounds(node(), &rootBottom, &rootTop);
        card->localScale = scale;
        card->feedbackScale = feedback;
        // World units per canvas unit, used to turn the measured distances back into anchored
        // units. A window scaled to zero gives 0, and the check below then avoids dividing by it.
        const float perUnit = node()->size().y > 0 ? (rootTop - rootBottom) / node()->size().y : 1.f;
        if (perUnit > 0) {
            // need is the lift that clears the sheet, room the lift that still fits below the top
            // edge. With perUnit 1 and a clearance of 20, a sheet top at 500 and a card bottom at
            // 400 need 120; a window top at 1600 and a card top at 1500 leave 80, so the card
            // rises by 80 and still overlaps a little. Negative room counts as 0, so the card does
            // not drop below its base.
            const float need = (sheetTop + SheetClearance * perUnit - cardBottom) / perUnit;
            const float room = (rootTop - SheetClearance * perUnit - cardTop) / perUnit;
            if (need > 0) y += std::max(0.f, std::min(need, room));
        }
    }
    // Written in every case, which also replaces the base height set for measuring.
    card->anchoredPosition.y = y;
}

void FirstLevelNotify::Fields(Engine::FieldMap& f) {
    UIPopupWindow::Fields(f);
    f.Ref("startBtn", startBtn);
    f.Ref("closeBtn", closeBtn);
}

// ---------------------------------------------------------------- privacy notice

void UIGDPRDialog::OnOk() {
    // The acceptance is stored before the sheet goes away.
    Engine::Services::Get().Prefs().SetInt(Utility::RuntimeDef::GDPRKey, 1);
    Node::Destroy(node());
}

void UIGDPRDialog::Start() {
    if (okBtn) okBtn->onClick.AddListener([this] { OnOk(); });
    // Claims Escape while the sheet is visible, so that it cannot be skipped with the back key.
    // The filter captures this object, which is why OnDestroy has to remove it.
    keyFilter_ = Engine::EventSystem::Get().AddKeyFilter([this](const std::string& k) {
        return k == "Escape" && !IsDestroyed() && node()->activeInHierarchy();
    });
    if (descText)
        descText->SetText(StringExtension::ToLocale("GDPR_DESC", Utility::RuntimeDef::TOSUrl(), Utility::RuntimeDef::PPUrl()));
}

void UIGDPRDialog::OnDestroy() {
    if (keyFilter_) Engine::EventSystem::Get().RemoveKeyFilter(keyFilter_);
    // Zero stands for no filter, so a repeated call removes nothing.
    keyFilter_ = 0;
}

void UIGDPRDialog::Fields(Engine::FieldMap& f) {
    f.Ref("okBtn", okBtn);
    f.Ref("descText", descText);
}

// ---------------------------------------------------------------- picture notice

void UINotifyWithTexture::SetData(const std::string& lvl, NotifyType type) {
    level = lvl;
    notifyType = type;
    // A picture of the player's own is found nowhere else: its notice carries every action,
    // painted or not, with the way back to painting it while it is not finished.
    const bool mine = Utility::MyPictureUtility::IsMine(lvl);
    // Exactly one of the two panels is shown. An unfinished picture that is not the player's own
    // gets the small in-process panel and needs none of the set-up below.
    const bool allActions = type == NotifyType::Finish || mine;
    if (inProcessNotifyPanel) inProcessNotifyPanel->SetActive(!allActions);
    if (finishNotifyPanel) finishNotifyPanel->SetActive(allActions);
    if (!finishNotifyPanel || !allActions) return;
    auto* pm = Module::PlayerModule::Instance();
    // Any state other than Normal counts as painted; without a player module the picture counts as
    // untouched.
    const bool painted = pm && pm->GetLevelState(lvl) != Module::LevelState::Normal;
    const bool withContinue = type != NotifyType::Finish;
    for (Engine::Button* b : continueBtns) {
        // The list also holds buttons outside this panel, and those must keep their state.
        if (!b || !b->node()->IsChildOf(finishNotifyPanel)) continue;
        b->node()->SetActive(withContinue);
        if (Engine::Node* label = b->node()->Find("Label"))
            if (auto* l = label->GetComponent<UILocale>()) l->SetKey(painted ? "CONTINUE" : "START");
    }
    // The timelapse shows a finished picture; starting over needs something painted.
    if (videoBtn && videoBtn->node()->parent()) videoBtn->node()->parent()->SetActive(type == NotifyType::Finish);
    // Hides the whole column around the button, not just the button, so that LayoutActions can
    // close the gap. An own picture not yet painted thus shows START and has neither the video nor
    // the repaint column.
    const bool canRepaint = type == NotifyType::Finish || painted;
    for (Engine::Button* b : repaintBtns)
        if (b && b->node()->IsChildOf(finishNotifyPanel) && b->node()->parent()) b->node()->parent()->SetActive(canRepaint);
    // Has to come last, since it places only the columns left active above.
    LayoutActions(finishNotifyPanel, withContinue);
}

void UINotifyWithTexture::LayoutActions(Engine::Node* panel, bool aboveContinue) {
    // The shown action columns ("...Col") side by side, centred, in their template order; above
    // the continue button when it is there.
    std::vector<Engine::Node*> cols;
    for (const auto& child : panel->children()) {
        Engine::Node* c = child.get();
        const std::string& n = c->name();
        // Asks for the node's own active flag, because the notice itself may not be visible yet.
        // The length check keeps the subtraction from wrapping on names shorter than three
        // letters, and leaves out a node called just "Col".
        if (c->activeSelf() && n.size() > 3 && n.compare(n.size() - 3, 3, "Col") == 0) cols.push_back(c);
    }
    const float y = aboveContinue ? ActionRowRaisedY : ActionRowY;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        // Centres the row around zero: three columns land at -1, 0 and 1 times the column width,
        // four at -1.5, -0.5, 0.5 and 1.5. With no columns the loop body does not run, so size() -
        // 1 is not evaluated on an empty list.
        const float x = (float(i) - 0.5f * float(cols.size() - 1)) * ActionColumnWidth;
        cols[i]->anchoredPosition = {x, y};
    }
}

void UINotifyWithTexture::OnContinueBtn() {
    HideForce();
    if (auto* bus = Module::MessageModule::Instance())
        bus->PostMessage("EnterLevel", this, Module::TwoEventArgs(level, std::int32_t{1}));
}

void UINotifyWithTexture::OnRepaintBtn() {
    // The question hangs under this notice, and its answer may come when the notice is already
    // gone. The Ref then yields null and nothing happens, where a plain this would dangle.
    if (auto* f = Module::PrefabModule::Instance())
        f->PopConfirmWarning(node(), "REPAINT", "DELETE_WARNING", [self = Engine::Ref<UINotifyWithTexture>(this)] {
            if (auto* w = self.get()) w->DoRepaint();
        });
}

void UINotifyWithTexture::OnDeleteBtn() {
    if (auto* f = Module::PrefabModule::Instance())
        f->PopConfirmWarning(node(), "DELETE", "DELETE_WARNING", [self = Engine::Ref<UINotifyWithTexture>(this)] {
            if (auto* w = self.get()) w->DoDelete();
        });
}

void UINotifyWithTexture::DoRepaint() {
    // The record goes first, so that whoever handles the two messages already finds it removed.
    // RemoveRecord is posted before EnterLevel for the same reason.
    if (auto* pm = Module::PlayerModule::Instance()) pm->RemoveRecord(level, false);
    if (auto* bus = Module::MessageModule::Instance()) {
        bus->PostMessage("RemoveRecord", this);
        bus->PostMessage("EnterLevel", this, Module::TwoEventArgs(level, std::int32_t{1}));
    }
    HideForce();
}

void UINotifyWithTexture::DoDelete() {
    // Passes true where repainting passes false, and does not enter the level afterwards.
    if (auto* pm = Module::PlayerModule::Instance()) pm->RemoveRecord(level, true);
    if (auto* bus = Module::MessageModule::Instance()) bus->PostMessage("RemoveRecord", this);
    HideForce();
}

void UINotifyWithTexture::OnShareBtn() {
    if (IsSharing() || (shareBtn && !shareBtn->interactable)) return;
    shareRoutine_ = StartCoroutine(ShareCoroutine());
}

void UINotifyWithTexture::OnSaveBtn() {
    // The second test also covers a finished save, since the button stays disabled after success.
    if (IsSaving() || (saveBtn && !saveBtn->interactable)) return;
    // An album set beforehand is kept; the desktop one is only the default.
    if (!photoAlbum) photoAlbum = std::make_shared<DesktopPhotoAlbum>();
    auto* pm = Module::PlayerModule::Instance();
    switch (photoAlbum->GetWritePermission()) {
        case AlbumPermission::NotDetermined:
            // The system's question pauses and resumes the application twice.
            if (pm) pm->triggerCount = 2;
            // The answer is not acted on: after granting access the player presses save again,
            // which then takes the Granted branch.
            photoAlbum->RequestPermission([](AlbumPermission) {});
            break;
        case AlbumPermission::Granted:
            if (pm) pm->triggerPause = false;
            saveRoutine_ = StartCoroutine(SaveCoroutine());
            break;
        case AlbumPermission::Denied:
            if (auto* bus = Module::MessageModule::Instance())
                bus->PostMessage("FloatMessage", this,
                                 Module::TwoEventArgs(StringExtension::ToLocale("NO_PERMISSION_ALBUM"), NoticeSeconds));
            break;
    }
}

// The id stays set after a routine ends, so it has to be checked against the running ones.
bool UINotifyWithTexture::IsSaving() const { return saveRoutine_ != 0 && Engine::Coroutines::IsRunning(saveRoutine_); }
bool UINotifyWithTexture::IsSharing() const { return shareRoutine_ != 0 && Engine::Coroutines::IsRunning(shareRoutine_); }

void UINotifyWithTexture::SetSaveAlpha(float alpha) {
    if (saveText) saveText->SetAlpha(alpha);
    if (saveImage) saveImage->SetAlpha(alpha);
}

Engine::Coroutine UINotifyWithTexture::SaveCoroutine() {
    if (saveBtn) saveBtn->interactable = false;
    SetSaveAlpha(SpentAlpha);
    // Gives the dimmed button a frame to appear before the work starts.
    co_await Engine::NextFrame{};
    // Filled by the callback below. Capturing it by reference works because it lives in the
    // coroutine's frame, which lasts across the wait. It stays empty when no picture could be
    // made, and then the button is restored without a message.
    std::string path;
    if (auto* pm = Module::PlayerModule::Instance())
        co_await pm->LoadLogoPngAssetAsync(level, [&path](const std::string& p) { path = p; });
    bool saved = !path.empty() && photoAlbum && photoAlbum->SaveImage(path, AlbumName, level + ".jpg");
    auto* bus = Module::MessageModule::Instance();
    if (!saved) {
        // The picture could be made but not stored: say so rather than leave the player guessing.
        if (!path.empty() && bus)
            bus->PostMessage("FloatMessage", this,
                             Module::TwoEventArgs(StringExtension::ToLocale("SAVE_FAILED"), NoticeSeconds));
        // After a failure the button comes back so that the player can try again.
        SetSaveAlpha(1);
        if (saveBtn) saveBtn->interactable = true;
        co_return;
    }
    if (bus)
        bus->PostMessage("FloatMessage", this, Module::TwoEventArgs(StringExtension::ToLocale("SAVED_DESC"), NoticeSeconds));
    // Saved once per notice: the button stays spent.
    if (saveText) saveText->SetText(StringExtension::ToLocale("SAVED"));
}

Engine::Coroutine UINotifyWithTexture::ShareCoroutine() {
    if (auto* pm = Module::PlayerModule::Instance()) pm->triggerPause = false;
    if (shareBtn) shareBtn->interactable = false;
    co_await Engine::NextFrame{};
    if (!shareSheet) shareSheet = std::make_shared<DesktopShareSheet>();
    co_await ShareLevelPicture(level, shareSheet);
    // Enabled again whatever came of the sharing, unlike save, which is spent after one success.
    if (shareBtn) shareBtn->interactable = true;
}

void UINotifyWithTexture::OnPrintBtn() {
    if (IsPrinting()) return;
    printRoutine_ = StartCoroutine(PrintCoroutine());
}

bool UINotifyWithTexture::IsPrinting() const { return printRoutine_ != 0 && Engine::Coroutines::IsRunning(printRoutine_); }

Engine::Coroutine UINotifyWithTexture::PrintCoroutine() {
    // The viewer takes the player away: the return is no coming back.
    if (auto* pm = Module::PlayerModule::Instance()) pm->triggerPause = false;
    // Both panels may carry a print button, but there is one routine, so all of them are locked
    // together.
    for (auto* b : printBtns)
        if (b) b->interactable = false;
    co_await Engine::NextFrame{};
    co_await PrintLevelSheet(level);
    for (auto* b : printBtns)
        if (b) b->interactable = true;
}

void UINotifyWithTexture::StopRoutines() {
    // These routines work on this notice, so they must not go on once it is hidden. Clearing the
    // ids makes a second call harmless.
    if (saveRoutine_) StopCoroutine(saveRoutine_);
    if (shareRoutine_) StopCoroutine(shareRoutine_);
    if (printRoutine_) StopCoroutine(printRoutine_);
    saveRoutine_ = shareRoutine_ = printRoutine_ = 0;
}

void UINotifyWithTexture::BeforeHide() { StopRoutines(); }

void UINotifyWithTexture::LoadPreview() {
    auto* loader = Module::ImageLoadModule::Instance();
    if (!loader || level.empty()) return;
    // The task is created once and reused; a later call only changes its level. Its callback may
    // arrive after the notice is gone, hence the Ref, and a null texture leaves the present
    // picture in place.
    if (!imageLoadTask) {
        imageLoadTask = std::make_shared<Module::ImageLoadTask>(
            std::to_string(GetInstanceID()), 1, [self = Engine::Ref<UINotifyWithTexture>(this)](const Engine::TexturePtr& t) {
                auto* w = self.get();
                if (!w || !t || !w->previewImage) return;
                w->previewImage->texture = t;
            });
    }
    imageLoadTask->level = level;
    loader->LoadPreviewImage(imageLoadTask);
}

void UINotifyWithTexture::Start() {
    // Buttons missing from a template are skipped here, so the lists and single references may
    // hold null.
    auto bind = [](Engine::Button* b, std::function<void()> fn) {
        if (b) b->onClick.AddListener(std::move(fn));
    };
    bind(closeBtn, [this] { Hide(); });
    for (auto* b : continueBtns) bind(b, [this] { OnContinueBtn(); });
    for (auto* b : repaintBtns) bind(b, [this] { OnRepaintBtn(); });
    for (auto* b : deleteBtns) bind(b, [this] { OnDeleteBtn(); });
    for (auto* b : printBtns) bind(b, [this] { OnPrintBtn(); });
    bind(shareBtn, [this] { OnShareBtn(); });
    bind(saveBtn, [this] { OnSaveBtn(); });
    bind(videoBtn, [this] { OnVideoBtn(); });
    if (saveText) saveText->SetText(StringExtension::ToLocale("SAVE"));
    LoadPreview();
}

void UINotifyWithTexture::OnVideoBtn() {
    auto* prefab = Module::PrefabModule::Instance();
    // Opened beside this notice, under the same parent, and not beneath it like the confirmations.
    UIVideoExport* w = prefab ? prefab->PopVideoExport(node()->parent(), level) : nullptr;
    // The share sheet takes the player away: the return is no coming back.
    if (w) w->beforeShare = [] {
        if (auto* pm = Module::PlayerModule::Instance()) pm->triggerPause = false;
    };
}

void UINotifyWithTexture::OnDestroy() {
    UIPopupWindow::OnDestroy();
    saveRoutine_ = shareRoutine_ = printRoutine_ = 0;
    // Let go of the preview as every holder of the pool does.
    auto* loader = Module::ImageLoadModule::Instance();
    // A texture the pool knows is left for the pool to manage; one it does not know is released
    // here.
    if (previewImage && previewImage->texture) {
        if (!loader || !loader->IsInPool(previewImage->texture->name)) previewImage->texture.reset();
    }
    // Cancelled before the use mark is given back, so that a load still under way does not deliver
    // to a closed notice.
    if (imageLoadTask) imageLoadTask->Cancel();
    if (loader) loader->UnMarkUse(level);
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
    f.RefList("continueBtns", continueBtns);
    f.RefList("repaintBtns", repaintBtns);
    f.RefList("deleteBtns", deleteBtns);
    f.RefList("printBtns", printBtns);
    f.Ref("videoBtn", videoBtn);
}

}  // namespace Quorvel::UI

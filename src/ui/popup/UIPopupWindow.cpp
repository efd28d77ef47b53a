/*
 * Shows a popup window, hides it and destroys it. Show registers a key filter and starts the
 * entrance that popupType selects; Hide drops the filter, calls BeforeHide and plays the matching
 * exit, if there is one, before the node is destroyed. The Force variants do the same without
 * animation. While the filter is registered, Escape and Return reach the back and return handlers.
 * Tween names carry the instance id, so OnDestroy can cancel the tweens of this one window.
 */
#include "ui/popup/UIPopupWindow.h"

#include "engine/Input.h"
#include "engine/Template.h"
#include "engine/Tween.h"
#include "engine/Widgets.h"
#include "frame/RuntimeDef.h"

namespace Quorvel::UI {

using Engine::Ease;
using Engine::Node;
namespace Tweens = Engine::Tweens;

float UIPopupWindow::SlideDistance() { return Utility::RuntimeDef::StandardResolution.x; }

std::string UIPopupWindow::ShowTweenId() const { return "Show" + std::to_string(GetInstanceID()); }
std::string UIPopupWindow::HideTweenId() const { return "Hide" + std::to_string(GetInstanceID()); }

void UIPopupWindow::ListenToKeys(bool on) {
    auto& es = Engine::EventSystem::Get();
    // Dropping the old filter first keeps one registration per window when Show runs twice; 0
    // means none is held.
    if (keyFilter_) es.RemoveKeyFilter(keyFilter_);
    keyFilter_ = 0;
    if (!on) return;
    // The newest filter sees keys first: the window shown last is the one on top.
    keyFilter_ = es.AddKeyFilter([this](const std::string& k) {
        // False passes the key on, so a hidden or destroyed window takes none.
        if (IsDestroyed() || !node()->activeInHierarchy()) return false;
        if (k == "Escape") return OnBackKey();
        if (k == "Return" || k == "Keypad Enter") return OnReturnKey();
        return false;
    });
}

namespace {
// Tells whether the click went out; OnBackKey hides the window when it did not.
bool Press(Engine::Button* b) {
    if (!b || b->IsDestroyed() || !b->node()->activeInHierarchy() || !b->IsInteractable()) return false;
    b->onClick.Invoke();
    return true;
}
}  // namespace

bool UIPopupWindow::OnBackKey() {
    if (Press(cancelButton)) return true;
    Hide();
    return true;
}

bool UIPopupWindow::OnReturnKey() {
    Press(defaultButton);
    return true;  // the window is on top: nothing below takes the key
}

void UIPopupWindow::Show() {
    ListenToKeys(true);
    Node* c = Container();
    switch (popupType) {
        case PopupType::None:
            node()->SetActive(true);
            break;
        case PopupType::Scale:
            // Shrunk before activation, so the window is not seen at full size before the tween
            // starts.
            c->SetLocalScale(0);
            node()->SetActive(true);
            Tweens::Scale(c, 1.f, interval).SetEase(Ease::InOutCubic).SetId(ShowTweenId());
            break;
        case PopupType::Left:
        case PopupType::Right: {
            // Left comes in from positive x and Right from negative x; Hide sends each back to the
            // side it came from.
            float from = popupType == PopupType::Left ? SlideDistance() : -SlideDistance();
            c->SetLocalPosition({from, 0, 0});
            node()->SetActive(true);
            Tweens::LocalMoveX(c, 0, interval).SetId(ShowTweenId());
            break;
        }
    }
}

void UIPopupWindow::Hide() {
    ListenToKeys(false);
    // Also runs when Hide is called again during the exit, so overrides must bear repeated calls.
    BeforeHide();
    if (!node()->activeInHierarchy() || IsDestroyed()) return;
    Node* c = Container();
    Node* self = node();
    auto destroy = [self] { Node::Destroy(self); };
    switch (popupType) {
        case PopupType::None:
            Node::Destroy(self);
            break;
        case PopupType::Scale:
            Tweens::Scale(c, HideScale, interval).SetEase(Ease::InOutCubic).SetId(HideTweenId()).OnComplete(destroy);
            break;
        case PopupType::Left:
            Tweens::LocalMoveX(c, SlideDistance(), interval).SetId(HideTweenId()).OnComplete(destroy);
            break;
        case PopupType::Right:
            Tweens::LocalMoveX(c, -SlideDistance(), interval).SetId(HideTweenId()).OnComplete(destroy);
            break;
    }
}

void UIPopupWindow::ShowForce() {
    ListenToKeys(true);
    node()->SetActive(true);
}

void UIPopupWindow::HideForce() {
    ListenToKeys(false);
    BeforeHide();
    if (!node()->activeInHierarchy() || IsDestroyed()) return;
    Node::Destroy(node());
}

void UIPopupWindow::OnDestroy() {
    // The filter's lambda holds this and the tweens hold the node, so neither may outlast the
    // window.
    ListenToKeys(false);
    Tweens::Cancel(ShowTweenId());
    Tweens::Cancel(HideTweenId());
    StopAllCoroutines();
}

void UIPopupWindow::Fields(Engine::FieldMap& f) {
    f.Enum("popupType", popupType);
    f.Ref("container", container);
    f.Float("interval", interval);
    f.Ref("defaultButton", defaultButton);
    f.Ref("cancelButton", cancelButton);
}

}  // namespace Quorvel::UI

/*
 * Animated components change rotation, scale or colour in Update, from the frame time or the
 * clock, and call Engine::Idle::KeepAwake in each frame that moves something. The selectable and
 * two-state ones have no per-frame work and change when a caller invokes OnSelect, OnUnSelect or
 * Tigger. The nodes and labels they act on arrive through Fields and may stay null, so they are
 * tested before use.
 */
#include "ui/widgets/UIWidgets.h"

#include <cmath>

#include "engine/Idle.h"
#include "engine/Template.h"
#include "engine/Time.h"

namespace Quorvel::UI {

void UIRotation::Show() { node()->SetActive(true); }
void UIRotation::Hide() { node()->SetActive(false); }
void UIRotation::Update(float dt) {
    node()->localRotation -= DegreesPerSecond * dt;
    Engine::Idle::KeepAwake();
}

void LoadingMaskCtrl::Show() { node()->SetActive(true); }
void LoadingMaskCtrl::Hide() { node()->SetActive(false); }
void LoadingMaskCtrl::Update(float dt) {
    if (!loadingImage) return;
    loadingImage->localRotation -= UIRotation::DegreesPerSecond * dt;
    Engine::Idle::KeepAwake();
}
void LoadingMaskCtrl::Fields(Engine::FieldMap& f) { f.Ref("loadingImage", loadingImage); }

float UITextShine::PingPong(float t, float len) {
    if (len <= 0) return 0;
    // fmod folds time into one period and the second half is mirrored: with len 0.2, t = 0.3 gives
    // m = 0.3 and returns 0.4 - 0.3 = 0.1. Negative t counts as 0.
    float m = std::fmod(std::max(0.f, t), 2 * len);
    return m <= len ? m : 2 * len - m;
}
void UITextShine::Start() { startTime_ = Engine::Time::time(); }
void UITextShine::Update(float) {
    if (!descText) return;
    Engine::Idle::KeepAwake();
    scalingTime = (Engine::Time::time() - startTime_) * scalingSpeed;
    // With the defaults the scale runs between 0.8 and 1.0 and the alpha between 0.5 and 1.0.
    // Their lengths differ, so the periods do too: about 1.3 s and 3.3 s.
    float s = PingPong(scalingTime, length) + targetScale;
    descText->node()->localScale = {s, s, node()->localScale.z};
    descText->color = Engine::Color{1, 1, 1, PingPong(scalingTime, colorLen) + colorScale};
}
void UITextShine::Fields(Engine::FieldMap& f) {
    f.Ref("descText", descText);
    f.Float("scalingSpeed", scalingSpeed);
    f.Float("length", length);
    f.Float("targetScale", targetScale);
    f.Float("colorLen", colorLen);
    f.Float("colorScale", colorScale);
}

void UITextFit::Start() {
    if (!text) return;
    node()->sizeDelta.x = text->preferredWidth();
}
void UITextFit::Fields(Engine::FieldMap& f) { f.Ref("text", text); }

void UISelectable::OnSelect() {
    if (selectImage) selectImage->SetActive(true);
    if (unselectImage) unselectImage->SetActive(false);
}
void UISelectable::OnUnSelect() {
    if (selectImage) selectImage->SetActive(false);
    if (unselectImage) unselectImage->SetActive(true);
}
void UISelectable::Fields(Engine::FieldMap& f) {
    f.Ref("selectImage", selectImage);
    f.Ref("unselectImage", unselectImage);
}

void UISelectableText::OnSelect() {
    if (!text) return;
    text->color = selectColor;
    text->bold = selectStyle;
}
void UISelectableText::OnUnSelect() {
    if (!text) return;
    text->color = unselectColor;
    text->bold = unselectStyle;
}
void UISelectableText::Fields(Engine::FieldMap& f) {
    f.Ref("text", text);
    f.ColorField("selectColor", selectColor);
    f.ColorField("unselectColor", unselectColor);
    f.Bool("selectStyle", selectStyle);
    f.Bool("unselectStyle", unselectStyle);
}

void UISelectableWithTextColor::OnSelect() {
    if (selectImage) selectImage->SetAlpha(1);
    if (text) text->color = selectColor;
}
void UISelectableWithTextColor::OnUnSelect() {
    // The mark is faded to 0.01 instead of being deactivated as in UISelectable, so its node stays
    // active.
    if (selectImage) selectImage->SetAlpha(0.01f);
    if (text) text->color = unselectColor;
}
void UISelectableWithTextColor::Fields(Engine::FieldMap& f) {
    f.Ref("selectImage", selectImage);
    f.Ref("text", text);
    f.ColorField("selectColor", selectColor);
    f.ColorField("unselectColor", unselectColor);
}

// Applies the initial state to both layers, because Tigger returns early when asked for the value
// already held.
void UIBackFore::Start() {
    if (foreObj) foreObj->SetActive(isTrigger);
    if (backObj) backObj->SetActive(!isTrigger);
}
void UIBackFore::Tigger(bool b) {
    if (b == isTrigger) return;
    isTrigger = b;
    if (foreObj) foreObj->SetActive(b);
    if (backObj) backObj->SetActive(!b);
}
void UIBackFore::Fields(Engine::FieldMap& f) {
    f.Ref("backObj", backObj);
    f.Ref("foreObj", foreObj);
    f.Bool("isTrigger", isTrigger);
}

void UIFore::Start() {
    if (foreObj) foreObj->SetActive(isTrigger);
}
void UIFore::Tigger(bool b) {
    if (b == isTrigger) return;
    isTrigger = b;
    if (foreObj) foreObj->SetActive(b);
}
void UIFore::Fields(Engine::FieldMap& f) {
    f.Ref("foreObj", foreObj);
    f.Bool("isTrigger", isTrigger);
}

// The bar's width comes from its anchors alone, so sizeDelta and the position are zeroed. The
// percentage is rounded to the nearest whole number: 0.426 shows "43%", while 0.004 shows "0%"
// with the bar still visible.
void ShowProgress(Engine::Node* bar, Engine::Text* percent, float v) {
    v = Engine::Clamp01(v);
    if (bar) {
        bar->anchorMin = {0, 0};
        bar->anchorMax = {v, 1};
        bar->sizeDelta = {0, 0};
        bar->anchoredPosition = {0, 0};
        bar->SetActive(v > 0);
    }
    if (percent) percent->SetText(std::to_string(int(v * 100.f + 0.5f)) + "%");
}

}  // namespace Quorvel::UI

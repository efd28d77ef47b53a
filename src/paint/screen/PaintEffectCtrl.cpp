#include "paint/screen/PaintEffectCtrl.h"

#include <algorithm>
#include <cmath>

#include "engine/Template.h"
#include "engine/Time.h"
#include "frame/GameModule.h"
#include "paint/screen/PaintCtrl.h"

using namespace Quorvel::Engine;

QUORVEL_REGISTER_COMPONENT(CircleEffectCtrl, "CircleEffectCtrl");

namespace {
constexpr float kTravelEnd = 2.2f;  // fill rate at which the wave has crossed the region
}

void CircleEffectCtrl::Awake() {
    if (!effectImage) effectImage = GetComponent<ImageView>();
}

void CircleEffectCtrl::Fields(FieldMap& f) {
    f.Ref("effectImage", effectImage);
    f.Float("duration", duration);
}

void CircleEffectCtrl::SetData(TexturePtr tex, Vec2 center, Color evenColor, Color oddColor) {
    mask_ = std::move(tex);
    effectMaterial.center = center;
    effectMaterial.evenColor = evenColor;
    effectMaterial.oddColor = oddColor;
    effectMaterial.fillRate = 0;
    regionIndex_.clear();
    distance_.clear();
    if (!mask_ || !mask_->isReadable()) return;
    const int w = mask_->width(), h = mask_->height();
    // The effect's own copy: the mask stays as it was made.
    out_ = Texture::Create(w, h);
    out_->SetFilterMode(FilterMode::Point);
    const auto& src = mask_->rawData();
    const float cx = center.x * w, cy = center.y * h;
    maxDistance_ = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t i = std::size_t(y) * w + x;
            // A white, opaque pixel is part of the region whatever the mask's byte order.
            bool in = src[i * 4] == 255 && src[i * 4 + 1] == 255 && src[i * 4 + 2] == 255 && src[i * 4 + 3] == 255;
            if (!in) continue;
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            regionIndex_.push_back(std::uint32_t(i));
            distance_.push_back(d);
            maxDistance_ = std::max(maxDistance_, d);
        }
    if (effectImage) {
        effectImage->texture = out_;
        effectImage->node()->sizeDelta = {float(w), float(h)};
    }
    Render();
}

void CircleEffectCtrl::Show() {
    node()->SetActive(true);
    doAnimation = true;
    dt = 0;
}

void CircleEffectCtrl::Hide() {
    doAnimation = false;
    mask_.reset();
    out_.reset();
    if (effectImage) effectImage->texture.reset();
    Node::Destroy(node());
}

std::uint32_t CircleEffectCtrl::Shade(float d, float radius, float rim, float fade, const CircleEffectMaterial& m) {
    auto pack = [](const Color& c, float a) {
        return (std::uint32_t(Color::To8(a)) << 24) | (std::uint32_t(c.R8()) << 16) | (std::uint32_t(c.G8()) << 8) |
               c.B8();
    };
    if (d < radius - rim) return 0;  // the colour shows
    if (d < radius) {
        // The rim: strongest at the wave front, fading towards the inside.
        float t = (radius - d) / std::max(1e-3f, rim);
        return pack(m.evenColor, (1 - t) * 0.9f * fade);
    }
    return pack(m.oddColor, fade);  // still covered
}

void CircleEffectCtrl::Render() {
    if (!out_) return;
    // Fill rate 0..2.2: the wave travels from the start point to the farthest pixel (eased out);
    // 2.2..3: what is left of the cover and the rim fades.
    const float fr = effectMaterial.fillRate;
    const float travel = std::min(1.f, fr / kTravelEnd);
    const float eased = 1 - (1 - travel) * (1 - travel);
    const float rim = std::max(3.f, maxDistance_ * 0.18f);
    const float radius = eased * (maxDistance_ + rim);
    const float fade = fr <= kTravelEnd ? 1.f : std::max(0.f, 1 - (fr - kTravelEnd) / (3 - kTravelEnd));
    auto& px = out_->rawData();
    for (std::size_t k = 0; k < regionIndex_.size(); ++k) {
        std::uint32_t c = Shade(distance_[k], radius, rim, fade, effectMaterial);
        std::uint8_t* p = px.data() + std::size_t(regionIndex_[k]) * 4;
        p[0] = c >> 24;
        p[1] = (c >> 16) & 255;
        p[2] = (c >> 8) & 255;
        p[3] = c & 255;
    }
    out_->Apply();
}

void CircleEffectCtrl::Update(float deltaTime) {
    if (!doAnimation) return;
    dt += deltaTime;
    if (dt >= duration) {
        doAnimation = false;
        Hide();
        return;
    }
    effectMaterial.fillRate = 3 * dt / duration;
    Render();
}

namespace Quorvel::GamePlay {

QUORVEL_REGISTER_COMPONENT(PaintEffectCtrl, "PaintEffectCtrl");

void PaintEffectCtrl::Fields(FieldMap& f) {
    f.NodeRef("circleEffectTemplate", circleEffectTemplate);
    f.NodeRef("effectLayer", effectLayer);
}

void PaintEffectCtrl::PlayEffect(Vec2 center, Vec2 clickPt, Vec2 rect, TexturePtr effectTex,
                                 std::function<void()> onComplete) {
    (void)onComplete;  // the effect ends by itself; nobody waits for it
    if (!circleEffectTemplate || !effectTex || rect.x <= 0 || rect.y <= 0) return;
    Node* parent = effectLayer ? effectLayer : node();
    Node* n = CloneNode(circleEffectTemplate, parent);
    if (!n) return;
    n->anchorMin = n->anchorMax = n->pivot = {0.5f, 0.5f};
    n->SetLocalPosition({center.x, center.y, -1});
    n->localScale = {1, 1, 1};
    n->localRotation = 0;
    auto* effect = n->GetComponent<CircleEffectCtrl>();
    if (!effect) {
        Node::Destroy(n);
        return;
    }
    // The copy's own image (a reference copied from the template would name the template's).
    effect->effectImage = n->GetComponentInChildren<ImageView>(true);
    Vec2 c{clickPt.x / rect.x, clickPt.y / rect.y};
    auto* game = Module::GameModule::Instance();
    int theme = game ? game->highlight : 2;
    effect->SetData(std::move(effectTex), c, PaintCtrl::EvenColorOfTheme(theme), PaintCtrl::OddColorOfTheme(theme));
    effect->Show();
}

int PaintEffectCtrl::ActiveEffects() const {
    Node* parent = effectLayer ? effectLayer : node();
    int n = 0;
    for (auto& ch : parent->children())
        if (!ch->IsDestroyed() && ch.get() != circleEffectTemplate && ch->GetComponent<CircleEffectCtrl>()) ++n;
    return n;
}

}  // namespace Quorvel::GamePlay

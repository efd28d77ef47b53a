#include "paint/screen/PaintEffectCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Idle.h"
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
    drawnRadius_ = 0;
    if (!mask_ || !mask_->isReadable()) return;
    const int w = mask_->width(), h = mask_->height();
    // The effect's own copy: the region covered in the light theme colour; the wave then clears it.
    out_ = Texture::Create(w, h);
    out_->SetFilterMode(FilterMode::Point);
    const std::uint32_t cover = Shade(1e9f, 0, 1, 1, effectMaterial);
    const std::uint8_t bytes[4] = {std::uint8_t(cover >> 24), std::uint8_t(cover >> 16), std::uint8_t(cover >> 8),
                                   std::uint8_t(cover)};
    const std::uint8_t* src = mask_->rawData().data();
    std::uint8_t* dst = out_->rawData().data();
    for (std::size_t i = 0, n = std::size_t(w) * h; i < n; ++i)
        if (IsRegion(src + i * 4)) std::memcpy(dst + i * 4, bytes, 4);
    // The farthest corner bounds the distance the wave travels.
    const float cx = center.x * w, cy = center.y * h;
    maxDistance_ = std::max({std::hypot(cx, cy), std::hypot(w - cx, cy), std::hypot(cx, h - cy), std::hypot(w - cx, h - cy)});
    maxDistance_ = std::max(1.f, maxDistance_);
    out_->Apply();
    if (effectImage) {
        effectImage->texture = out_;
        effectImage->node()->sizeDelta = {float(w), float(h)};
    }
}

bool CircleEffectCtrl::IsRegion(const std::uint8_t* px) {
    // White and opaque, whatever the mask's byte order.
    return px[0] == 255 && px[1] == 255 && px[2] == 255 && px[3] == 255;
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
    if (!out_ || !mask_) return;
    // Fill rate 0..2.2: the wave travels from the start point past the farthest pixel (eased out),
    // leaving the colour behind a soft rim; by then nothing is covered any more.
    const float fr = effectMaterial.fillRate;
    const float travel = std::min(1.f, fr / kTravelEnd);
    const float eased = 1 - (1 - travel) * (1 - travel);
    const float rim = std::max(3.f, maxDistance_ * 0.18f);
    const float radius = eased * (maxDistance_ + rim);
    if (radius <= drawnRadius_) return;
    // Only the ring between the last frame's rim and the new wave front changes: inside it the
    // pixels were clear already, outside it they stay covered.
    const float lo = std::max(0.f, drawnRadius_ - rim), hi = radius;
    drawnRadius_ = radius;
    const int w = out_->width(), h = out_->height();
    const float cx = effectMaterial.center.x * w, cy = effectMaterial.center.y * h;
    const std::uint8_t* src = mask_->rawData().data();
    std::uint8_t* dst = out_->rawData().data();
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y) {
        const float dy = y + 0.5f - cy;
        if (std::fabs(dy) > hi + 1) continue;
        const float outer = std::sqrt(std::max(0.f, hi * hi - dy * dy)) + 1;
        const float inner = lo > std::fabs(dy) + 1 ? std::sqrt(lo * lo - dy * dy) - 1 : 0;
        const int spans[2][2] = {{int(std::floor(cx - outer)), int(std::ceil(cx - inner))},
                                 {int(std::floor(cx + inner)), int(std::ceil(cx + outer))}};
        for (const auto& sp : spans) {
            const int x0 = std::max(0, sp[0]), x1 = std::min(w - 1, sp[1]);
            for (int x = x0; x <= x1; ++x) {
                const std::size_t i = (std::size_t(y) * w + x) * 4;
                if (!IsRegion(src + i)) continue;
                const float d = std::hypot(x + 0.5f - cx, dy);
                const std::uint32_t c = Shade(d, radius, rim, 1, effectMaterial);
                dst[i] = c >> 24;
                dst[i + 1] = (c >> 16) & 255;
                dst[i + 2] = (c >> 8) & 255;
                dst[i + 3] = c & 255;
            }
            if (x0 <= x1) {
                minX = std::min(minX, x0);
                maxX = std::max(maxX, x1);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX >= minX) out_->Apply(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

void CircleEffectCtrl::Update(float deltaTime) {
    if (!doAnimation) return;
    Idle::KeepAwake();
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

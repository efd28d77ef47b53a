/*
 * Simulates and draws bursts of sparks with falling confetti. Play() builds the whole particle
 * list up front from a seeded generator, Update() counts down delays and then ages and moves each
 * particle, and Draw() paints those that are live. Positions are offsets from the centre of the
 * rect, with gravity lowering y. When nothing is waiting or alive, playing_ turns false and
 * Update() has no more work until the next Play().
 */
#include "ui/widgets/UIParticleBurst.h"

#include <cmath>

#include "engine/Idle.h"
#include "engine/Render.h"
#include "engine/Template.h"

namespace Quorvel::UI {

using Engine::Color;
using Engine::Vec2;

namespace {
constexpr float kPi = 3.14159265358979f;
}

UIParticleBurst::UIParticleBurst() {
    raycastTarget = false;
    palette = {Color::Hex("#6C5CE7"), Color::Hex("#FF6B9A"), Color::Hex("#FFC94D"), Color::Hex("#3DD6B5"),
               Color::Hex("#FF9F5A"), Color::Hex("#5AB0FF")};
}

void UIParticleBurst::Start() {
    if (playOnStart) Play();
}

void UIParticleBurst::Play() {
    // A nonzero seed repeats the same burst each time; 0 falls back to the instance id.
    rng_.seed(seed ? seed : static_cast<std::uint32_t>(GetInstanceID()));
    std::uniform_real_distribution<float> u(0.f, 1.f);
    particles_.clear();
    // Scales a random number to an index: with 6 colours, 0.5 gives 3. The modulo catches rounding
    // up to the list's size, and an empty palette gives white.
    auto pick = [&] { return palette.empty() ? Color::White() : palette[static_cast<std::size_t>(u(rng_) * palette.size()) % palette.size()]; };
    for (int b = 0; b < bursts; ++b) {
        // x spans the full spread to both sides, but y only -0.1 to 0.8 of it, so most bursts sit
        // above the centre.
        Vec2 origin{(u(rng_) * 2 - 1) * burstSpread, (u(rng_) * 0.9f - 0.1f) * burstSpread};
        Color c1 = pick(), c2 = pick();
        for (int i = 0; i < sparksPerBurst; ++i) {
            Particle p;
            // Each spark has its own slice of the circle and strays by up to half of it: with 12
            // sparks, number 3 flies between 90 and 105 degrees.
            float a = 2 * kPi * (i + u(rng_) * 0.5f) / sparksPerBurst;
            float s = sparkSpeed * (0.55f + 0.45f * u(rng_));
            p.pos = origin;
            p.vel = {std::cos(a) * s, std::sin(a) * s};
            p.life = sparkLife * (0.75f + 0.25f * u(rng_));
            p.size = sparkSize * (0.7f + 0.6f * u(rng_));
            // Staggers the bursts: at an interval of 0.3 s the third one waits 0.6 s.
            p.delay = b * burstInterval;
            p.color = i % 2 ? c1 : c2;
            particles_.push_back(p);
        }
    }
    for (int i = 0; i < confetti; ++i) {
        Particle p;
        p.confetti = true;
        p.pos = {(u(rng_) * 2 - 1) * burstSpread * 1.4f, confettiTop + u(rng_) * 0.3f};
        // The vertical speed lies between -0.2 and -0.5, so confetti falls from the start.
        p.vel = {(u(rng_) * 2 - 1) * 0.25f, -0.2f - 0.3f * u(rng_)};
        p.life = 2.6f;
        p.size = confettiSize * (0.7f + 0.6f * u(rng_));
        p.spin = (u(rng_) * 2 - 1) * 420;
        p.angle = u(rng_) * 360;
        p.delay = u(rng_) * 0.5f;
        p.color = pick();
        particles_.push_back(p);
    }
    playing_ = true;
}

int UIParticleBurst::LiveParticles() const {
    int n = 0;
    for (auto& p : particles_)
        if (p.delay <= 0 && p.age < p.life) ++n;
    return n;
}

void UIParticleBurst::Update(float dt) {
    if (!playing_) return;
    Engine::Idle::KeepAwake();
    bool any = false;
    for (auto& p : particles_) {
        if (p.delay > 0) {
            p.delay -= dt;
            // A waiting particle keeps the effect running through the gap before a later burst.
            any = true;
            continue;
        }
        if (p.age >= p.life) continue;
        any = true;
        p.age += dt;
        if (p.confetti) {
            p.vel.y -= gravity * 0.25f * dt;
            // Sideways sway; the random starting angle shifts the phase, so pieces don't swing in
            // step.
            p.vel.x += std::sin((p.age + p.angle) * 3.f) * 0.3f * dt;
            p.angle += p.spin * dt;
        } else {
            // The power makes drag independent of the frame rate: a quarter of the speed is left
            // after a second, whether in one step or as 0.5 * 0.5 in two.
            p.vel = p.vel * std::pow(0.25f, dt);  // air drag
            p.vel.y -= gravity * dt;
        }
        p.pos += p.vel * dt;
    }
    playing_ = any;
}

void UIParticleBurst::Draw(Engine::DrawContext& ctx) {
    Vec2 c = ctx.rect.center();
    for (auto& p : particles_) {
        if (p.delay > 0 || p.age >= p.life) continue;
        float t = p.age / p.life;
        // Fully opaque for the first 70% of life, then a linear fade: at t = 0.85 alpha is 0.5.
        float a = t < 0.7f ? 1.f : 1.f - (t - 0.7f) / 0.3f;
        SDL_Color col = Engine::Draw::ToSDL(p.color, ctx.alpha * a * color.a);
        Vec2 at = c + p.pos;
        if (p.confetti) {
            float r = p.angle * kPi / 180.f;
            // The height swings between 35% and 100% of its maximum as the angle changes, which
            // makes the flat piece seem to tumble.
            float w = p.size, h = p.size * 0.45f * (0.35f + 0.65f * std::fabs(std::cos(r * 0.7f)));
            Vec2 ax{std::cos(r), std::sin(r)}, ay{-ax.y, ax.x};
            Vec2 q[4] = {at - ax * w - ay * h, at + ax * w - ay * h, at + ax * w + ay * h, at - ax * w + ay * h};
            Engine::Draw::ConvexPolygon(ctx.r, ctx.toPixels, q, 4, col);
        } else {
            float s = p.size * (1.f - 0.5f * t);
            Engine::Draw::RoundedRect(ctx.r, ctx.toPixels, {at.x - s, at.y - s, 2 * s, 2 * s}, -1, col);
            // A short trail behind the spark.
            Vec2 back = at - p.vel * 0.06f;
            Vec2 d = at - back;
            float len = d.Length();
            // A spark almost at rest has no direction for a trail, and dividing by its length
            // would blow up.
            if (len > 1e-4f) {
                // `n` is at right angles to the flight, so the trail is a triangle with its tip at
                // `back`; only the first three corners are passed.
                Vec2 n{-d.y / len * s * 0.6f, d.x / len * s * 0.6f};
                Vec2 q[4] = {back, at + n, at - n, back};
                SDL_Color tc = col;
                tc.a = static_cast<Uint8>(tc.a * 0.6f);
                Engine::Draw::ConvexPolygon(ctx.r, ctx.toPixels, q, 3, tc);
            }
        }
    }
}

void UIParticleBurst::Fields(Engine::FieldMap& f) {
    Graphic::Fields(f);
    // The counts carry limits because they set how much Play() creates: bursts * sparksPerBurst +
    // confetti.
    f.Int("bursts", bursts, 0, kMaxBursts);
    f.Int("sparksPerBurst", sparksPerBurst, 0, kMaxSparksPerBurst);
    f.Float("burstInterval", burstInterval);
    f.Float("burstSpread", burstSpread);
    f.Float("sparkSpeed", sparkSpeed);
    f.Float("sparkLife", sparkLife);
    f.Float("sparkSize", sparkSize);
    f.Int("confetti", confetti, 0, kMaxConfetti);
    f.Float("confettiTop", confettiTop);
    f.Float("confettiSize", confettiSize);
    f.Float("gravity", gravity);
    f.Bool("playOnStart", playOnStart);
}

}  // namespace Quorvel::UI

/*
 * Simulates and draws a short burst of coloured shapes. Play fills the particle list with random
 * starting values, Update ages and moves the particles and drops the expired ones, and Draw paints
 * the rest, fading each near its end. The list links these steps, and an empty one means that
 * nothing is playing.
 */
#include "engine/Particles.h"

#include <cmath>

#include "engine/Idle.h"
#include "engine/Render.h"
#include "engine/Template.h"

namespace Quorvel::Engine {

void ParticleBurst::Play() {
    if (seed) rng_.seed(seed);
    std::uniform_real_distribution<float> u(0.f, 1.f);
    particles_.clear();
    particles_.reserve(std::max(0, count));
    for (int i = 0; i < count; ++i) {
        // Centres the spread on direction: 90 with a spread of 360 gives angles from -90 to 270
        // degrees.
        float a = (direction + (u(rng_) - 0.5f) * spread) * 3.14159265f / 180.f;
        float sp = Lerp(speedMin, speedMax, u(rng_));
        P p;
        p.pos = {0, 0};
        p.vel = {std::cos(a) * sp, std::sin(a) * sp};
        p.age = 0;
        // Lives differ by up to 30%, so a lifetime of 1.4 gives 0.98 to 1.4 seconds and the burst
        // thins out gradually.
        p.life = lifetime * Lerp(0.7f, 1.f, u(rng_));
        p.size = Lerp(sizeMin, sizeMax, u(rng_));
        p.angle = u(rng_) * 360.f;
        p.spin = (u(rng_) - 0.5f) * 1080.f;
        // The modulo keeps the index in range if the float product rounds up to the size.
        p.color = colors.empty() ? color : colors[static_cast<std::size_t>(u(rng_) * colors.size()) % colors.size()];
        particles_.push_back(p);
    }
}

void ParticleBurst::OnEnable() {
    if (playOnEnable) Play();
}

void ParticleBurst::Update(float dt) {
    if (particles_.empty()) return;
    Idle::KeepAwake();
    if (dt <= 0) return;
    // Raising to dt makes the drag independent of frame rate: at 0.9, two half-second steps keep
    // about 0.949 each, 0.9 together.
    float keep = std::pow(std::clamp(damping, 0.f, 1.f), dt);
    for (auto& p : particles_) {
        p.age += dt;
        p.vel.y += gravity * dt;
        p.vel *= keep;
        p.pos += p.vel * dt;
        p.angle += p.spin * dt;
    }
    std::erase_if(particles_, [](const P& p) { return p.age >= p.life; });
}

void ParticleBurst::Draw(DrawContext& ctx) {
    for (auto& p : particles_) {
        float t = p.age / p.life;
        // Opaque for the first 70% of life, then linear to zero: t = 0.85 gives 0.5.
        float fade = t < 0.7f ? 1.f : 1.f - (t - 0.7f) / 0.3f;
        SDL_Color c = Draw::ToSDL(p.color, ctx.alpha * fade);
        if (c.a == 0) continue;
        if (look == Look::Dot) {
            Affine m = ctx.toPixels * Affine::Translate(p.pos.x, p.pos.y);
            Draw::RoundedRect(ctx.r, m, {-p.size * 0.5f, -p.size * 0.5f, p.size, p.size}, -1, c);
        } else {
            // A paper strip turning in the air: its width follows the spin.
            float w = p.size * (0.35f + 0.65f * std::fabs(std::cos(p.angle * 0.05f)));
            Affine m = ctx.toPixels * Affine::Translate(p.pos.x, p.pos.y) * Affine::Rotate(p.angle);
            Draw::RoundedRect(ctx.r, m, {-w * 0.5f, -p.size * 0.3f, w, p.size * 0.6f}, p.size * 0.1f, c);
        }
    }
}

void ParticleBurst::Fields(FieldMap& f) {
    Graphic::Fields(f);
    f.Enum("look", look);
    f.Int("count", count, 0, kMaxCount);
    f.Float("lifetime", lifetime);
    f.Float("speedMin", speedMin);
    f.Float("speedMax", speedMax);
    f.Float("direction", direction);
    f.Float("spread", spread);
    f.Float("gravity", gravity);
    f.Float("damping", damping);
    f.Float("sizeMin", sizeMin);
    f.Float("sizeMax", sizeMax);
    f.Bool("playOnEnable", playOnEnable);
    // FieldMap gets the seed as an int; casting back restores values above the int range.
    int sd = static_cast<int>(seed);
    f.Int("seed", sd);
    seed = static_cast<unsigned>(sd);
    // A missing or non-array entry leaves the present colours alone; entries that are not strings
    // are skipped.
    if (f.reading() && f.json().contains("colors") && f.json()["colors"].is_array()) {
        colors.clear();
        for (auto& c : f.json()["colors"])
            if (c.is_string()) colors.push_back(Color::Hex(c.get<std::string>()));
    } else if (!f.reading()) {
        TemplateJson arr = TemplateJson::array();
        for (auto& c : colors) arr.push_back(c.ToHex());
        f.json()["colors"] = arr;
    }
}

}  // namespace Quorvel::Engine

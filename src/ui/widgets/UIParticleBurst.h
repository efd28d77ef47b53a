#pragma once
// A celebration: bursts of sparks and a shower of confetti, drawn by one component in its node's
// local units (the celebration template is scaled up where it is shown). Deterministic for a seed.
#include <cstdint>
#include <random>
#include <vector>

#include "engine/Graphics.h"

namespace Quorvel::UI {

class UIParticleBurst : public Engine::Graphic {
public:
    // A template may ask for at most this much (each particle is kept and drawn every frame).
    static constexpr int kMaxBursts = 64, kMaxSparksPerBurst = 1024, kMaxConfetti = 4096;
    int bursts = 4;             // firework bursts
    int sparksPerBurst = 44;
    float burstInterval = 0.32f;
    float burstSpread = 1.0f;   // half-width of the area the bursts start in (local units)
    float sparkSpeed = 1.3f;    // local units a second
    float sparkLife = 1.3f;
    float sparkSize = 0.016f;
    int confetti = 70;
    float confettiTop = 1.6f;   // confetti starts this far above the centre
    float confettiSize = 0.028f;
    float gravity = 1.1f;
    bool playOnStart = false;
    std::vector<Engine::Color> palette;
    std::uint32_t seed = 0;     // 0: from the instance number

    UIParticleBurst();
    void Play();
    bool IsPlaying() const { return playing_; }
    int LiveParticles() const;

    void Start() override;
    void Update(float dt) override;
    void Draw(Engine::DrawContext& ctx) override;
    void Fields(Engine::FieldMap& f) override;

private:
    struct Particle {
        Engine::Vec2 pos, vel;
        float age = 0, life = 1, size = 0.01f, spin = 0, angle = 0, delay = 0;
        bool confetti = false;
        Engine::Color color;
    };
    std::vector<Particle> particles_;
    bool playing_ = false;
    std::mt19937 rng_;
};

}  // namespace Quorvel::UI

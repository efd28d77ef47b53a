#pragma once
// A burst of particles (confetti, sparks) drawn as small shapes: fireworks when a picture is done.
//   auto* fx = node->AddComponent<ParticleBurst>();
//   fx->colors = {Color::Hex("#FF6B6B"), Color::Hex("#FFD93D")};
//   fx->Play();                         // or playOnEnable (the default) when made from a template
#include <random>
#include <vector>

#include "engine/Graphics.h"

namespace Quorvel::Engine {

class ParticleBurst : public Graphic {
public:
    enum class Look { Confetti, Dot };
    Look look = Look::Confetti;
    // A template may ask for at most kMaxCount particles (each is kept and drawn every frame).
    static constexpr int kMaxCount = 4096;
    int count = 80;
    float lifetime = 1.4f;         // seconds each particle lives
    float speedMin = 700, speedMax = 1500;  // local units per second
    float direction = 90;          // degrees (90 = up)
    float spread = 360;            // degrees around the direction
    float gravity = -1800;         // local units per second squared (negative = down)
    float damping = 0.9f;          // velocity kept after one second (air drag)
    float sizeMin = 12, sizeMax = 26;
    std::vector<Color> colors;     // empty: the graphic's own colour
    bool playOnEnable = true;
    unsigned seed = 0;             // 0: a different burst each time

    void Play();
    void Stop() { particles_.clear(); }
    bool IsPlaying() const { return !particles_.empty(); }
    std::size_t liveParticles() const { return particles_.size(); }

    void OnEnable() override;
    void Update(float dt) override;
    void Draw(DrawContext& ctx) override;
    bool HitTest(Vec2, const Rect&) const override { return false; }
    void Fields(FieldMap& f) override;

private:
    struct P {
        Vec2 pos, vel;
        float age, life, size, angle, spin;
        Color color;
    };
    std::vector<P> particles_;
    std::mt19937 rng_{std::random_device{}()};
};

}  // namespace Quorvel::Engine

#pragma once
// The fill effect: over a zone that a tap has just filled, the theme's colour washes away from the
// tap point outwards, with a bright rim on the wave, and the real colour shows behind it. One
// CircleEffectCtrl per fill; several may run at once.
#include <functional>
#include <string>
#include <vector>

#include "engine/Graphics.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Texture.h"

// What the effect's look is driven by (the shader properties of the original design).
struct CircleEffectMaterial {
    float fillRate = 0;                   // "_FillRate": 0 .. 3 over the animation
    Quorvel::Engine::Vec2 center;         // "_Center": start point in 0..1 of the box
    Quorvel::Engine::Color evenColor;     // "_EvenColor": the rim of the wave
    Quorvel::Engine::Color oddColor;      // "_OddColor": the cover that washes away
};

class CircleEffectCtrl : public Quorvel::Engine::Component {
public:
    static inline const std::string FillRateId = "_FillRate";
    static inline const std::string CenterId = "_Center";
    static inline const std::string EvenColorId = "_EvenColor";
    static inline const std::string OddColorId = "_OddColor";

    Quorvel::Engine::ImageView* effectImage = nullptr;
    bool doAnimation = false;
    float duration = 1.1f;
    float dt = 0;
    CircleEffectMaterial effectMaterial;

    // `tex`: the region mask (white where the region is), shown at its own pixel size.
    void SetData(Quorvel::Engine::TexturePtr tex, Quorvel::Engine::Vec2 center, Quorvel::Engine::Color evenColor,
                 Quorvel::Engine::Color oddColor);
    void Show();
    void Hide();

    void Awake() override;
    void Update(float deltaTime) override;
    void Fields(Quorvel::Engine::FieldMap& f) override;

    // The effect's pixel for a region pixel at distance `d` (in pixels) from the start point, when
    // the wave has reached radius `radius` and the cover fades by `fade` (1 .. 0). 0xAARRGGBB.
    static std::uint32_t Shade(float d, float radius, float rim, float fade, const CircleEffectMaterial& m);

private:
    void Render();
    static bool IsRegion(const std::uint8_t* px);
    Quorvel::Engine::TexturePtr mask_;
    Quorvel::Engine::TexturePtr out_;
    float maxDistance_ = 1;
    float drawnRadius_ = 0;  // the wave front as last drawn
};

namespace Quorvel::GamePlay {

class PaintEffectCtrl : public Engine::Component {
public:
    // A node (inactive) copied for every effect; it carries a CircleEffectCtrl and its image.
    Engine::Node* circleEffectTemplate = nullptr;
    // Where the effects go (the picture's effect layer); this node when unset.
    Engine::Node* effectLayer = nullptr;

    // Plays the effect centred at `center` (picture space) over a box of `rect` pixels, starting
    // at `clickPt` (pixels within the box). `onComplete` is not called.
    void PlayEffect(Engine::Vec2 center, Engine::Vec2 clickPt, Engine::Vec2 rect, Engine::TexturePtr effectTex,
                    std::function<void()> onComplete = {});
    // Effects alive now.
    int ActiveEffects() const;
    void Fields(Engine::FieldMap& f) override;
};

}  // namespace Quorvel::GamePlay

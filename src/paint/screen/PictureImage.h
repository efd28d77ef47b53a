#pragma once
// An image of the picture that draws only the texels in view. Zoomed in, a 2048-pixel picture is
// many times the screen's size; handing the renderer the whole texture makes a software renderer
// scale all of it through a surface of that size every frame.
#include "engine/Graphics.h"

namespace Quorvel::GamePlay {

class PictureImage : public Engine::ImageView {
public:
    // The texture has no transparent pixels: drawn without blending (much cheaper in software).
    bool opaque = false;
    // Texels drawn in the last frame (tests and benchmarks).
    int lastTexelsW = 0, lastTexelsH = 0;
    void Draw(Engine::DrawContext& ctx) override;
    void Fields(Engine::FieldMap& f) override;
};

}  // namespace Quorvel::GamePlay

#pragma once
// What the draw layer shows, computed from the paint engine's draw buffer (A, R, G, B bytes, bottom
// row first; A is the mask) and the highlight theme:
//   mask 255: the grey picture, opaque, covering the colour picture;
//   mask 0:   transparent (the grey's colour is kept so that smooth sampling has no dark fringe);
//   mask 100: the zone striped in the theme's two colours, shaded by the grey so the lines stay.
// The texture keeps its own pixels; after a change only the changed rectangle is recomputed and
// uploaded.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "engine/Texture.h"
#include "paint/model/PaintEngine.h"

namespace Quorvel::GamePlay {

class PaintDrawLayer {
public:
    // Stripe width of the highlight, in picture pixels (a power of two).
    static constexpr int StripeWidth = 16;

    // The theme's colours (the fill effect uses the same pair).
    void SetColors(Engine::Color evenColor, Engine::Color oddColor);
    // A new texture of w x h from the whole buffer. False when the buffer is not 4 x w x h bytes.
    bool Build(const std::vector<std::uint8_t>& drawBuffer, int w, int h);
    // Recomputes every pixel (a theme change) and uploads the whole texture.
    void Rebuild(const std::vector<std::uint8_t>& drawBuffer);
    // Recomputes the pixels of `r` (inclusive bounds) and uploads only that rectangle.
    void Refresh(const std::vector<std::uint8_t>& drawBuffer, const PixelRect& r);
    const Engine::TexturePtr& texture() const { return texture_; }
    void Release() { texture_.reset(); }

    // One output pixel as 0xAARRGGBB, for a buffer pixel (a, r, g, b) at (x, y).
    std::uint32_t Shade(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b, int x,
                        int y) const;

    // The layer's pixels of columns x0..x1, rows y0..y1 (inclusive) of a `width`-wide buffer, into
    // `dst` laid out like the buffer. The texture is filled by this.
    void ShadeRows(const std::uint8_t* src, std::uint8_t* dst, int width, int x0, int x1, int y0,
                   int y1) const;
    // What the screen shows there without a texture: the layer blended over the colour picture
    // (same size and layout as the buffer) as the renderer blends it (source over, by the layer's
    // alpha), opaque. Pixel (x, y) goes to out + y * outStride + x * 4. The video is drawn by this.
    void ComposeRows(const std::uint8_t* drawBuffer, const std::uint8_t* colour, int width,
                     std::uint8_t* out, std::size_t outStride, int x0, int x1, int y0, int y1) const;

private:
    // s and d point at pixel x0 of row y.
    void ShadeRow(const std::uint8_t* s, std::uint8_t* d, int x0, int x1, int y) const;
    void ComputeRows(const std::vector<std::uint8_t>& src, int x0, int x1, int y0, int y1);
    Engine::TexturePtr texture_;
    int width_ = 0, height_ = 0;
    // Highlight colour by stripe and grey level, as the 4 bytes A, R, G, B.
    std::array<std::array<std::array<std::uint8_t, 4>, 256>, 2> highlight_{};
};

}  // namespace Quorvel::GamePlay

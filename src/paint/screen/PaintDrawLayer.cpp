/*
 * Computes the draw layer's pixels on the CPU and hands them to a texture or to a caller's own
 * image. SetColors fills a lookup table that the row shading reads, so it must run before Build,
 * and a later colour change shows only after Rebuild. Build, Rebuild and Refresh write through
 * ComputeRows straight into the texture's raw bytes, then call Apply. ComposeRows shades with the
 * same code into a scratch row and blends that, leaving the texture alone.
 */
#include "paint/screen/PaintDrawLayer.h"

#include <algorithm>
#include <cstring>

namespace Quorvel::GamePlay {

using Engine::Color;

void PaintDrawLayer::SetColors(Color evenColor, Color oddColor) {
    // Stripe 0 is the light colour, stripe 1 halfway to the strong one. A pixel darker than the
    // zone body (a line, anti-aliasing) darkens the stripe in proportion, so the drawing stays.
    const Color stripes[2] = {oddColor, Color::Lerp(oddColor, evenColor, 0.5f)};
    for (int s = 0; s < 2; ++s) {
        for (int l = 0; l < 256; ++l) {
            // Grey 225 and above gives the full stripe colour; grey 45 gives a fifth of it (45 /
            // 225 = 0.2).
            float k = std::min(1.f, l / 225.f);
            auto& px = highlight_[std::size_t(s)][std::size_t(l)];
            // The mask value is replaced by full alpha here, so a highlighted pixel hides the
            // colour picture.
            px[0] = 255;
            px[1] = Color::To8(stripes[s].r * k);
            px[2] = Color::To8(stripes[s].g * k);
            px[3] = Color::To8(stripes[s].b * k);
        }
    }
}

std::uint32_t PaintDrawLayer::Shade(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                    int x, int y) const {
    if (a != kMaskHighlighted)
        return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
    // The weights add up to 256, so after the shift white stays 255 and the table index cannot
    // leave 0..255.
    int lum = (r * 77 + g * 150 + b * 29) >> 8;
    int stripe = ((x + y) & StripeWidth) ? 1 : 0;
    const auto& px = highlight_[std::size_t(stripe)][std::size_t(lum)];
    return (std::uint32_t(px[0]) << 24) | (std::uint32_t(px[1]) << 16) | (std::uint32_t(px[2]) << 8) |
           px[3];
}

void PaintDrawLayer::ShadeRow(const std::uint8_t* s, std::uint8_t* d, int x0, int x1, int y) const {
    // Masks 255 and 0 show the buffer's own bytes; only highlighted pixels differ.
    std::memcpy(d, s, std::size_t(x1 - x0 + 1) * 4);
    for (int x = x0; x <= x1; ++x, s += 4, d += 4) {
        if (s[0] != kMaskHighlighted) continue;
        int lum = (s[1] * 77 + s[2] * 150 + s[3] * 29) >> 8;
        // Tests a single bit, which is why the width must be a power of two: x + y of 0..15 is
        // stripe 0, 16..31 stripe 1, 32 stripe 0 again. Picture coordinates keep the diagonals
        // aligned across partial refreshes.
        int stripe = ((x + y) & StripeWidth) ? 1 : 0;
        std::memcpy(d, highlight_[std::size_t(stripe)][std::size_t(lum)].data(), 4);
    }
}

void PaintDrawLayer::ShadeRows(const std::uint8_t* src, std::uint8_t* dst, int width, int x0, int x1, int y0,
                               int y1) const {
    for (int y = y0; y <= y1; ++y) {
        const std::size_t off = (std::size_t(y) * std::size_t(width) + std::size_t(x0)) * 4;
        ShadeRow(src + off, dst + off, x0, x1, y);
    }
}

void PaintDrawLayer::ComposeRows(const std::uint8_t* drawBuffer, const std::uint8_t* colour, int width,
                                 std::uint8_t* out, std::size_t outStride, int x0, int x1, int y0,
                                 int y1) const {
    // Nothing is clipped here; the caller must keep the bounds inside the picture.
    std::vector<std::uint8_t> row(std::size_t(x1 - x0 + 1) * 4);
    for (int y = y0; y <= y1; ++y) {
        // One row of the layer at a time, shaded exactly as the texture is.
        const std::size_t off = (std::size_t(y) * std::size_t(width) + std::size_t(x0)) * 4;
        ShadeRow(drawBuffer + off, row.data(), x0, x1, y);
        const std::uint8_t* l = row.data();
        const std::uint8_t* c = colour + off;
        std::uint8_t* o = out + std::size_t(y) * outStride + std::size_t(x0) * 4;
        for (int x = x0; x <= x1; ++x, l += 4, c += 4, o += 4) {
            const unsigned a = l[0];
            o[0] = 255;
            if (a == 255) {
                o[1] = l[1], o[2] = l[2], o[3] = l[3];
            } else if (a == 0) {
                o[1] = c[1], o[2] = c[2], o[3] = c[3];
            } else {
                // Adding 127 rounds to nearest: layer 10 over colour 0 at alpha 13 gives (130 +
                // 127) / 255 = 1, not 0.
                for (int k = 1; k < 4; ++k) o[k] = std::uint8_t((l[k] * a + c[k] * (255 - a) + 127) / 255);
            }
        }
    }
}

void PaintDrawLayer::ComputeRows(const std::vector<std::uint8_t>& src, int x0, int x1, int y0, int y1) {
    ShadeRows(src.data(), texture_->rawData().data(), width_, x0, x1, y0, y1);
}

bool PaintDrawLayer::Build(const std::vector<std::uint8_t>& drawBuffer, int w, int h) {
    // Dropped before the checks, so after a failed Build there is no texture and Rebuild and
    // Refresh do nothing.
    texture_.reset();
    if (w <= 0 || h <= 0 || drawBuffer.size() != std::size_t(w) * h * 4) return false;
    texture_ = Engine::Texture::Create(w, h);
    if (!texture_) return false;
    texture_->name = "draw";
    texture_->SetFilterMode(Engine::FilterMode::Bilinear);
    width_ = w;
    height_ = h;
    ComputeRows(drawBuffer, 0, w - 1, 0, h - 1);
    texture_->Apply();
    return true;
}

void PaintDrawLayer::Rebuild(const std::vector<std::uint8_t>& drawBuffer) {
    if (!texture_ || drawBuffer.size() != std::size_t(width_) * height_ * 4) return;
    ComputeRows(drawBuffer, 0, width_ - 1, 0, height_ - 1);
    texture_->Apply();
}

void PaintDrawLayer::Refresh(const std::vector<std::uint8_t>& drawBuffer, const PixelRect& r) {
    if (!texture_ || r.Empty() || drawBuffer.size() != std::size_t(width_) * height_ * 4) return;
    int x0 = std::max(0, r.minX), y0 = std::max(0, r.minY);
    int x1 = std::min(width_ - 1, r.maxX), y1 = std::min(height_ - 1, r.maxY);
    // A rectangle wholly outside the picture ends up inverted by the clamping and is dropped.
    if (x0 > x1 || y0 > y1) return;
    ComputeRows(drawBuffer, x0, x1, y0, y1);
    // Apply takes a size, not inclusive bounds: columns 0..3 are 4 wide.
    texture_->Apply(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

}  // namespace Quorvel::GamePlay

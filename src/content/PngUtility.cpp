/*
 * Scales, merges and draws textures whose pixels are 4 bytes each, alpha first, stored row after
 * row. ResizeTexture picks one of three ways by the source's state: pixels the CPU can read are
 * scaled in memory, others go through the SDL renderer and are read back. MergePreview and
 * GenerateTexutreByPointArray work on raw pixel memory alone, so their size and index checks must
 * come before the copying. Nothing is kept between calls, but the renderer path borrows the render
 * target and the source's SDL modes while it draws.
 */
#include "content/PngUtility.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Texture.h"
#include "paint/model/PaintMarkData.h"

namespace Quorvel::Utility {

using Engine::FilterMode;
using Engine::Texture;

namespace {

// Each output pixel takes the source pixel under its centre. Going from 4 to 2 columns, x = 0
// gives 0.5 * 4 / 2 = 1 and x = 1 gives 1.5 * 4 / 2 = 3, so columns 1 and 3 are kept.
std::shared_ptr<Texture> NearestResize(const Texture& src, int w, int h) {
    auto out = Texture::Create(w, h);
    const auto& in = src.rawData();
    auto& px = out->rawData();
    for (int y = 0; y < h; ++y) {
        // The centre lies below the source height in exact arithmetic; the min guards the last row
        // against rounding.
        int sy = std::min(src.height() - 1, static_cast<int>((y + 0.5) * src.height() / h));
        for (int x = 0; x < w; ++x) {
            int sx = std::min(src.width() - 1, static_cast<int>((x + 0.5) * src.width() / w));
            std::memcpy(px.data() + (static_cast<std::size_t>(y) * w + x) * 4,
                        in.data() + (static_cast<std::size_t>(sy) * src.width() + sx) * 4, 4);
        }
    }
    return out;
}

// Draws an unreadable texture into a render target of the wanted size and reads it back.
std::shared_ptr<Texture> RendererResize(Texture& src, int w, int h) {
    SDL_Renderer* r = Engine::CurrentSDLRenderer();
    if (r == nullptr) return nullptr;
    auto target = Texture::CreateRenderTarget(w, h);
    SDL_Texture* dst = target ? target->GetSDL(r) : nullptr;
    SDL_Texture* from = src.GetSDL(r);
    if (dst == nullptr || from == nullptr) return nullptr;
    // These modes belong to the source's own SDL texture, which others may draw with, so they are
    // saved before being changed.
    SDL_BlendMode blend;
    SDL_GetTextureBlendMode(from, &blend);
    SDL_ScaleMode scale;
    SDL_GetTextureScaleMode(from, &scale);
    SDL_Texture* previous = SDL_GetRenderTarget(r);
    SDL_SetRenderTarget(r, dst);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    SDL_RenderClear(r);
    SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);  // alpha copied, not blended
    SDL_SetTextureScaleMode(from, src.filterMode() == FilterMode::Point ? SDL_ScaleModeNearest
                                                                        : SDL_ScaleModeLinear);
    int rc = SDL_RenderCopyEx(r, from, nullptr, nullptr, 0, nullptr,
                              src.gpuBottomUp() ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    // Restored before rc is looked at, so a failed copy also leaves the source's modes and the
    // render target as found.
    SDL_SetTextureBlendMode(from, blend);
    SDL_SetTextureScaleMode(from, scale);
    SDL_SetRenderTarget(r, previous);
    if (rc != 0 || !target->ReadPixels()) {
        Engine::LogError(std::string("[PngUtility] ResizeTexture: ") + SDL_GetError());
        return nullptr;
    }
    // The pixels move into an ordinary texture, so the result does not depend on the render
    // target.
    auto out = Texture::Create(w, h);
    out->LoadRawData(target->rawData());
    return out;
}

}  // namespace

std::shared_ptr<Texture> PngUtility::ResizeTexture(const std::shared_ptr<Texture>& source,
                                                   int newWidth, int newHeight) {
    if (!source || newWidth <= 0 || newHeight <= 0) return nullptr;
    std::shared_ptr<Texture> out;
    if (!source->isReadable())
        out = RendererResize(*source, newWidth, newHeight);
    else if (source->filterMode() == FilterMode::Point)
        out = NearestResize(*source, newWidth, newHeight);
    else
        out = source->Resized(newWidth, newHeight);
    // Set whichever path ran, even if the source was sampled linearly.
    if (out) out->SetFilterMode(FilterMode::Point);
    return out;
}

std::shared_ptr<Texture> PngUtility::MergePreview(const std::shared_ptr<Texture>& colorTex,
                                                  const std::shared_ptr<Texture>& drawTex, int width,
                                                  int height) {
    if (!colorTex || !drawTex || width <= 0 || height <= 0) return nullptr;
    // Both are read at every (x, y) below width x height.
    if (!colorTex->isReadable() || !drawTex->isReadable() || colorTex->width() < width ||
        colorTex->height() < height || drawTex->width() < width || drawTex->height() < height) {
        Engine::LogWarning("[PngUtility] MergePreview: textures unreadable or smaller than the preview");
        return nullptr;
    }
    auto out = Texture::Create(width, height);
    auto& px = out->rawData();
    const auto& color = colorTex->rawData();
    const auto& draw = drawTex->rawData();
    for (int y = 0; y < height; ++y) {
        // Each picture steps by its own width, so a larger input is cropped to its first width
        // columns and height rows.
        const std::uint8_t* c = color.data() + static_cast<std::size_t>(y) * colorTex->width() * 4;
        const std::uint8_t* d = draw.data() + static_cast<std::size_t>(y) * drawTex->width() * 4;
        std::uint8_t* o = px.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            // A choice, not a blend: a draw pixel with alpha 1 replaces the colour pixel entirely.
            const std::uint8_t* p = d[x * 4] > 0 ? d + x * 4 : c + x * 4;  // byte 0 is alpha
            std::memcpy(o + x * 4, p, 4);
        }
    }
    out->SetFilterMode(FilterMode::Bilinear);
    return out;
}

std::shared_ptr<Texture> PngUtility::GenerateTexutreByPointArray(
    const GamePlay::IntPoint& minPt, const GamePlay::IntPoint& maxPt,
    const std::vector<GamePlay::Point>& pointArray) {
    // Both corners are included, hence the + 1: x from 2 to 5 is 4 columns. Widening first keeps
    // the subtraction from overflowing int.
    const long long width = static_cast<long long>(maxPt.x) - minPt.x + 1;
    const long long height = static_cast<long long>(maxPt.y) - minPt.y + 1;
    // The cap is 67,108,864 pixels, or 256 MiB at 4 bytes each.
    if (width <= 0 || height <= 0 || width * height > (1ll << 26)) return nullptr;
    auto out = Texture::Create(static_cast<int>(width), static_cast<int>(height));
    auto& px = out->rawData();
    const long long count = width * height;
    for (const GamePlay::Point& p : pointArray) {
        // In a 4 x 2 mask the point (1, 1) has index 1 + 1 * 4 = 5, so bytes 20 to 23 are set.
        long long index = p.x + static_cast<long long>(p.y) * width;
        if (index < 0 || index >= count) continue;
        std::memset(px.data() + index * 4, 0xFF, 4);
    }
    out->SetFilterMode(FilterMode::Point);
    return out;
}

Engine::Color PngUtility::RGB2Color(int r, int g, int b) { return Engine::Color::Rgb(r, g, b, 255); }

}  // namespace Quorvel::Utility

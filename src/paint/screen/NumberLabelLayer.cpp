/*
 * Rasterises the digits 0 to 9 with their halo into one texture at three font sizes, then draws
 * groups of numbers from it as batched quads. DigitAtlas::Get builds one atlas for each look and
 * shares it through a process-wide map; NumberLabelLayer::Draw fetches it lazily, picks a level
 * for each label and gathers the vertices by level. Labels sit in a dense vector beside a map from
 * uid to slot, and Add, Remove and Clear keep the two in step. The atlas map and the vertex
 * buffers are static and have no lock, so drawing belongs on one thread.
 */
#include "paint/screen/NumberLabelLayer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/Font.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/Template.h"

namespace Quorvel::GamePlay {

using namespace Engine;

namespace {
// Must rise, because LevelFor takes the first size that is large enough. Draw has three vertex
// buffers and caps the level at 2, so a fourth size needs a change there too.
constexpr int kLevelSizes[] = {22, 44, 88};

// The halo fraction is stored in thousandths (0.16 becomes 160), so nearly equal floats find the
// same atlas.
struct AtlasKey {
    std::uint32_t digit, halo;
    int haloPermille;
    bool operator<(const AtlasKey& o) const {
        return std::tie(digit, halo, haloPermille) < std::tie(o.digit, o.halo, o.haloPermille);
    }
};
std::map<AtlasKey, std::shared_ptr<DigitAtlas>>& AtlasCache() {
    static std::map<AtlasKey, std::shared_ptr<DigitAtlas>> cache;
    return cache;
}
// Alpha goes in the high byte, as in an ARGB8888 pixel, so the result serves both as cache key and
// as surface pixel.
std::uint32_t Pack(const Color& c) {
    return (std::uint32_t(c.A8()) << 24) | (std::uint32_t(c.R8()) << 16) |
           (std::uint32_t(c.G8()) << 8) | c.B8();
}

// Alpha of an ARGB8888 surface pixel.
std::uint8_t AlphaAt(SDL_Surface* s, int x, int y) {
    // Outside counts as transparent, which lets Get sample the glyph at x - o, y - o without
    // testing its borders.
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
    auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                       std::size_t(y) * s->pitch);
    return static_cast<std::uint8_t>(row[x] >> 24);
}

// White, since Get uses nothing but the alpha and mixes the colours itself. The caller frees the
// returned surface.
SDL_Surface* RenderGlyph(TTF_Font* f, char ch) {
    SDL_Surface* s = TTF_RenderGlyph32_Blended(f, static_cast<Uint32>(ch), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    return c;
}
}  // namespace

// Every failure returns before the cache is written, so a later call tries again from the start.
std::shared_ptr<DigitAtlas> DigitAtlas::Get(Color digit, Color halo, float haloFraction) {
    AtlasKey key{Pack(digit), Pack(halo), int(std::lround(haloFraction * 1000))};
    auto& cache = AtlasCache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    // Cells wait in memory because the surface can be sized only after all levels are measured.
    struct Cell {
        std::vector<std::uint32_t> px;  // ARGB8888, top row first
        int w = 0, h = 0;
        float advance = 0;
    };
    std::vector<std::vector<Cell>> cells;
    std::vector<float> lineHeights;
    int atlasW = 0, atlasH = 0;
    for (int size : kLevelSizes) {
        TTF_Font* f = Fonts::Get(FontFace::SansBold, size);
        if (!f) return nullptr;
        // At least one pixel of halo. With 0.16 the three sizes get 4, 7 and 14 pixels.
        int o = std::max(1, int(std::lround(size * haloFraction)));
        std::vector<Cell> row;
        int rowW = 0, rowH = 0;
        for (char ch = '0'; ch <= '9'; ++ch) {
            SDL_Surface* g = RenderGlyph(f, ch);
            // The outline is a setting of the font itself, so it returns to 0 before the next
            // plain digit is rendered.
            TTF_SetFontOutline(f, o);
            SDL_Surface* h = RenderGlyph(f, ch);
            TTF_SetFontOutline(f, 0);
            if (!g || !h) {
                if (g) SDL_FreeSurface(g);
                if (h) SDL_FreeSurface(h);
                LogError("[DigitAtlas] cannot rasterise digits");
                return nullptr;
            }
            Cell c;
            c.w = std::max(h->w, g->w + 2 * o);
            c.h = std::max(h->h, g->h + 2 * o);
            // The advance leaves the halo out, so neighbouring cells overlap by their halos and
            // the digits keep a tight spacing.
            c.advance = float(g->w);
            c.px.assign(std::size_t(c.w) * c.h, 0);
            SDL_LockSurface(g);
            SDL_LockSurface(h);
            for (int y = 0; y < c.h; ++y) {
                for (int x = 0; x < c.w; ++x) {
                    // Halo under the glyph (straight alpha, "over" composition).
                    float ah = AlphaAt(h, x, y) / 255.f * halo.a;
                    float ag = AlphaAt(g, x - o, y - o) / 255.f * digit.a;
                    float a = ag + ah * (1 - ag);
                    // Leaves the pixel at 0 and keeps mix from dividing by zero.
                    if (a <= 0) continue;
                    auto mix = [&](float cg, float chv) { return (cg * ag + chv * ah * (1 - ag)) / a; };
                    Color out{mix(digit.r, halo.r), mix(digit.g, halo.g), mix(digit.b, halo.b), a};
                    c.px[std::size_t(y) * c.w + x] = Pack(out);
                }
            }
            SDL_UnlockSurface(g);
            SDL_UnlockSurface(h);
            SDL_FreeSurface(g);
            SDL_FreeSurface(h);
            // The two-pixel gap keeps bilinear filtering from pulling in the neighbouring digit.
            rowW += c.w + 2;
            rowH = std::max(rowH, c.h);
            row.push_back(std::move(c));
        }
        lineHeights.push_back(float(TTF_FontHeight(f)));
        atlasW = std::max(atlasW, rowW);
        atlasH += rowH + 2;
        cells.push_back(std::move(row));
    }

    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, atlasW, atlasH, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surf) return nullptr;
    SDL_FillRect(surf, nullptr, 0);
    auto atlas = std::make_shared<DigitAtlas>();
    int y0 = 0;
    for (std::size_t lv = 0; lv < cells.size(); ++lv) {
        Level level;
        level.pixelSize = kLevelSizes[lv];
        level.lineHeight = lineHeights[lv];
        int x0 = 0, rowH = 0;
        for (int d = 0; d < 10; ++d) {
            const Cell& c = cells[lv][std::size_t(d)];
            for (int y = 0; y < c.h; ++y)
                std::copy_n(c.px.data() + std::size_t(y) * c.w, c.w,
                            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surf->pixels) +
                                                             std::size_t(y0 + y) * surf->pitch) +
                                x0);
            // A cell 30 high at the top of an atlas 100 high gets v from 0.7 to 1.
            Glyph& gl = level.glyphs[d];
            // uv with v up (0 = bottom row of the atlas).
            gl.uv = Rect(float(x0) / atlasW, 1.f - float(y0 + c.h) / atlasH, float(c.w) / atlasW,
                         float(c.h) / atlasH);
            gl.width = float(c.w);
            gl.height = float(c.h);
            gl.advance = c.advance;
            x0 += c.w + 2;
            rowH = std::max(rowH, c.h);
        }
        atlas->levels_.push_back(level);
        // These steps repeat the sums of the measuring pass; if they differed, the copy would
        // leave the surface.
        y0 += rowH + 2;
    }
    // Readable: the pixels stay, so a new renderer (a resized output, a new program window) can
    // upload the atlas again.
    atlas->texture_ = Texture::FromSurface(surf, true);
    SDL_FreeSurface(surf);
    if (!atlas->texture_) return nullptr;
    atlas->texture_->SetFilterMode(FilterMode::Bilinear);
    atlas->texture_->name = "digit-atlas";
    cache[key] = atlas;
    return atlas;
}

// Layers already holding an atlas keep it alive through their own pointer.
void DigitAtlas::ClearCache() { AtlasCache().clear(); }

// Ten percent of enlargement is accepted: 24 pixels needs 21.6 and takes size 22, while 25 needs
// 22.5 and takes 44.
int DigitAtlas::LevelFor(float pixels) const {
    for (std::size_t i = 0; i < levels_.size(); ++i)
        if (levels_[i].pixelSize >= pixels * 0.9f) return int(i);
    return int(levels_.size()) - 1;
}

// Adds the advances, then one cell's halo margin for the two outer edges: advances 10 and 12 with
// a first cell 18 wide give 22 + 8 = 30.
float DigitAtlas::MeasureWidth(int lv, const std::string& digits) const {
    if (lv < 0 || lv >= int(levels_.size()) || digits.empty()) return 0;
    const Level& L = levels_[std::size_t(lv)];
    float w = 0;
    for (char ch : digits)
        if (ch >= '0' && ch <= '9') w += L.glyphs[ch - '0'].advance;
    const Glyph& first = L.glyphs[digits.front() >= '0' && digits.front() <= '9' ? digits.front() - '0' : 0];
    return w + (first.width - first.advance);  // the halo on both sides
}

// ---------------------------------------------------------------- layer

void NumberLabelLayer::Add(std::int32_t uid, Vec2 position, float height, std::string text) {
    if (auto it = index_.find(uid); it != index_.end()) {
        entries_[it->second] = {uid, position, height, std::move(text)};
        return;
    }
    // Taken before the push, when the size is still the new entry's slot.
    index_[uid] = entries_.size();
    entries_.push_back({uid, position, height, std::move(text)});
}

// Moves the last entry into the gap, so removal is quick but the order changes and pointers from
// Find go stale.
bool NumberLabelLayer::Remove(std::int32_t uid) {
    auto it = index_.find(uid);
    if (it == index_.end()) return false;
    std::size_t i = it->second;
    index_.erase(it);
    // Skipped for the last entry, whose uid would otherwise be put back into the index.
    if (i + 1 != entries_.size()) {
        entries_[i] = std::move(entries_.back());
        index_[entries_[i].uid] = i;
    }
    entries_.pop_back();
    return true;
}

const NumberLabelLayer::Entry* NumberLabelLayer::Find(std::int32_t uid) const {
    auto it = index_.find(uid);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

void NumberLabelLayer::Clear() {
    entries_.clear();
    index_.clear();
}

void NumberLabelLayer::Draw(DrawContext& ctx) {
    lastDrawnLabels = 0;
    lastDrawCalls = 0;
    if (entries_.empty() || color.a * ctx.alpha <= 0) return;
    if (!atlas_) atlas_ = DigitAtlas::Get(digitColor, haloColor, haloFraction);
    if (!atlas_ || !atlas_->texture()) return;
    Texture& tex = *atlas_->texture();
    SDL_Texture* sdlTex = tex.GetSDL(ctx.r);
    if (!sdlTex) return;
    const bool bottomUp = tex.gpuBottomUp();
    const float ps = ctx.pixelScale;
    const SDL_Color vc = Draw::ToSDL(color, ctx.alpha);
    const Rect view = ctx.clipped ? Rect(float(ctx.clip.x), float(ctx.clip.y), float(ctx.clip.w), float(ctx.clip.h))
                                  : Rect(-1e9f, -1e9f, 2e9f, 2e9f);
    const auto& levels = atlas_->levels();
    // Shared by all layers and kept between frames for their capacity; one pair for each atlas
    // level.
    static std::vector<SDL_Vertex> verts[3];
    static std::vector<int> idx[3];
    for (int i = 0; i < 3; ++i) {
        verts[i].clear();
        idx[i].clear();
    }
    for (const Entry& e : entries_) {
        // With a minimum of 11, a label of 8 pixels is drawn at 11, one of 6 at 9, and one of 1.9
        // reaches 2.85 and is dropped.
        float fontPx = e.height * ps;
        // A label is about 40 % of its zone; up to half as large again it still fits inside.
        if (fontPx < minScreenHeight) fontPx = std::min(minScreenHeight, fontPx * 1.5f);
        if (fontPx < 3.f) continue;
        Vec2 p = ctx.toPixels.Apply(e.position);
        // A rough box for culling, before any glyph is measured: two digits at 20 pixels give a
        // half width of 22.
        float halfW = fontPx * 0.4f * float(e.text.size()) + fontPx * 0.3f, halfH = fontPx * 0.75f;
        if (p.x + halfW < view.xMin() || p.x - halfW > view.xMax() || p.y + halfH < view.yMin() ||
            p.y - halfH > view.yMax())
            continue;
        int lv = std::min(atlas_->LevelFor(fontPx), 2);
        const DigitAtlas::Level& L = levels[std::size_t(lv)];
        float s = fontPx / float(L.pixelSize);
        float totalW = atlas_->MeasureWidth(lv, e.text) * s;
        float cellH = L.glyphs[0].height * s;
        float x = p.x - totalW * 0.5f;
        float y = p.y - cellH * 0.5f;
        auto& vb = verts[lv];
        auto& ib = idx[lv];
        for (char ch : e.text) {
            if (ch < '0' || ch > '9') continue;
            const DigitAtlas::Glyph& g = L.glyphs[ch - '0'];
            float w = g.width * s, h = g.height * s;
            float u0 = g.uv.xMin(), u1 = g.uv.xMax();
            float vTop = g.uv.yMax(), vBot = g.uv.yMin();
            // The atlas keeps v up, so v is turned over for a texture stored top row first.
            if (!bottomUp) {
                vTop = 1.f - vTop;
                vBot = 1.f - vBot;
            }
            // Taken before the four pushes, because the indices count from the start of this
            // level's buffer.
            int base = int(vb.size());
            vb.push_back({{x, y}, vc, {u0, vTop}});
            vb.push_back({{x + w, y}, vc, {u1, vTop}});
            vb.push_back({{x + w, y + h}, vc, {u1, vBot}});
            vb.push_back({{x, y + h}, vc, {u0, vBot}});
            ib.insert(ib.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            x += g.advance * s;
        }
        ++lastDrawnLabels;
    }
    for (int i = 0; i < 3; ++i) {
        if (idx[i].empty()) continue;
        SDL_RenderGeometry(ctx.r, sdlTex, verts[i].data(), int(verts[i].size()), idx[i].data(),
                           int(idx[i].size()));
        ++lastDrawCalls;
        if (Draw::g_drawCalls) ++*Draw::g_drawCalls;
        if (Draw::g_triangles) *Draw::g_triangles += int(idx[i].size() / 3);
    }
}

void NumberLabelLayer::Fields(FieldMap& f) {
    Graphic::Fields(f);
    f.ColorField("digitColor", digitColor);
    f.ColorField("haloColor", haloColor);
    f.Float("haloFraction", haloFraction);
    f.Float("minScreenHeight", minScreenHeight);
    // The look may have changed, so the next Draw fetches the atlas that matches it.
    if (f.reading()) atlas_.reset();
}

}  // namespace Quorvel::GamePlay

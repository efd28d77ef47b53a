#pragma once
// One group of number labels, drawn in picture space from a digit atlas: each label is a few
// textured quads of one shared texture, so a group of thousands of labels is one or two geometry
// calls a frame, and only the labels inside the view are emitted. Digits are dark with a light
// halo baked into the atlas, so they read on any colour; the atlas exists at three sizes and each
// label takes the one closest to its size on screen, so small labels stay crisp.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Graphics.h"
#include "engine/Math.h"
#include "engine/Texture.h"

namespace Quorvel::GamePlay {

// The digit atlas: "0".."9" rasterised with a halo at a few pixel sizes.
class DigitAtlas {
public:
    struct Glyph {
        Engine::Rect uv;     // in the atlas, 0..1, v up
        float width = 0;     // cell size in atlas pixels (glyph plus halo)
        float height = 0;
        float advance = 0;   // pen advance in atlas pixels
    };
    struct Level {
        int pixelSize = 0;   // font size the level was rasterised at
        float lineHeight = 0;
        Glyph glyphs[10];
    };
    // Built on first use for the look (digit colour, halo colour, halo width as a fraction of the
    // font size). Null when the font is missing.
    static std::shared_ptr<DigitAtlas> Get(Engine::Color digit, Engine::Color halo, float haloFraction);
    static void ClearCache();

    const Engine::TexturePtr& texture() const { return texture_; }
    const std::vector<Level>& levels() const { return levels_; }
    // The level whose size is closest above `pixels` (the largest when none is).
    int LevelFor(float pixels) const;
    // Width of a string of digits at level `lv`, in atlas pixels.
    float MeasureWidth(int lv, const std::string& digits) const;

private:
    Engine::TexturePtr texture_;
    std::vector<Level> levels_;
};

class NumberLabelLayer : public Engine::Graphic {
public:
    struct Entry {
        std::int32_t uid = 0;
        Engine::Vec2 position;  // local (picture) space
        float height = 0;       // label height in local units at scale 1 x label scale
        std::string text;
    };

    // Look, usually copied from the number template.
    Engine::Color digitColor = Engine::Color::Hex("#2B2F3A");
    Engine::Color haloColor = Engine::Color::Hex("#FFFFFF");
    float haloFraction = 0.16f;
    // Small labels are drawn up to half as large again, up to this height on screen (pixels), so
    // that the numbers stay readable as the player zooms out.
    float minScreenHeight = 11;

    void Add(std::int32_t uid, Engine::Vec2 position, float height, std::string text);
    bool Remove(std::int32_t uid);
    bool Contains(std::int32_t uid) const { return index_.count(uid) != 0; }
    const Entry* Find(std::int32_t uid) const;
    std::size_t size() const { return entries_.size(); }
    void Clear();
    const std::vector<Entry>& entries() const { return entries_; }

    // Labels drawn in the last frame, and geometry calls made for them.
    int lastDrawnLabels = 0;
    int lastDrawCalls = 0;

    void Draw(Engine::DrawContext& ctx) override;
    bool HitTest(Engine::Vec2, const Engine::Rect&) const override { return false; }
    void Fields(Engine::FieldMap& f) override;

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::int32_t, std::size_t> index_;
    std::shared_ptr<DigitAtlas> atlas_;
};

}  // namespace Quorvel::GamePlay

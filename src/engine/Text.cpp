#include <cmath>

#include "engine/Font.h"
#include "engine/Graphics.h"
#include "engine/Render.h"
#include "engine/Template.h"
#include "engine/Time.h"

namespace Quorvel::Engine {

struct Text::Cache {
    std::string text;
    TextStyle style;
    TextLayoutResult result;
    bool valid = false;
    float pixelScale = 1;             // pixels per local unit when the cache was made
    Rect drawn;                       // where the texture was last drawn, local units
    bool flippedBack = false;         // drawn flipped back about flipCentre (right-to-left layout)
    float flipCentre = 0;
    std::uint64_t differentSince = 0;  // frame since which the wanted scale differs from it
    // Same text and layout, only drawn at another scale (a scale tween, press feedback).
    bool SameButScale(const std::string& t, const TextStyle& s) const {
        return valid && t == text && s.bold == style.bold && s.align == style.align && s.lineSpacing == style.lineSpacing &&
               (s.wrapWidth == 0) == (style.wrapWidth == 0) && s.rich == style.rich && SameColours(s);
    }
    bool Matches(const std::string& t, const TextStyle& s) const {
        return valid && t == text && s.pixelSize == style.pixelSize && s.bold == style.bold &&
               s.wrapWidth == style.wrapWidth && s.align == style.align && s.outline == style.outline &&
               s.lineSpacing == style.lineSpacing && s.rich == style.rich && SameColours(s);
    }
    bool SameColours(const TextStyle& s) const {
        return !s.rich || (s.baseColor == style.baseColor && s.linkColor == style.linkColor &&
                           s.underlineLinks == style.underlineLinks);
    }
};

Text::Text() : cache_(std::make_unique<Cache>()) { mirrorWithLayout = false; }
Text::~Text() = default;

// Leaves the cache alone: Draw compares the strings and notices the change.
void Text::SetText(std::string t) { text_ = std::move(t); }

namespace {
int HAlign(Text::Align a) { return static_cast<int>(a) % 3; }
// Drawn the right way round in a mirrored rectangle, left and right swap: a text that starts at
// the left edge in a left-to-right layout starts at the right edge.
int HAlign(Text::Align a, bool flippedBack) { return flippedBack ? 2 - HAlign(a) : HAlign(a); }
int VAlign(Text::Align a) { return static_cast<int>(a) / 3; }  // 0 upper, 1 middle, 2 lower
}  // namespace

float Text::preferredWidth() const {
    TextStyle st;
    st.pixelSize = std::max(1, static_cast<int>(std::lround(fontSize)));
    st.bold = bold;
    st.lineSpacing = lineSpacing;
    int w = 0;
    MeasureText(text_, st, &w, nullptr);
    // Measured at a whole font size, then scaled back: 14.4 is measured at 14, so 140 pixels
    // become 144 units.
    return st.pixelSize > 0 ? w * (fontSize / st.pixelSize) : 0.f;
}

float Text::preferredHeight() const {
    TextStyle st;
    st.pixelSize = std::max(1, static_cast<int>(std::lround(fontSize)));
    st.bold = bold;
    st.lineSpacing = lineSpacing;
    // The line count depends on the node's width, so that must be set before the height is asked
    // for.
    if (wrap && node()) st.wrapWidth = static_cast<int>(node()->rect().width);
    int h = 0;
    MeasureText(text_, st, nullptr, &h);
    return float(h);
}

void Text::Draw(DrawContext& ctx) {
    if (text_.empty() || color.a * ctx.alpha <= 0) return;
    float ps = ctx.pixelScale;
    drawnPixels_ = fontSize * ps;
    TextStyle st;
    st.pixelSize = std::max(1, static_cast<int>(std::lround(fontSize * ps)));
    st.bold = bold;
    st.lineSpacing = lineSpacing;
    st.wrapWidth = wrap ? std::max(1, static_cast<int>(std::floor(ctx.rect.width * ps + 0.5f))) : 0;
    const int hAlign = HAlign(alignment, ctx.flippedBack);
    st.align = hAlign;
    st.outline = outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(outlineWidth * ps))) : 0;
    if (richText) {
        auto argb = [](const Color& c) {
            return (std::uint32_t(255) << 24) | (std::uint32_t(c.R8()) << 16) | (std::uint32_t(c.G8()) << 8) | c.B8();
        };
        st.rich = true;
        st.baseColor = argb(color);  // alpha stays a modulation, so fades need no new layout
        st.linkColor = argb(linkColor);
        st.underlineLinks = underlineLinks;
    }
    auto& cache = *cache_;
    bool relayout = !cache.Matches(text_, st);
    if (relayout && cache.SameButScale(text_, st)) {
        // While the scale moves, keep the rasterised text and draw it scaled: shrinking is free,
        // growing re-rasterises only past 10 %, and a settled new scale gets crisp glyphs again.
        std::uint64_t frame = Time::frameCount();
        if (cache.differentSince == 0) cache.differentSince = frame;
        float ratio = ps / cache.pixelScale;
        bool settled = frame - cache.differentSince >= 10;
        if (ratio >= 0.5f && ratio <= 1.1f && !settled) relayout = false;
    }
    if (relayout) {
        cache.result = LayoutText(text_, st);
        cache.text = text_;
        cache.style = st;
        cache.valid = true;
        cache.pixelScale = ps;
        cache.differentSince = 0;
    } else if (cache.Matches(text_, st)) {
        cache.differentSince = 0;
    }
    auto& res = cache.result;
    if (!res.texture) return;
    float w = res.width / cache.pixelScale, h = res.height / cache.pixelScale;
    const Rect& r = ctx.rect;
    float x, y;
    switch (hAlign) {
        case 0: x = r.xMin(); break;
        case 2: x = r.xMax() - w; break;
        default: x = r.center().x - w * 0.5f; break;
    }
    switch (VAlign(alignment)) {
        case 0: y = r.yMax() - h; break;
        case 2: y = r.yMin(); break;
        default: y = r.center().y - h * 0.5f; break;
    }
    // Snap to whole pixels when unrotated so glyphs stay crisp.
    if (ctx.toPixels.IsAxisAligned()) {
        Vec2 p = ctx.toPixels.Apply({x, y + h});
        Vec2 snapped{std::round(p.x), std::round(p.y)};
        Vec2 back = ctx.toPixels.Inverse().Apply(snapped);
        x = back.x;
        y = back.y - h;
    }
    Rect dst{x, y, w, h};
    cache.drawn = dst;
    cache.flippedBack = ctx.flippedBack;
    cache.flipCentre = r.center().x;
    if (res.outlineTexture)
        Draw::TexturedQuad(ctx.r, *res.outlineTexture, ctx.toPixels, dst, {0, 0, 1, 1}, Draw::ToSDL(outlineColor, ctx.alpha * color.a));
    Color tint = res.baked ? Color(1, 1, 1, color.a) : color;
    Draw::TexturedQuad(ctx.r, *res.texture, ctx.toPixels, dst, {0, 0, 1, 1}, Draw::ToSDL(tint, ctx.alpha));
}

std::string Text::LinkAt(Vec2 screen) const {
    const auto& cache = *cache_;
    if (!cache.valid || cache.result.links.empty() || !node()) return {};
    // Overlay canvases keep world space in screen pixels.
    Vec2 local = node()->InverseTransformPoint(screen);
    if (cache.flippedBack) local.x = 2 * cache.flipCentre - local.x;
    const Rect& d = cache.drawn;
    if (d.width <= 0 || d.height <= 0) return {};
    float px = (local.x - d.x) / d.width * cache.result.width;
    float py = (d.yMax() - local.y) / d.height * cache.result.height;  // texture rows run down
    for (const auto& box : cache.result.links)
        if (px >= box.x && px < box.x + box.w && py >= box.y && py < box.y + box.h) return box.id;
    return {};
}

void Text::Fields(FieldMap& f) {
    Graphic::Fields(f);
    f.String("text", text_);
    f.Float("fontSize", fontSize);
    f.Bool("bold", bold);
    f.Enum("alignment", alignment);
    f.Bool("wrap", wrap);
    f.Float("lineSpacing", lineSpacing);
    f.Float("outlineWidth", outlineWidth);
    f.ColorField("outlineColor", outlineColor);
    f.Bool("richText", richText);
    f.ColorField("linkColor", linkColor);
    f.Bool("underlineLinks", underlineLinks);
    // Forces a new layout at the next Draw, without the wait allowed for scale changes; until then
    // LinkAt finds nothing.
    if (f.reading()) cache_->valid = false;
}

}  // namespace Quorvel::Engine

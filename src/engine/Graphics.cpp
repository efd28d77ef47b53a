/*
 * Sizes root canvases to the screen, maps camera views between world and screen, and draws
 * pictures and shapes. A canvas takes its scale from an enabled scaler and gets a size that undoes
 * that scale, so layout below it works in canvas units. The Draw methods receive a context with a
 * rectangle, an alpha and a matrix to pixels; they build geometry in the rectangle's own units and
 * pass it on with that matrix. Canvas layout and cameras both read the current renderer's output
 * size and cope with there being no renderer. The Fields methods bind members to string keys.
 */
#include "engine/Graphics.h"

#include <algorithm>
#include <cmath>

#include "engine/LayoutDirection.h"
#include "engine/Render.h"
#include "engine/ScreenShape.h"
#include "engine/Template.h"

namespace Quorvel::Engine {
namespace {
constexpr float kPi = 3.14159265358979f;
}

// ---------------------------------------------------------------- Canvas

void Canvas::Layout(Vec2 screen) {
    // Only a root canvas covers the screen; a nested one keeps the layout its parent gives it.
    if (renderMode != RenderMode::ScreenSpaceOverlay || node()->parent()) return;
    float s = 1;
    // A disabled scaler counts as none, which leaves the scale at 1.
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->enabled()) s = scaler->ScaleFor(screen);
    // The size below is divided by s, so a zero or negative scale is replaced first.
    if (s <= 0) s = 1;
    scaleFactor_ = s;
    Node* n = node();
    // Anchors and pivot at the centre make the mirroring scale below flip about the screen's
    // middle instead of one edge.
    n->anchorMin = n->anchorMax = n->pivot = {0.5f, 0.5f};
    // Size times scale gives back the screen: 1080 x 1920 at scale 0.5 makes a canvas of 2160 x
    // 3840 units.
    n->sizeDelta = screen / s;
    // A right-to-left language mirrors the whole canvas about its centre line.
    const bool mirror = LayoutDirection::RightToLeft() && !n->keepLeftToRight;
    n->localScale = {mirror ? -s : s, s, 1};
    n->localRotation = 0;
    n->anchoredPosition = screen * 0.5f;
}

void Canvas::OnEnable() { LayoutNow(); }

void Canvas::LayoutNow() {
    // Without a renderer there is no screen size, so the canvas keeps the layout it had.
    if (auto* r = Renderer::Current()) Layout(r->outputSize());
}

void Canvas::Fields(FieldMap& f) {
    f.Enum("renderMode", renderMode);
    f.Int("sortingOrder", sortingOrder);
    f.Bool("overrideSorting", overrideSorting);
}

// The checks run in order: constant pixel size wins, then the physical scale on a wide screen, and
// the reference resolution is consulted last.
float CanvasScaler::ScaleFor(Vec2 screen) const {
    if (scaleMode == ScaleMode::ConstantPixelSize) return 1;
    if (physicalWhenWide)
        if (ScreenShape shape = ScreenShape::Of(screen, ScreenShape::PixelsPerDp()); shape.Wide()) return shape.WideScale();
    // Sizes of zero or less would break the divisions and logarithms below, so they give a neutral
    // scale.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    float rw = screen.x / referenceResolution.x, rh = screen.y / referenceResolution.y;
    // The smaller ratio keeps the whole reference area on screen; the larger one, for Shrink, lets
    // one axis run past it.
    if (screenMatchMode == ScreenMatchMode::Expand) return std::min(rw, rh);
    if (screenMatchMode == ScreenMatchMode::Shrink) return std::max(rw, rh);
    // Blending logarithms treats doubling and halving as equal and opposite: ratios 2 and 0.5 with
    // a match of 0.5 average to 0 and give scale 1, where a plain average would give 1.25.
    return std::exp2(Lerp(std::log2(rw), std::log2(rh), Clamp01(matchWidthOrHeight)));
}

void CanvasScaler::OnEnable() {
    // Lays the canvas out again, since a layout made while this scaler was off used scale 1.
    if (auto* c = GetComponent<Canvas>(); c && Renderer::Current()) c->Layout(Renderer::Current()->outputSize());
}

void CanvasScaler::Fields(FieldMap& f) {
    f.Enum("scaleMode", scaleMode);
    f.Enum("screenMatchMode", screenMatchMode);
    f.Vec2Field("referenceResolution", referenceResolution);
    f.Float("matchWidthOrHeight", matchWidthOrHeight);
    f.Bool("physicalWhenWide", physicalWhenWide);
}

void CanvasGroup::Fields(FieldMap& f) {
    f.Float("alpha", alpha);
    f.Bool("interactable", interactable);
    f.Bool("blocksRaycasts", blocksRaycasts);
}

// ---------------------------------------------------------------- Camera

Camera* Camera::main() {
    // Fallback for when no eligible camera is flagged isMain: the first enabled one that draws to
    // the screen. Null if there is none.
    Camera* first = nullptr;
    for (Camera* c : Scene::FindObjectsOfType<Camera>()) {
        if (!c->enabled() || c->targetTexture) continue;
        if (c->isMain) return c;
        if (!first) first = c;
    }
    return first;
}

Vec2 Camera::pixelSize() const {
    // A camera with a target works in that texture's pixels, not the screen's, so the point
    // conversions below follow it too.
    if (targetTexture) return {float(targetTexture->width()), float(targetTexture->height())};
    if (auto* r = Renderer::Current()) return r->outputSize();
    return {1080, 1920};
}

Affine Camera::ViewMatrix(Vec2 out) const {
    // Pixels per world unit. orthographicSize is half the visible height: 960 on a 1920 pixel
    // output gives 1. The lower bound avoids dividing by zero.
    float k = out.y / std::max(1e-3f, 2.f * orthographicSize);
    Vec2 p = node()->position().xy();
    // Reads right to left: move the camera to the origin, scale, then shift to the middle of the
    // output. The camera's own position therefore lands at the centre.
    return Affine::Translate(out.x * 0.5f, out.y * 0.5f) * Affine::Scale(k, k) * Affine::Translate(-p.x, -p.y);
}

Vec2 Camera::WorldToScreenPoint(Vec2 world) const { return ViewMatrix(pixelSize()).Apply(world); }
Vec2 Camera::ScreenToWorldPoint(Vec2 screen) const { return ViewMatrix(pixelSize()).Inverse().Apply(screen); }

void Camera::Fields(FieldMap& f) {
    f.Float("orthographicSize", orthographicSize);
    f.ColorField("backgroundColor", backgroundColor);
    f.Bool("clearColor", clearColor);
    f.Int("depth", cameraDepth);
    f.Bool("isMain", isMain);
}

// ---------------------------------------------------------------- Graphic

void Graphic::Fields(FieldMap& f) {
    f.ColorField("color", color);
    f.Bool("raycastTarget", raycastTarget);
    f.Bool("mirrorWithLayout", mirrorWithLayout);
}

// ---------------------------------------------------------------- Image

namespace {
// Point on the rectangle's edge in direction angle (radians) from its centre.
Vec2 EdgePoint(const Rect& r, float a) {
    Vec2 c = r.center();
    float dx = std::cos(a), dy = std::sin(a);
    float hx = r.width * 0.5f, hy = r.height * 0.5f;
    // A ray almost parallel to a pair of sides never reaches them, so its distance becomes huge
    // and the other pair decides. In a 200 x 100 rectangle at 45 degrees, tx is about 141 and ty
    // about 71, so the point lies on the top edge, 50 right of the centre.
    float tx = std::fabs(dx) > 1e-6f ? hx / std::fabs(dx) : 1e30f;
    float ty = std::fabs(dy) > 1e-6f ? hy / std::fabs(dy) : 1e30f;
    float t = std::min(tx, ty);
    return {c.x + dx * t, c.y + dy * t};
}
// Maps a point by its fraction across r to the same fraction across uv.
Vec2 UVOf(const Rect& r, Vec2 p, const Rect& uv) {
    return {uv.x + (p.x - r.x) / r.width * uv.width, uv.y + (p.y - r.y) / r.height * uv.height};
}
}  // namespace

void ImageView::Draw(DrawContext& ctx) {
    Color tint = color;
    SDL_Color c = Draw::ToSDL(tint, ctx.alpha);
    if (c.a == 0) return;
    Rect r = ctx.rect;
    if (preserveAspect && texture && texture->height() > 0 && r.height > 0) {
        // Fits the picture inside the rectangle and centres it: a square texture in 200 x 100 has
        // ta 1 and ra 2, so it becomes 100 wide and moves in by 50.
        float ta = float(texture->width()) / texture->height(), ra = r.width / r.height;
        if (ra > ta) {
            float w = r.height * ta;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            float h = r.width / ta;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }
    Rect uv{0, 0, 1, 1};
    if (type == Type::Filled) {
        float amt = Clamp01(fillAmount);
        if (amt <= 0) return;
        if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
            bool h = fillMethod == FillMethod::Horizontal;
            float full = h ? r.width : r.height;
            float part = full * amt;
            if (h) {
                // Drawn the right way round in a mirrored layout, the fill keeps its mirrored side.
                if ((fillOrigin == 1) != ctx.flippedBack) {
                    // Position and texture window move together, so the fill uncovers the picture
                    // instead of squeezing it. At 0.25 of a 200 wide rectangle, the part is 50
                    // wide, starts 150 in, and shows u from 0.75 to 1.
                    r.x += full - part;
                    uv.x = 1 - amt;
                }
                r.width = part;
                uv.width = amt;
            } else {
                if (fillOrigin == 1) {
                    r.y += full - part;
                    uv.y = 1 - amt;
                }
                r.height = part;
                uv.height = amt;
            }
        } else if (amt < 0.9999f) {
            // Radial: a fan from the centre along the rectangle's edge.
            const float origins[4] = {-90, 0, 90, 180};
            // The clamp keeps the index inside the table. Angles grow counterclockwise with y up,
            // so origin 0 starts at the bottom and 2 at the top.
            float start = origins[std::clamp(fillOrigin, 0, 3)] * kPi / 180.f;
            float sweep = amt * 2 * kPi * (fillClockwise ? -1.f : 1.f);
            std::vector<Vec2> pts{r.center()};
            // Progress values (0..1 of the sweep) of the edge points: the ends, the corners passed.
            std::vector<float> ts{0.f, 1.f};
            Vec2 c0 = r.center();
            for (Vec2 corner : {r.min(), Vec2{r.xMax(), r.yMin()}, r.max(), Vec2{r.xMin(), r.yMax()}}) {
                float ca = std::atan2(corner.y - c0.y, corner.x - c0.x);
                // Progress at which the sweep passes this corner. For a clockwise quarter from the
                // top of a square, sweep is -90 degrees and a whole turn is 4: the corner at 45
                // degrees gives 0.5 and is kept, the one at 135 gives -0.5, becomes 3.5 and is
                // dropped.
                float rel = (ca - start) / sweep;  // may need whole turns added
                float turn = 2 * kPi / std::fabs(sweep);
                while (rel < 0) rel += turn;
                while (rel > turn) rel -= turn;
                // Strict bounds keep a corner that falls exactly on an end from being added twice.
                if (rel > 0 && rel < 1) ts.push_back(rel);
            }
            // Corners were visited in a fixed order, but the fan needs its edge points in sweep
            // order. Without the corners it would cut straight across them.
            std::sort(ts.begin(), ts.end());
            for (float t : ts) pts.push_back(EdgePoint(r, start + sweep * t));
            std::vector<Vec2> uvs;
            for (auto& p : pts) uvs.push_back(UVOf(r, p, uv));
            if (texture) {
                Draw::TexturedFan(ctx.r, *texture, ctx.toPixels, pts.data(), uvs.data(), int(pts.size()), c);
            } else if (pts.size() >= 3) {
                // A flat fan: split into triangles (the fan is not convex past half a turn).
                for (std::size_t k = 1; k + 1 < pts.size(); ++k) {
                    Vec2 tri[3] = {pts[0], pts[k], pts[k + 1]};
                    Draw::ConvexPolygon(ctx.r, ctx.toPixels, tri, 3, c, 0.f);
                }
            }
            return;
        }
    }
    if (!texture) {
        // Horizontal and vertical fills arrive here with r already cut down; a radial fill that is
        // practically full arrives with it whole.
        Draw::RoundedRect(ctx.r, ctx.toPixels, r, 0, c, 0.f);
        return;
    }
    if (type == Type::Sliced && (border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0)) {
        float W = float(texture->width()), H = float(texture->height());
        // borderScale changes the size on the rectangle only; the texture cuts below use the
        // unscaled border. A border of 16 on a 64 pixel wide texture cuts at u 0.25, and with a
        // scale of 2 is drawn 32 units wide.
        float bl = border[0] * borderScale, bb = border[1] * borderScale, br = border[2] * borderScale, bt = border[3] * borderScale;
        float xs[4] = {r.xMin(), r.xMin() + bl, r.xMax() - br, r.xMax()};
        float ys[4] = {r.yMin(), r.yMin() + bb, r.yMax() - bt, r.yMax()};
        float us[4] = {0, border[0] / W, 1 - border[2] / W, 1};
        float vs[4] = {0, border[1] / H, 1 - border[3] / H, 1};
        for (int iy = 0; iy < 3; ++iy)
            for (int ix = 0; ix < 3; ++ix) {
                Rect q = Rect::MinMax(xs[ix], ys[iy], xs[ix + 1], ys[iy + 1]);
                // A border of zero leaves an empty strip, which is skipped.
                if (q.width <= 0 || q.height <= 0) continue;
                Draw::TexturedQuad(ctx.r, *texture, ctx.toPixels, q, Rect::MinMax(us[ix], vs[iy], us[ix + 1], vs[iy + 1]), c);
            }
        return;
    }
    Draw::TexturedQuad(ctx.r, *texture, ctx.toPixels, r, uv, c);
}

void ImageView::Fields(FieldMap& f) {
    Graphic::Fields(f);
    f.TextureField("texture", texture, textureName);
    f.Enum("imageType", type);
    f.Enum("fillMethod", fillMethod);
    f.Float("fillAmount", fillAmount);
    f.Int("fillOrigin", fillOrigin);
    f.Bool("fillClockwise", fillClockwise);
    f.Bool("preserveAspect", preserveAspect);
    // The array order is left, bottom, right, top, and the slicing in Draw relies on it.
    f.Float("borderLeft", border[0]);
    f.Float("borderBottom", border[1]);
    f.Float("borderRight", border[2]);
    f.Float("borderTop", border[3]);
    f.Float("borderScale", borderScale);
}

void RawImage::Draw(DrawContext& ctx) {
    SDL_Color c = Draw::ToSDL(color, ctx.alpha);
    if (!texture) {
        Draw::RoundedRect(ctx.r, ctx.toPixels, ctx.rect, 0, c, 0.f);
        return;
    }
    if (cornerRadius <= 0) {
        Draw::TexturedQuad(ctx.r, *texture, ctx.toPixels, ctx.rect, uvRect, c);
        return;
    }
    // A fan over the rounded outline, each point mapped to its place in the picture.
    const Rect& r = ctx.rect;
    // Capped at half the shorter side so that opposite corners cannot overlap: a radius of 50 on
    // 100 x 60 becomes 30.
    const float rad = std::min(cornerRadius, std::min(r.width, r.height) * 0.5f);
    // The radius is passed in pixels, so the segment count follows the size on screen, with at
    // least 3 per corner.
    const int seg = std::max(3, Draw::Segments(rad * ctx.pixelScale, 90));
    std::vector<Vec2> pts, uvs;
    pts.reserve(std::size_t(seg + 1) * 4 + 1);
    pts.push_back({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    // Counterclockwise from the top right, so that corner q covers the angles from 90q to 90q +
    // 90. Changing this order would cross the outline.
    const Vec2 centres[4] = {{r.x + r.width - rad, r.y + r.height - rad}, {r.x + rad, r.y + r.height - rad},
                             {r.x + rad, r.y + rad}, {r.x + r.width - rad, r.y + rad}};
    for (int q = 0; q < 4; ++q)
        for (int i = 0; i <= seg; ++i) {
            // Both ends of each quarter are included; the straight sides come from joining the
            // last point of one corner to the first of the next.
            const float a = (90.f * q + 90.f * i / seg) * 3.14159265f / 180.f;
            pts.push_back({centres[q].x + std::cos(a) * rad, centres[q].y + std::sin(a) * rad});
        }
    // Index 0 is the centre, so the first outline point is 1; repeating it closes the fan.
    pts.push_back(pts[1]);
    uvs.reserve(pts.size());
    for (const Vec2& p : pts)
        uvs.push_back({uvRect.x + (p.x - r.x) / r.width * uvRect.width, uvRect.y + (p.y - r.y) / r.height * uvRect.height});
    Draw::TexturedFan(ctx.r, *texture, ctx.toPixels, pts.data(), uvs.data(), static_cast<int>(pts.size()), c);
}

void RawImage::Fields(FieldMap& f) {
    Graphic::Fields(f);
    f.Float("cornerRadius", cornerRadius);
    f.TextureField("texture", texture, textureName);
    f.Float("uvX", uvRect.x);
    f.Float("uvY", uvRect.y);
    f.Float("uvW", uvRect.width);
    f.Float("uvH", uvRect.height);
}

// ---------------------------------------------------------------- Shape

void Shape::Draw(DrawContext& ctx) {
    Rect r = ctx.rect;
    if (r.width <= 0 || r.height <= 0) return;
    float ps = ctx.pixelScale;
    if (kind == Kind::Ring) {
        float rad = std::min(r.width, r.height) * 0.5f;
        SDL_Color c = Draw::ToSDL(color, ctx.alpha);
        // The fill shortens the arc from its start angle: a sweep of 360 filled to 0.25 draws 90.
        // The ring returns here, so shadow and outline settings have no effect on it.
        Draw::RingArc(ctx.r, ctx.toPixels, r.center(), rad, rad - thickness, startAngle, sweep * Clamp01(fillAmount), c,
                      roundCaps);
        return;
    }
    // A negative radius stands for the circle and is passed on unchanged; the shadow and outline
    // adjustments below apply to real radii alone.
    float radius = kind == Kind::Circle ? -1.f : cornerRadius;
    if (shadow && shadowColor.a > 0) {
        Rect sr{r.x + shadowOffset.x, r.y + shadowOffset.y, r.width, r.height};
        // The blur is converted to pixels and held to at least 1, so a small shape keeps a soft
        // edge.
        float blur = std::max(1.f, shadowBlur * ps);
        float rr = radius < 0 ? -1.f : radius + shadowBlur * 0.25f;
        // Under an opaque surface only the soft band around it can be seen.
        bool hollow = color.a * ctx.alpha >= 0.999f && std::fabs(shadowOffset.x) < shadowBlur * 0.5f &&
                      std::fabs(shadowOffset.y) < shadowBlur * 0.5f;
        // With a blur of 20, the middle is left out while both offsets stay under 10. A
        // translucent surface gets the full shadow, as it would show through.
        Draw::RoundedRect(ctx.r, ctx.toPixels, sr, rr, Draw::ToSDL(shadowColor, ctx.alpha), blur, hollow);
    }
    if (outlineWidth > 0 && outlineColor.a > 0) {
        Draw::RoundedRect(ctx.r, ctx.toPixels, r, radius, Draw::ToSDL(outlineColor, ctx.alpha));
        // The outline is the full shape with the fill drawn over it, inset on each side. Taking
        // the width off the radius keeps the corners concentric: radius 20 and width 4 give 16.
        Rect in{r.x + outlineWidth, r.y + outlineWidth, r.width - 2 * outlineWidth, r.height - 2 * outlineWidth};
        float ir = radius < 0 ? -1.f : std::max(0.f, radius - outlineWidth);
        Draw::RoundedRect(ctx.r, ctx.toPixels, in, ir, Draw::ToSDL(color, ctx.alpha));
        return;
    }
    Draw::RoundedRect(ctx.r, ctx.toPixels, r, radius, Draw::ToSDL(color, ctx.alpha));
}

bool Shape::HitTest(Vec2 p, const Rect& r) const {
    if (!r.Contains(p)) return false;
    if (kind == Kind::RoundedRect && cornerRadius >= 0) {
        // The same cap on the radius as half the shorter side also keeps the lower bound of each
        // clamp from passing the upper one.
        float rad = std::min(cornerRadius, std::min(r.width, r.height) * 0.5f);
        // Nearest point of the rectangle shrunk by the radius; the hit is a distance test from
        // there. With radius 20 in a 100 x 100 rectangle at the origin, (5, 5) clamps to (20, 20),
        // and 450 exceeds 400, so it misses.
        float cx = std::clamp(p.x, r.xMin() + rad, r.xMax() - rad);
        float cy = std::clamp(p.y, r.yMin() + rad, r.yMax() - rad);
        float dx = p.x - cx, dy = p.y - cy;
        // The small allowance keeps points exactly on a straight edge from being lost to rounding.
        return dx * dx + dy * dy <= rad * rad + 1e-3f;
    }
    // Circles and rings test the whole disc, so a press in a ring's hole counts as a hit.
    Vec2 c = r.center();
    float rad = std::min(r.width, r.height) * 0.5f;
    float dx = p.x - c.x, dy = p.y - c.y;
    return dx * dx + dy * dy <= rad * rad;
}

void Shape::Fields(FieldMap& f) {
    // The base call adds the colour and raycast keys that graphics share; leaving it out would
    // drop them for shapes.
    Graphic::Fields(f);
    f.Enum("kind", kind);
    f.Float("cornerRadius", cornerRadius);
    f.Float("thickness", thickness);
    f.Float("startAngle", startAngle);
    f.Float("sweep", sweep);
    f.Float("fillAmount", fillAmount);
    f.Bool("roundCaps", roundCaps);
    f.Float("outlineWidth", outlineWidth);
    f.ColorField("outlineColor", outlineColor);
    f.Bool("shadow", shadow);
    f.Float("shadowBlur", shadowBlur);
    f.Vec2Field("shadowOffset", shadowOffset);
    f.ColorField("shadowColor", shadowColor);
}

}  // namespace Quorvel::Engine

/*
 * Draws named icons as vector shapes, and rounded outlines. BuildIcons describes the icons as
 * lists of strokes, arcs, circles and fills on a 24 by 24 grid with y down; the table is built on
 * first use and kept. VectorIcon::Draw looks its name up through Shapes, fits the grid into the
 * component's rectangle and paints the primitives in list order, so later ones cover earlier ones.
 * Arc angles do not follow the grid: they are degrees with y up, and a positive sweep runs
 * clockwise. UIOutline uses the same kind of arc for its corners.
 */
#include "ui/widgets/VectorIcon.h"

#include <cmath>
#include <map>

#include "engine/Render.h"
#include "engine/Template.h"

namespace Quorvel::UI {

using Engine::Vec2;

namespace {
constexpr float kPi = 3.14159265358979f;

IconPrim Stroke(std::vector<Vec2> pts, float w, bool closed = false) {
    IconPrim p;
    p.kind = IconPrim::Kind::Stroke;
    p.pts = std::move(pts);
    p.width = w;
    p.closed = closed;
    return p;
}
// The radius runs to the middle of the line, so the ring reaches w / 2 to either side. Start 45
// with sweep 90 goes clockwise from 45 to -45 degrees, the right-hand quarter.
IconPrim Arc(Vec2 c, float r, float w, float start, float sweep) {
    IconPrim p;
    p.kind = IconPrim::Kind::Arc;
    p.centre = c;
    p.radius = r;
    p.width = w;
    p.startDeg = start;
    p.sweepDeg = sweep;
    return p;
}
IconPrim Circle(Vec2 c, float r) {
    IconPrim p;
    p.kind = IconPrim::Kind::Circle;
    p.centre = c;
    p.radius = r;
    return p;
}
// These points go to ConvexPolygon, so a new outline should be convex or, like the star, fully
// visible from its centre.
IconPrim Fill(std::vector<Vec2> pts) {
    IconPrim p;
    p.kind = IconPrim::Kind::Fill;
    p.pts = std::move(pts);
    return p;
}
IconPrim Secondary(IconPrim p) {
    p.secondary = true;
    return p;
}

// Point of a circle (y down grid) at an angle given with y up.
Vec2 OnCircle(Vec2 c, float r, float deg) {
    float a = deg * kPi / 180.f;
    // The minus turns y up into the grid's y down: 90 degrees gives c.y - r, the top of the
    // circle.
    return {c.x + r * std::cos(a), c.y - r * std::sin(a)};
}

// Where the line from `apex` touches the circle, on the left (side -1) or right (+1) (y down).
Vec2 Tangent(Vec2 apex, Vec2 c, float r, float side) {
    Vec2 d = c - apex;
    float len = d.Length();
    // The line to the centre, the tangent and the radius form a right triangle, so sin(alpha) is r
    // / len. The clamps here and below keep asin and sqrt in range when the apex lies inside the
    // circle.
    float alpha = std::asin(std::min(1.f, r / len));
    float base = std::atan2(d.y, d.x);
    float a = base + side * alpha;
    // For the heart's left lobe len * len is 135.44 and r * r is 19.36, so t is about 10.77 and
    // the touching point about (4.9, 12.1).
    float t = std::sqrt(std::max(0.f, len * len - r * r));
    return {apex.x + t * std::cos(a), apex.y + t * std::sin(a)};
}

// Angle (y up, degrees) of a point on a circle (y down grid).
float AngleOf(Vec2 c, Vec2 p) { return std::atan2(-(p.y - c.y), p.x - c.x) * 180.f / kPi; }

// Two lobes of radius 4.4 whose centres are 7.6 apart, so they overlap and meet in a notch at x =
// 12. Both sides are tangents from the apex, which lets the straight edges run into the curves
// without a corner.
struct HeartGeom {
    Vec2 l{8.2f, 9.2f}, r{15.8f, 9.2f};
    float rad = 4.4f;
    Vec2 apex{12, 20.2f};
    Vec2 tl, tr;
    HeartGeom() {
        tl = Tangent(apex, l, rad, -1);  // left circle, outer side
        tr = Tangent(apex, r, rad, 1);   // right circle, outer side
    }
};

std::vector<IconPrim> Heart(bool filled, bool broken) {
    HeartGeom h;
    std::vector<IconPrim> out;
    if (filled) {
        out.push_back(Circle(h.l, h.rad));
        out.push_back(Circle(h.r, h.rad));
        out.push_back(Fill({h.tl, h.apex, h.tr, {h.r.x, h.r.y}, {12, 8.4f}, {h.l.x, h.l.y}}));
        if (broken) out.push_back(Secondary(Stroke({{12.2f, 7.6f}, {10.4f, 11.4f}, {13.4f, 13.6f}, {11.6f, 18.2f}}, 1.5f)));
        return out;
    }
    // Outline: the two upper arcs from the notch over the top to the tangent points, and the
    // two straight sides down to the point.
    float w = 2.1f;
    // The circles cross where x is 12: half the distance is 3.8, the root of 19.36 - 14.44 is
    // about 2.22, and 9.2 - 2.22 puts the notch at y 6.98.
    float notchHalf = 12 - h.l.x;
    float notchY = h.l.y - std::sqrt(std::max(0.f, h.rad * h.rad - notchHalf * notchHalf));
    Vec2 notch{12, notchY};
    float la0 = AngleOf(h.l, notch), la1 = AngleOf(h.l, h.tl);
    if (la1 > la0) la1 -= 360;
    // Arc drawn clockwise from the outer tangent over the top to the notch: start at tl, sweep back.
    float leftStart = AngleOf(h.l, h.tl);
    // AngleOf gives -180 to 180, so the difference can be negative: -138.7 - 30.3 is -169, and one
    // full turn added makes the clockwise sweep 191 degrees.
    float leftSweep = leftStart - la0;
    while (leftSweep < 0) leftSweep += 360;
    out.push_back(Arc(h.l, h.rad, w, leftStart, leftSweep));
    float rightStart = AngleOf(h.r, notch);
    float rightEnd = AngleOf(h.r, h.tr);
    float rightSweep = rightStart - rightEnd;
    while (rightSweep < 0) rightSweep += 360;
    out.push_back(Arc(h.r, h.rad, w, rightStart, rightSweep));
    out.push_back(Stroke({h.tl, h.apex, h.tr}, w));
    return out;
}

// Samples a figure eight that reaches a to each side of c. The start is not repeated at the end,
// so the stroke has to be closed; the infinity icon's 72 points also exceed the 24 above which
// StrokePolyline draws no joins on closed curves.
std::vector<Vec2> Lemniscate(Vec2 c, float a, int n) {
    std::vector<Vec2> pts;
    for (int i = 0; i < n; ++i) {
        float t = 2 * kPi * i / n;
        float s = std::sin(t), co = std::cos(t);
        float den = 1 + s * s;
        pts.push_back({c.x + a * co / den, c.y + a * s * co / den});
    }
    return pts;
}

std::vector<IconPrim> Gear() {
    std::vector<IconPrim> out;
    out.push_back(Arc({12, 12}, 5.3f, 3.6f, 90, 360));
    for (int k = 0; k < 8; ++k) {
        float a = k * 45.f * kPi / 180.f;
        Vec2 d{std::cos(a), std::sin(a)}, n{-d.y, d.x};
        // The ring spans 5.3 - 1.8 to 5.3 + 1.8, that is 3.5 to 7.1; teeth starting at 6.2 overlap
        // it and leave no gap. Each narrows from half-width 1.55 to 1.24 at the tip.
        float r0 = 6.2f, r1 = 9.6f, hw = 1.55f;
        Vec2 c{12, 12};
        out.push_back(Fill({c + d * r0 - n * hw, c + d * r1 - n * (hw * 0.8f), c + d * r1 + n * (hw * 0.8f),
                            c + d * r0 + n * hw}));
    }
    return out;
}

std::vector<Vec2> Star(Vec2 c, float outer, float inner) {
    std::vector<Vec2> pts;
    for (int i = 0; i < 10; ++i) {
        float a = (-90.f + 36.f * i) * kPi / 180.f;
        float r = i % 2 ? inner : outer;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

std::map<std::string, std::vector<IconPrim>> BuildIcons() {
    std::map<std::string, std::vector<IconPrim>> m;
    m["back"] = {Stroke({{15, 5}, {8, 12}, {15, 19}}, 2.6f)};
    m["plus"] = {Stroke({{12.f, 5.f}, {12.f, 19.f}}, 2.6f), Stroke({{5.f, 12.f}, {19.f, 12.f}}, 2.6f)};
    m["close"] = {Stroke({{6.5f, 6.5f}, {17.5f, 17.5f}}, 2.4f), Stroke({{17.5f, 6.5f}, {6.5f, 17.5f}}, 2.4f)};
    m["check"] = {Stroke({{5, 12.5f}, {10, 17.5f}, {19, 7.5f}}, 2.8f)};
    m["play"] = {Fill({{8.5f, 5.5f}, {18.5f, 12}, {8.5f, 18.5f}})};
    // A light bulb: the glass open at its neck, the neck and the base.
    {
        Vec2 c{12, 9.6f};
        float r = 6.1f;
        // The neck opening lies between 232 and 308 degrees, symmetrical about the bottom at 270.
        // The arc goes clockwise by 284, and 232 - 284 is -52, the same as 308, so its ends meet
        // the neck stroke at a and b.
        Vec2 a = OnCircle(c, r, 232), b = OnCircle(c, r, 308);
        m["hint"] = {Arc(c, r, 2.2f, 232, 284), Stroke({a, {a.x + 0.7f, 16.6f}, {b.x - 0.7f, 16.6f}, b}, 2.2f),
                     Stroke({{10.1f, 20.1f}, {13.9f, 20.1f}}, 2.2f), Arc({12, 9.6f}, 3.2f, 1.6f, 160, 60)};
    }
    // A paint bucket tipped to pour, with a drop.
    {
        std::vector<Vec2> body{{10.5f, 3.6f}, {18.6f, 11.7f}, {12.2f, 18.1f}, {4.1f, 10}};
        m["fill"] = {Stroke(body, 2.1f, true), Fill({{4.1f, 10}, {18.6f, 11.7f}, {12.2f, 18.1f}}),
                     Stroke({{10.5f, 3.6f}, {8.2f, 1.5f}}, 2.1f), Circle({20.2f, 17.6f}, 1.9f),
                     Fill({{20.2f, 13.2f}, {18.5f, 16.8f}, {21.9f, 16.8f}})};
    }
    // A magic wand with sparkles.
    m["autofill"] = {Stroke({{4.2f, 19.8f}, {14.2f, 9.8f}}, 2.6f),
                     Fill({{17.6f, 2.2f}, {18.7f, 6.5f}, {17.6f, 10.8f}, {16.5f, 6.5f}}),
                     Fill({{13.3f, 6.5f}, {17.6f, 5.4f}, {21.9f, 6.5f}, {17.6f, 7.6f}}),
                     Circle({20.6f, 12.8f}, 1.1f), Circle({10.6f, 3.6f}, 0.95f)};
    // A circular arrow around a play mark.
    m["replay"] = {Arc({12, 12.5f}, 7.2f, 2.3f, 105, 285), Fill({{4.8f, 7.6f}, {1.9f, 12.9f}, {7.7f, 12.9f}}),
                   Fill({{10.3f, 9.3f}, {15.2f, 12.5f}, {10.3f, 15.7f}})};
    m["share"] = {Stroke({{17.5f, 5.5f}, {6.5f, 12}, {17.5f, 18.5f}}, 2), Circle({17.5f, 5.5f}, 2.8f),
                  Circle({6.5f, 12}, 2.8f), Circle({17.5f, 18.5f}, 2.8f)};
    m["save"] = {Stroke({{12, 3.8f}, {12, 14.6f}}, 2.4f), Stroke({{7.4f, 10.2f}, {12, 14.8f}, {16.6f, 10.2f}}, 2.4f),
                 Stroke({{4.4f, 15.2f}, {4.4f, 19.6f}, {19.6f, 19.6f}, {19.6f, 15.2f}}, 2.4f)};
    // A film camera: the body with a play mark, the lens opening to the right.
    m["video"] = {Stroke({{2.8f, 6.8f}, {15.2f, 6.8f}, {15.2f, 17.2f}, {2.8f, 17.2f}}, 2.2f, true),
                  Fill({{7.3f, 9.4f}, {11.6f, 12}, {7.3f, 14.6f}}),
                  Fill({{16.4f, 10.6f}, {21.6f, 7.4f}, {21.6f, 16.6f}, {16.4f, 13.4f}})};
    // A printer: the paper going in above, the body, the sheet coming out below.
    m["print"] = {Stroke({{7, 8.5f}, {7, 3.5f}, {17, 3.5f}, {17, 8.5f}}, 2),
                  Stroke({{7, 16.5f}, {3.5f, 16.5f}, {3.5f, 8.5f}, {20.5f, 8.5f}, {20.5f, 16.5f}, {17, 16.5f}}, 2),
                  Stroke({{7, 13.5f}, {17, 13.5f}, {17, 20.5f}, {7, 20.5f}}, 2, true), Circle({17.2f, 11.4f}, 1.1f)};
    m["options"] = Gear();
    m["heart"] = Heart(true, false);
    m["heart_outline"] = Heart(false, false);
    m["heartbreak"] = Heart(true, true);
    m["infinity"] = {Stroke(Lemniscate({12, 12}, 9.2f, 72), 2.5f, true)};
    m["alert"] = {Stroke({{12, 6.5f}, {12, 13.2f}}, 2.8f), Circle({12, 17.6f}, 1.7f)};
    m["sparkle"] = {Fill({{12, 2.5f}, {13.7f, 10.3f}, {21.5f, 12}, {13.7f, 13.7f}, {12, 21.5f}, {10.3f, 13.7f},
                          {2.5f, 12}, {10.3f, 10.3f}})};
    // Drawn as a fan from its centre, which covers a star exactly.
    m["star"] = {Fill(Star({12, 12.6f}, 10.2f, 4.4f))};
    // Smaller than the filled star because the stroke adds half its width: 9.2 + 0.95 is 10.15,
    // close to the filled 10.2.
    m["star_outline"] = {Stroke(Star({12, 12.6f}, 9.2f, 4.2f), 1.9f, true)};
    m["chevron"] = {Stroke({{9, 5}, {16, 12}, {9, 19}}, 2.4f)};
    m["sound"] = {Fill({{4, 9}, {8, 9}, {13, 4.5f}, {13, 19.5f}, {8, 15}, {4, 15}}), Arc({13, 12}, 4.6f, 2, 45, 90),
                  Arc({13, 12}, 8.2f, 2, 45, 90)};
    m["vibration"] = {Stroke({{8.5f, 3.5f}, {15.5f, 3.5f}, {15.5f, 20.5f}, {8.5f, 20.5f}}, 2.2f, true),
                      Stroke({{4, 8}, {4, 16}}, 2), Stroke({{20, 8}, {20, 16}}, 2)};
    m["palette"] = {Arc({12, 12}, 8, 2.2f, 90, 360), Circle({8.5f, 9.5f}, 1.5f), Circle({12, 7.5f}, 1.5f),
                    Circle({15.5f, 9.5f}, 1.5f), Circle({15.5f, 14.5f}, 1.6f)};
    m["mail"] = {Stroke({{4, 6.5f}, {20, 6.5f}, {20, 17.5f}, {4, 17.5f}}, 2, true),
                 Stroke({{4.5f, 7}, {12, 13}, {19.5f, 7}}, 2)};
    m["trash"] = {Stroke({{6.5f, 7.5f}, {7.7f, 20}, {16.3f, 20}, {17.5f, 7.5f}}, 2.1f),
                  Stroke({{4.5f, 6.5f}, {19.5f, 6.5f}}, 2.1f), Stroke({{9.5f, 6}, {10, 3.8f}, {14, 3.8f}, {14.5f, 6}}, 2)};
    m["document"] = {Stroke({{6, 3.5f}, {14, 3.5f}, {18, 7.5f}, {18, 20.5f}, {6, 20.5f}}, 2, true),
                     Stroke({{9, 11}, {15, 11}}, 1.8f), Stroke({{9, 15}, {15, 15}}, 1.8f)};
    m["shield"] = {Stroke({{12, 3.2f}, {19, 6}, {18.2f, 13}, {12, 20.6f}, {5.8f, 13}, {5, 6}}, 2.1f, true),
                   Stroke({{8.8f, 12}, {11.2f, 14.4f}, {15.4f, 9.6f}}, 2)};
    {
        auto box = [](float x, float y) {
            return Stroke({{x, y}, {x + 6.5f, y}, {x + 6.5f, y + 6.5f}, {x, y + 6.5f}}, 2.1f, true);
        };
        m["grid"] = {box(4, 4), box(13.5f, 4), box(4, 13.5f), box(13.5f, 13.5f)};
    }
    m["home"] = {Stroke({{4, 11}, {12, 4}, {20, 11}}, 2.2f), Stroke({{6.5f, 9.5f}, {6.5f, 19.5f}, {17.5f, 19.5f}, {17.5f, 9.5f}}, 2.2f)};
    return m;
}

const std::map<std::string, std::vector<IconPrim>>& Icons() {
    static const auto icons = BuildIcons();
    return icons;
}

void StrokePolyline(Engine::DrawContext& ctx, const Engine::Affine& m, const std::vector<Vec2>& pts, float w,
                    bool closed, SDL_Color c) {
    std::size_t n = pts.size();
    // With no points n - 1 would wrap round to a huge unsigned count. A single point has no
    // segment and ends up as a dot.
    if (n == 0) return;
    float hw = w * 0.5f;
    std::size_t segs = closed ? n : n - 1;
    for (std::size_t i = 0; i < segs; ++i) {
        Vec2 a = pts[i], b = pts[(i + 1) % n];
        Vec2 d = b - a;
        float len = d.Length();
        if (len < 1e-5f) continue;
        // The normal scaled to half the width: from (5, 12) to (19, 12) at width 2.6 it is (0,
        // 1.3), and the quad covers y 10.7 to 13.3.
        Vec2 nrm{-d.y / len * hw, d.x / len * hw};
        Vec2 quad[4] = {a + nrm, b + nrm, b - nrm, a - nrm};
        Engine::Draw::ConvexPolygon(ctx.r, m, quad, 4, c);
    }
    // Round joins and ends.
    for (std::size_t i = 0; i < n; ++i) {
        if (closed && n > 24) break;  // dense closed curves need no joins
        Engine::Draw::RoundedRect(ctx.r, m, {pts[i].x - hw, pts[i].y - hw, w, w}, -1, c);
    }
}
}  // namespace

// An unknown name gives a shared empty list, for which Draw paints nothing.
const std::vector<IconPrim>& VectorIcon::Shapes(const std::string& name) {
    static const std::vector<IconPrim> none;
    auto it = Icons().find(name);
    return it == Icons().end() ? none : it->second;
}

std::vector<std::string> VectorIcon::Names() {
    std::vector<std::string> out;
    for (auto& [k, v] : Icons()) out.push_back(k);
    return out;
}

bool VectorIcon::IsDirectional(const std::string& name) { return name == "back" || name == "chevron"; }

void VectorIcon::Draw(Engine::DrawContext& ctx) {
    const auto& shapes = Shapes(icon);
    if (shapes.empty()) return;
    Engine::Rect r = ctx.rect;
    // The shorter side decides, so the icon keeps its shape: a 48 by 96 rectangle gives s = 2 and
    // an icon of 48 by 48 in the middle.
    float s = std::min(r.width, r.height) / 24.f;
    if (s <= 0) return;
    Vec2 centre = r.center();
    // Icon grid (y down, 0..24) to local space (y up).
    Engine::Affine grid{s, 0, 0, -s, centre.x - 12 * s, centre.y + 12 * s};
    // The grid applies first, then the component's own transform; grid point (12, 12) lands on the
    // rectangle's centre.
    Engine::Affine m = ctx.toPixels * grid;
    SDL_Color primary = Engine::Draw::ToSDL(color, ctx.alpha);
    SDL_Color second = Engine::Draw::ToSDL(secondaryColor, ctx.alpha);
    for (const IconPrim& p : shapes) {
        SDL_Color c = p.secondary ? second : primary;
        // Only strokes and arcs use w; circles and fills keep their size at any strokeScale.
        float w = p.width * strokeScale;
        switch (p.kind) {
            case IconPrim::Kind::Stroke:
                StrokePolyline(ctx, m, p.pts, w, p.closed, c);
                break;
            case IconPrim::Kind::Arc: {
                // The grid flips y, so angles given with y up stay as they are in local space
                // only after mirroring: draw in local space directly.
                Vec2 lc = grid.Apply(p.centre);
                // Drawn without the grid transform, so the radii are scaled here: radius 7.2 and
                // width 2.3 at s = 2 give 16.7 and 12.1.
                float ro = (p.radius + w * 0.5f) * s, ri = (p.radius - w * 0.5f) * s;
                Engine::Draw::RingArc(ctx.r, ctx.toPixels, lc, ro, ri, p.startDeg, p.sweepDeg, c, true);
                break;
            }
            case IconPrim::Kind::Circle:
                Engine::Draw::RoundedRect(ctx.r, m, {p.centre.x - p.radius, p.centre.y - p.radius, 2 * p.radius,
                                                     2 * p.radius},
                                          -1, c);
                break;
            case IconPrim::Kind::Fill:
                Engine::Draw::ConvexPolygon(ctx.r, m, p.pts.data(), static_cast<int>(p.pts.size()), c);
                break;
        }
    }
}

void UIOutline::Draw(Engine::DrawContext& ctx) {
    Engine::Rect r = ctx.rect;
    if (r.width <= 0 || r.height <= 0 || width <= 0) return;
    SDL_Color c = Engine::Draw::ToSDL(color, ctx.alpha);
    // A negative radius asks for full rounding and larger ones are capped there: 100 by 40 with -1
    // gives 20.
    float rad = cornerRadius < 0 ? std::min(r.width, r.height) * 0.5f : std::min(cornerRadius, std::min(r.width, r.height) * 0.5f);
    // The line may not be thicker than the corner radius, or the inner radius rad - w would turn
    // negative. Square corners have no such limit.
    float w = std::min(width, rad > 0 ? rad : width);
    // Straight edges between the corners.
    auto quad = [&](float x0, float y0, float x1, float y1) {
        // Fully rounded shapes have edges of no length: at 100 by 40 with radius 20 both upright
        // edges come out empty.
        if (x1 - x0 <= 0.01f || y1 - y0 <= 0.01f) return;
        Vec2 q[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        Engine::Draw::ConvexPolygon(ctx.r, ctx.toPixels, q, 4, c);
    };
    quad(r.xMin() + rad, r.yMin(), r.xMax() - rad, r.yMin() + w);
    quad(r.xMin() + rad, r.yMax() - w, r.xMax() - rad, r.yMax());
    quad(r.xMin(), r.yMin() + rad, r.xMin() + w, r.yMax() - rad);
    quad(r.xMax() - w, r.yMin() + rad, r.xMax(), r.yMax() - rad);
    if (rad <= 0) return;
    const Vec2 centres[4] = {{r.xMax() - rad, r.yMax() - rad}, {r.xMin() + rad, r.yMax() - rad},
                             {r.xMin() + rad, r.yMin() + rad}, {r.xMax() - rad, r.yMin() + rad}};
    // Each corner starts at its own angle and turns 90 degrees clockwise, in the order of centres:
    // top right runs from 90 to 0, bottom right from 360 to 270.
    const float starts[4] = {90, 180, 270, 360};
    for (int k = 0; k < 4; ++k)
        Engine::Draw::RingArc(ctx.r, ctx.toPixels, centres[k], rad, rad - w, starts[k], 90, c, false);
}

void UIOutline::Fields(Engine::FieldMap& f) {
    Graphic::Fields(f);
    f.Float("cornerRadius", cornerRadius);
    f.Float("width", width);
}

void VectorIcon::Fields(Engine::FieldMap& f) {
    Graphic::Fields(f);
    f.String("icon", icon);
    f.ColorField("secondaryColor", secondaryColor);
    f.Float("strokeScale", strokeScale);
}


}  // namespace Quorvel::UI

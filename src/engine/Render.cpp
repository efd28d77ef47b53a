/*
 * Turns the scene's node tree into SDL draw calls. RenderFrame sorts roots, canvases and cameras,
 * then DrawNode walks each tree depth first, carrying matrix, alpha, clip and hit-test state down
 * to the Draw functions. Those functions build triangles in pixel space in one shared pair of
 * vertex and index buffers and hand them to Submit, or use plain SDL fills and copies where the
 * transform allows it. Because the buffers are shared, a shape must be submitted before the next
 * one is started. Draw blend mode, clip rectangle and render target are SDL state that outlives a
 * call, so code that changes them puts them back.
 */
#include "engine/Render.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/Log.h"

namespace Quorvel::Engine {
namespace {
// Set by the Renderer constructor, so it names the one built last; null before the first.
Renderer* g_current = nullptr;
constexpr float kPi = 3.14159265358979f;

// Rounds outwards so a partly covered pixel still counts: x from 10.2 to 20.1 becomes x = 10, w =
// 11. Used for culling and clipping, where rounding inwards would cut off edge pixels.
SDL_Rect ToSDLRect(const Rect& r) {
    int x0 = static_cast<int>(std::floor(r.xMin())), y0 = static_cast<int>(std::floor(r.yMin()));
    int x1 = static_cast<int>(std::ceil(r.xMax())), y1 = static_cast<int>(std::ceil(r.yMax()));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Rectangles that do not overlap give an empty rectangle at the origin. SDL_HasIntersection is
// false for an empty rectangle, so graphics under such a clip are skipped in DrawNode.
SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out;
    if (!SDL_IntersectRect(&a, &b, &out)) return {0, 0, 0, 0};
    return out;
}

// Shared by all the shape functions and kept between calls, so its memory is reused. A shape
// clears it, fills it and calls Submit; starting a second shape before Submit would wipe the
// first.
std::vector<SDL_Vertex>& VBuf() {
    static std::vector<SDL_Vertex> v;
    return v;
}
std::vector<int>& IBuf() {
    static std::vector<int> v;
    return v;
}
// Draws the buffered triangles and empties both buffers. A null texture means plain vertex
// colours. The counters are touched only when something was really sent, and each may be null.
void Submit(SDL_Renderer* r, SDL_Texture* t) {
    auto& v = VBuf();
    auto& i = IBuf();
    if (!v.empty() && !i.empty()) {
        SDL_RenderGeometry(r, t, v.data(), static_cast<int>(v.size()), i.data(), static_cast<int>(i.size()));
        if (Draw::g_drawCalls) ++*Draw::g_drawCalls;
        if (Draw::g_triangles) *Draw::g_triangles += static_cast<int>(i.size() / 3);
    }
    v.clear();
    i.clear();
}
SDL_Vertex V(Vec2 p, SDL_Color c, Vec2 uv = {0, 0}) {
    SDL_Vertex v;
    v.position = {p.x, p.y};
    v.color = c;
    v.tex_coord = {uv.x, uv.y};
    return v;
}
}  // namespace

namespace Draw {
// Point at the current Renderer's totals while RenderFrame runs and are null otherwise, so whoever
// counts has to test them first.
int* g_drawCalls = nullptr;
int* g_triangles = nullptr;

// Alpha scales only the alpha channel; the colour is not premultiplied, which suits SDL's normal
// blend mode.
SDL_Color ToSDL(const Color& c, float alpha) {
    return {Color::To8(c.r), Color::To8(c.g), Color::To8(c.b), Color::To8(c.a * alpha)};
}

// Radius 40 over 90 degrees is an arc of 62.8 pixels, so 20 segments. Radius 2 gives 3.1 pixels
// and one segment, which the minimum raises to 3. A full circle never gets fewer than 12, and the
// upper bound is 256.
int Segments(float radiusPixels, float sweepDeg) {
    // About one segment per 3 pixels of arc, at least a few per quarter.
    float arc = radiusPixels * std::fabs(sweepDeg) * kPi / 180.f;
    int n = static_cast<int>(arc / 3.f);
    int minimum = std::max(2, static_cast<int>(std::fabs(sweepDeg) / 90.f * 3));
    return std::clamp(n, minimum, 256);
}

// Fills a convex outline as a fan around its centre, with a soft rim feather pixels wide that
// straddles the true edge. Points may run in either direction. With hollow, the fan is left out
// and only the rim is drawn. A concave outline would break both the fan and the outward offsets.
void ConvexPolygon(SDL_Renderer* r, const Affine& m, const Vec2* pts, int n, SDL_Color c, float feather, bool hollow) {
    if (n < 3 || c.a == 0) return;
    auto& vb = VBuf();
    auto& ib = IBuf();
    vb.clear();
    ib.clear();
    // Work in pixel space so the smooth edge is a constant width on screen.
    static std::vector<Vec2> px;
    // Static scratch space, resized for each call, so the function must not be entered again while
    // it is running.
    px.resize(n);
    Vec2 centre{0, 0};
    for (int k = 0; k < n; ++k) {
        px[k] = m.Apply(pts[k]);
        centre += px[k];
    }
    centre = centre / static_cast<float>(n);
    // Winding in pixel space decides which side is outside.
    float area = 0;
    for (int k = 0; k < n; ++k) {
        const Vec2& a = px[k];
        const Vec2& b = px[(k + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    // For a positive area, (d.y, -d.x) of an edge points outwards; for a negative one it points
    // inwards and the sign turns it round. Mirrored transforms reverse the winding, so this cannot
    // be assumed from the order of the input points.
    float sign = area > 0 ? 1.f : -1.f;
    SDL_Color clear = c;
    clear.a = 0;
    float half = feather * 0.5f;
    // Vertex 0 is the centre; corner k then adds its inner vertex at 1 + 2k and its outer one at 2
    // + 2k. The index loop below relies on this layout.
    vb.push_back(V(centre, c));
    for (int k = 0; k < n; ++k) {
        const Vec2& prev = px[(k + n - 1) % n];
        const Vec2& cur = px[k];
        const Vec2& next = px[(k + 1) % n];
        auto edgeNormal = [&](Vec2 a, Vec2 b) {
            Vec2 d = b - a;
            float len = d.Length();
            // Two points on the same spot have no direction; a zero normal avoids dividing by zero
            // and lets the neighbouring edge decide.
            if (len < 1e-6f) return Vec2{0, 0};
            return Vec2{d.y, -d.x} * (sign / len);
        };
        Vec2 n0 = edgeNormal(prev, cur), n1 = edgeNormal(cur, next);
        Vec2 nrm = n0 + n1;
        float len = nrm.Length();
        nrm = len > 1e-6f ? nrm / len : n1;
        // Moving a corner by half / dot along the averaged normal shifts both edges by exactly
        // half. On a square corner dot is 0.707, so a feather of 1 moves the corner by 0.707 and
        // each edge by 0.5. The floor of 0.25 limits spikes on very sharp corners to four times
        // half.
        float dot = std::max(0.25f, (nrm.x * n1.x + nrm.y * n1.y));
        Vec2 off = nrm * (half / dot);
        // Do not push the inner ring past the centre on tiny shapes.
        Vec2 inner = cur - off;
        if ((inner - centre).Length() > (cur - centre).Length()) inner = centre;
        vb.push_back(V(inner, c));
        vb.push_back(V(cur + off, clear));
    }
    // The modulo joins the last corner back to the first. The two rim triangles fade from the full
    // colour on the inner ring to zero alpha on the outer one.
    for (int k = 0; k < n; ++k) {
        int i0 = 1 + 2 * k, o0 = 2 + 2 * k;
        int i1 = 1 + 2 * ((k + 1) % n), o1 = 2 + 2 * ((k + 1) % n);
        if (!hollow) ib.insert(ib.end(), {0, i0, i1});
        ib.insert(ib.end(), {i0, o0, o1});
        ib.insert(ib.end(), {i0, o1, i1});
    }
    Submit(r, nullptr);
}

// Writes the outline in local units, corner by corner in one direction around the rectangle,
// replacing what pts held. A negative or too large radius means fully round. pixelScale only
// affects how finely the arcs are divided.
static void RoundedRectPoints(const Rect& rect, float radius, float pixelScale, std::vector<Vec2>& pts) {
    pts.clear();
    float maxR = std::min(rect.width, rect.height) * 0.5f;
    if (radius < 0 || radius > maxR) radius = maxR;
    // Practically sharp corners need just four points; arcs this small would produce many points
    // on nearly the same spot.
    if (radius <= 0.01f) {
        pts = {{rect.xMin(), rect.yMin()}, {rect.xMax(), rect.yMin()}, {rect.xMax(), rect.yMax()}, {rect.xMin(), rect.yMax()}};
        return;
    }
    int seg = Segments(radius * pixelScale, 90);
    const Vec2 centres[4] = {{rect.xMax() - radius, rect.yMin() + radius},
                             {rect.xMax() - radius, rect.yMax() - radius},
                             {rect.xMin() + radius, rect.yMax() - radius},
                             {rect.xMin() + radius, rect.yMin() + radius}};
    const float starts[4] = {-90, 0, 90, 180};
    for (int q = 0; q < 4; ++q) {
        for (int k = 0; k <= seg; ++k) {
            // Half-step samples: no fan edge lies exactly on an axis (the software rasteriser covers
            // shared axis-aligned edges twice, which shows as seams in translucent fills).
            if (k == seg) break;
            // With seg = 3 the samples sit at 15, 45 and 75 degrees into the quarter, so every
            // corner yields seg points and neighbouring corners share none.
            float a = (starts[q] + 90.f * (k + 0.5f) / seg) * kPi / 180.f;
            pts.push_back({centres[q].x + radius * std::cos(a), centres[q].y + radius * std::sin(a)});
        }
    }
}

namespace {
// One corner of a pixel-aligned rounded rectangle: the square [x0, x0+R] x [y0, y0+R] (SDL pixels)
// holding a quarter disc of radius rad whose centre is (cx, cy); (sx, sy) points from the disc
// centre towards the outer corner.
void Corner(std::vector<SDL_Vertex>& vb, std::vector<int>& ib, float innerX, float innerY, float cx, float cy, float rad,
            float sx, float sy, int seg, SDL_Color c) {
    SDL_Color clear = c;
    clear.a = 0;
    // The buffer may already hold other corners, since RoundedRect batches four before one Submit;
    // indices therefore count from base.
    int base = static_cast<int>(vb.size());
    vb.push_back(V({innerX, innerY}, c));                 // inner corner of the square
    vb.push_back(V({innerX, cy + sy * rad}, c));          // where the straight edge meets the arc... (x side)
    int arcStart = static_cast<int>(vb.size());
    for (int k = 0; k <= seg; ++k) {
        float a = (kPi * 0.5f) * k / seg;                  // 0: along x towards the edge, pi/2: along y
        float dx = std::sin(a) * sx, dy = std::cos(a) * sy;
        // The rim is one pixel wide and centred on the true radius: full colour half a pixel
        // inside, zero alpha half a pixel outside. At k = 0 the direction is (0, sy) and at k =
        // seg it is (sx, 0), so the arc starts next to vertex base + 1 and ends next to the last
        // vertex.
        float ri = std::max(0.f, rad - 0.5f), ro = rad + 0.5f;
        vb.push_back(V({cx + dx * ri, cy + dy * ri}, c));
        vb.push_back(V({cx + dx * ro, cy + dy * ro}, clear));
    }
    vb.push_back(V({cx + sx * rad, innerY}, c));
    int last = static_cast<int>(vb.size()) - 1;
    // Fan from the inner corner over the straight bits and the arc.
    ib.insert(ib.end(), {base, base + 1, arcStart});
    // Per step, one triangle fills from the inner corner to the solid arc and two more form the
    // fading rim. Arc vertices come in pairs, solid first, hence the stride of 2.
    for (int k = 0; k < seg; ++k) {
        int a0 = arcStart + 2 * k, a1 = arcStart + 2 * (k + 1);
        ib.insert(ib.end(), {base, a0, a1});
        ib.insert(ib.end(), {a0, a0 + 1, a1 + 1});
        ib.insert(ib.end(), {a0, a1 + 1, a1});
    }
    ib.insert(ib.end(), {base, arcStart + 2 * seg, last});
}
}  // namespace

// A white disc of that pixel diameter with smooth edges in its alpha, cached (drawn tinted).
static Texture* Disc(int d) {
    static std::map<int, std::shared_ptr<Texture>> cache;
    static int generation = -1;
    // SDL textures belong to the renderer that made them, so discs from an earlier generation are
    // dropped before one is looked up.
    if (generation != RendererGeneration()) {
        cache.clear();
        generation = RendererGeneration();
    }
    auto& slot = cache[d];
    if (!slot) {
        slot = Texture::Create(d, d);
        float c = d * 0.5f, rr = d * 0.5f;
        for (int y = 0; y < d; ++y)
            for (int x = 0; x < d; ++x) {
                float dx = x + 0.5f - c, dy = y + 0.5f - c;
                // Coverage falls from 1 to 0 across the pixel that straddles the edge. For d = 4
                // the corner pixel's centre is 2.12 from the middle, so coverage is 2.5 - 2.12 =
                // 0.38 and alpha 97.
                float cov = std::clamp(rr + 0.5f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
                // White with coverage in the alpha byte, so the colour modulation in RoundPill can
                // give the same disc any tint.
                slot->SetPixel(x, y, (static_cast<std::uint32_t>(cov * 255.f + 0.5f) << 24) | 0xFFFFFFu);
            }
        slot->SetFilterMode(FilterMode::Point);
    }
    // The cache keeps ownership; the pointer holds until the renderer generation changes.
    return slot.get();
}

// Fully round shapes (circles, pills) on an unrotated transform: two halves of a cached disc and a
// rectangle between them, pixel-exact so translucent colours have no seams.
static bool RoundPill(SDL_Renderer* r, float x0, float y0, float x1, float y1, SDL_Color c) {
    // RoundedRect passes coordinates already rounded to whole pixels, so these casts lose nothing.
    int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
    int d = std::min(w, h);
    // Returning false here or below happens before anything is drawn or any state is changed, so
    // the caller can go on to another path. The limit also bounds the size of the cached textures.
    if (d <= 0 || d > 640) return false;
    Texture* disc = Disc(d);
    SDL_Texture* t = disc->GetSDL(r);
    if (!t) return false;
    // Discs are shared between shapes, so tint and alpha are set on every call and nothing relies
    // on what the last one left.
    SDL_SetTextureColorMod(t, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t, c.a);
    // For a 100 x 31 pill, a = 15 and b = 16. The middle starts at 15 and is 69 wide, ending at
    // 84, exactly where the right half begins. No pixel is covered twice and none is left out.
    int a = d / 2, b = d - a;  // the two halves (odd diameters split unevenly, exactly)
    int X0 = static_cast<int>(x0), Y0 = static_cast<int>(y0), X1 = static_cast<int>(x1), Y1 = static_cast<int>(y1);
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    if (c.a == 255) SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    // The disc texture's rows are stored bottom first; it is symmetric, so no flip is needed.
    if (w >= h) {
        SDL_Rect sl{0, 0, a, d}, dl{X0, Y0, a, d};
        SDL_Rect sr{a, 0, b, d}, dr{X1 - b, Y0, b, d};
        SDL_RenderCopy(r, t, &sl, &dl);
        SDL_RenderCopy(r, t, &sr, &dr);
        SDL_Rect mid{X0 + a, Y0, w - d, d};
        if (mid.w > 0) SDL_RenderFillRect(r, &mid);
    } else {
        SDL_Rect st{0, 0, d, a}, dt{X0, Y0, d, a};
        SDL_Rect sb{0, a, d, b}, db{X0, Y1 - b, d, b};
        SDL_RenderCopy(r, t, &st, &dt);
        SDL_RenderCopy(r, t, &sb, &db);
        SDL_Rect mid{X0, Y0 + a, d, h - d};
        if (mid.h > 0) SDL_RenderFillRect(r, &mid);
    }
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    if (g_drawCalls) *g_drawCalls += 3;
    return true;
}

// Tries three ways in turn: cached disc halves for round shapes, pixel-aligned fills with smooth
// corners, and finally a general polygon, which also handles rotation, wide feathers and hollow
// shapes. The first two snap the edges to whole pixels.
void RoundedRect(SDL_Renderer* r, const Affine& m, const Rect& rect, float radius, SDL_Color c, float feather, bool hollow) {
    if (rect.width <= 0 || rect.height <= 0 || c.a == 0) return;
    float maxR = std::min(rect.width, rect.height) * 0.5f;
    if (radius < 0 || radius > maxR) radius = maxR;
    Vec2 q0 = m.Apply(rect.min()), q1 = m.Apply(rect.max());
    float pw = std::round(std::fabs(q1.x - q0.x)), ph = std::round(std::fabs(q1.y - q0.y));
    float prad = std::min(radius * std::fabs(m.a), std::min(pw, ph) * 0.5f);
    // A circle 31 pixels wide has radius 15.5, which needs corner squares of 16; two of them take
    // 32 pixels and would overlap. The small tolerance stops a radius such as 8.0001 from being
    // rounded up to 9.
    bool cornersFit = 2 * std::ceil(prad - 1e-3f) <= std::min(pw, ph);  // odd-sized circles: the corners would overlap
    // Within half a pixel of fully round counts as round, which absorbs the rounding of pw and ph.
    bool round = prad * 2 >= std::min(pw, ph) - 0.5f;
    if (m.IsAxisAligned() && feather <= 1.001f && feather > 0 && !hollow && round) {
        float x0 = std::round(std::min(q0.x, q1.x)), x1 = std::round(std::max(q0.x, q1.x));
        float y0 = std::round(std::min(q0.y, q1.y)), y1 = std::round(std::max(q0.y, q1.y));
        if (RoundPill(r, x0, y0, x1, y1, c)) return;
    }
    if (m.IsAxisAligned() && feather <= 1.001f && !hollow && cornersFit) {
        // Fast path for the software renderer: pixel-aligned rectangles for the body, geometry only
        // for the four smooth corners.
        Vec2 p0 = m.Apply(rect.min()), p1 = m.Apply(rect.max());
        float x0 = std::round(std::min(p0.x, p1.x)), x1 = std::round(std::max(p0.x, p1.x));
        float y0 = std::round(std::min(p0.y, p1.y)), y1 = std::round(std::max(p0.y, p1.y));
        float w = x1 - x0, h = y1 - y0;
        // A shape that rounds to no width or height, such as one from 10.1 to 10.4, draws nothing.
        // This comes before the blend mode is changed, so there is nothing to restore.
        if (w <= 0 || h <= 0) return;
        float rad = std::min(radius * std::fabs(m.a), std::min(w, h) * 0.5f);
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
        // Opaque fills need no blending: the software renderer then writes whole rows at once.
        if (c.a == 255) SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        // The corner squares take whole pixels, so the body rectangles stay aligned to the grid;
        // Corner fills the fraction between R and the real radius.
        int R = static_cast<int>(std::ceil(rad - 1e-3f));
        if (R <= 0 || feather <= 0.f) {
            SDL_FRect all{x0, y0, w, h};
            SDL_RenderFillRectF(r, &all);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            if (g_drawCalls) ++*g_drawCalls;
            return;
        }
        float Rf = static_cast<float>(R);
        // Middle column at full height, then the strips between the corners on each side. For 100
        // x 40 with R = 8 that is 84 x 40 and two of 8 x 24. They do not overlap, so translucent
        // colours are not blended twice.
        SDL_FRect rects[3] = {{x0 + Rf, y0, w - 2 * Rf, h}, {x0, y0 + Rf, Rf, h - 2 * Rf}, {x1 - Rf, y0 + Rf, Rf, h - 2 * Rf}};
        for (auto& q : rects)
            if (q.w > 0 && q.h > 0) SDL_RenderFillRectF(r, &q);
        // Blending must be back on before the corners are drawn: their outer vertices have zero
        // alpha and would otherwise overwrite the background instead of fading into it.
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        auto& vb = VBuf();
        auto& ib = IBuf();
        vb.clear();
        ib.clear();
        int seg = Segments(rad, 90);
        Corner(vb, ib, x0 + Rf, y0 + Rf, x0 + rad, y0 + rad, rad, -1, -1, seg, c);  // top-left
        Corner(vb, ib, x1 - Rf, y0 + Rf, x1 - rad, y0 + rad, rad, 1, -1, seg, c);   // top-right
        Corner(vb, ib, x0 + Rf, y1 - Rf, x0 + rad, y1 - rad, rad, -1, 1, seg, c);   // bottom-left
        Corner(vb, ib, x1 - Rf, y1 - Rf, x1 - rad, y1 - rad, rad, 1, 1, seg, c);    // bottom-right
        Submit(r, nullptr);
        if (g_drawCalls) *g_drawCalls += 3;
        return;
    }
    // The outline is built in local units and ConvexPolygon applies the matrix, so the feather
    // stays constant in pixels whatever the scale.
    static std::vector<Vec2> pts;
    RoundedRectPoints(rect, radius, m.ScaleY(), pts);
    ConvexPolygon(r, m, pts.data(), static_cast<int>(pts.size()), c, feather, hollow);
}

// Draws a band between two radii, starting at startDeg and running towards smaller angles, which
// is clockwise where y points up. The sweep is capped at a full turn, and an inner radius of 0
// gives a solid sector.
void RingArc(SDL_Renderer* r, const Affine& m, Vec2 centre, float rOuter, float rInner, float startDeg, float sweepDeg,
             SDL_Color c, bool roundCaps) {
    if (c.a == 0 || rOuter <= 0 || sweepDeg <= 0.01f) return;
    rInner = std::max(0.f, std::min(rInner, rOuter));
    sweepDeg = std::min(sweepDeg, 360.f);
    // The lower bound keeps the division below finite for a node scaled to nothing.
    float ps = std::max(1e-4f, m.ScaleY());
    float f = 0.5f / ps;  // half a pixel in local units
    int seg = Segments(rOuter * ps, sweepDeg);
    auto& vb = VBuf();
    auto& ib = IBuf();
    vb.clear();
    ib.clear();
    SDL_Color clear = c;
    clear.a = 0;
    // Four rings from the inside out: clear, solid, solid, clear. The outer two pairs are the
    // one-pixel soft edges.
    float radii[4] = {std::max(0.f, rInner - f), rInner + f, rOuter - f, rOuter + f};
    // A band thinner than a pixel would make the solid rings cross. With radii 50 and 49.8 at
    // scale 1 they would be 50.3 and 49.5, so both become 49.9 and the band is only its soft
    // edges.
    if (radii[1] > radii[2]) radii[1] = radii[2] = (rInner + rOuter) * 0.5f;
    for (int k = 0; k <= seg; ++k) {
        float a = (startDeg - sweepDeg * k / seg) * kPi / 180.f;
        Vec2 d{std::cos(a), std::sin(a)};
        // With no hole the innermost ring collapses onto the centre and must stay solid, or the
        // middle of the sector would fade out.
        vb.push_back(V(m.Apply(centre + d * radii[0]), rInner > 0 ? clear : c));
        vb.push_back(V(m.Apply(centre + d * radii[1]), c));
        vb.push_back(V(m.Apply(centre + d * radii[2]), c));
        vb.push_back(V(m.Apply(centre + d * radii[3]), clear));
    }
    for (int k = 0; k < seg; ++k) {
        int b0 = 4 * k, b1 = 4 * (k + 1);
        // Each step has four vertices and three bands between them; band b joins vertices b and b
        // + 1 of this step to the same two of the next.
        for (int band = 0; band < 3; ++band) {
            ib.insert(ib.end(), {b0 + band, b0 + band + 1, b1 + band + 1});
            ib.insert(ib.end(), {b0 + band, b1 + band + 1, b1 + band});
        }
    }
    // The band has to go out before the caps, because ConvexPolygon clears the same buffers.
    Submit(r, nullptr);
    if (roundCaps && sweepDeg < 359.9f && rOuter > rInner) {
        // Each cap is a circle as wide as the band, centred halfway across it: radii 50 and 40
        // give a cap of radius 5 at distance 45. A full turn has no ends, so it gets none.
        float capR = (rOuter - rInner) * 0.5f, mid = (rOuter + rInner) * 0.5f;
        for (float deg : {startDeg, startDeg - sweepDeg}) {
            float a = deg * kPi / 180.f;
            Vec2 cc = centre + Vec2{std::cos(a), std::sin(a)} * mid;
            static std::vector<Vec2> circle;
            RoundedRectPoints({cc.x - capR, cc.y - capR, capR * 2, capR * 2}, capR, ps, circle);
            ConvexPolygon(r, m, circle.data(), static_cast<int>(circle.size()), c, 1.f);
        }
    }
}

// Callers give v growing upwards from the image's bottom. Textures whose rows are stored top first
// need it turned over: v = 0.25 becomes 0.75.
static Vec2 GpuUV(const Texture& t, Vec2 uv) { return t.gpuBottomUp() ? uv : Vec2{uv.x, 1.f - uv.y}; }

// Draws the part of the texture given by uv over rect, tinted by c. An axis-aligned matrix becomes
// a single SDL copy; anything else goes through TexturedFan.
void TexturedQuad(SDL_Renderer* r, Texture& tex, const Affine& m, const Rect& rect, Rect uv, SDL_Color c) {
    SDL_Texture* t = tex.GetSDL(r);
    if (!t || c.a == 0 || rect.width <= 0 || rect.height <= 0) return;
    if (m.IsAxisAligned()) {
        // Fast path: a plain (possibly flipped) copy.
        Vec2 p0 = m.Apply({rect.xMin(), rect.yMin()});
        Vec2 p1 = m.Apply({rect.xMax(), rect.yMax()});
        SDL_FRect dst{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)};
        int flip = SDL_FLIP_NONE;
        if (p1.x < p0.x) flip ^= SDL_FLIP_HORIZONTAL;
        // Local y-up maps to pixel y-down when p1.y < p0.y; the image's top is at local yMax.
        bool localUp = p1.y < p0.y;
        float W = static_cast<float>(tex.width()), H = static_cast<float>(tex.height());
        SDL_Rect src;
        src.x = static_cast<int>(std::lround(uv.x * W));
        // The source is rounded to whole texels and kept at least one wide, so a very thin uv
        // range still shows something.
        src.w = std::max(1, static_cast<int>(std::lround(uv.width * W)));
        bool vflip;
        if (tex.gpuBottomUp()) {
            src.y = static_cast<int>(std::lround(uv.y * H));
            src.h = std::max(1, static_cast<int>(std::lround(uv.height * H)));
            vflip = localUp;  // rows stored bottom first: an upright image needs a flip
        } else {
            // SDL counts source rows from the first stored one, here the image's top, so the top
            // of the uv range sets the start. With H = 100, uv.y = 0.25 and a height of 0.5, yMax
            // is 0.75 and the copy starts at row 25 for 50 rows.
            src.y = static_cast<int>(std::lround((1.f - uv.yMax()) * H));
            src.h = std::max(1, static_cast<int>(std::lround(uv.height * H)));
            vflip = !localUp;
        }
        if (vflip) flip ^= SDL_FLIP_VERTICAL;
        SDL_SetTextureColorMod(t, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(t, c.a);
        if (flip == SDL_FLIP_NONE) SDL_RenderCopyF(r, t, &src, &dst);
        else SDL_RenderCopyExF(r, t, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        // Modulation stays on the SDL texture, which others may draw too, so it goes back to
        // neutral.
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
        if (g_drawCalls) ++*g_drawCalls;
        if (g_triangles) *g_triangles += 2;
        return;
    }
    Vec2 pts[4] = {{rect.xMin(), rect.yMin()}, {rect.xMax(), rect.yMin()}, {rect.xMax(), rect.yMax()}, {rect.xMin(), rect.yMax()}};
    Vec2 uvs[4] = {{uv.xMin(), uv.yMin()}, {uv.xMax(), uv.yMin()}, {uv.xMax(), uv.yMax()}, {uv.xMin(), uv.yMax()}};
    TexturedFan(r, tex, m, pts, uvs, 4, c);
}

// Points must form a convex outline in order; n of them give n - 2 triangles, all sharing point 0.
// The tint travels in the vertex colours. Edges get no feather.
void TexturedFan(SDL_Renderer* r, Texture& tex, const Affine& m, const Vec2* pts, const Vec2* uvs, int n, SDL_Color c) {
    SDL_Texture* t = tex.GetSDL(r);
    if (!t || n < 3 || c.a == 0) return;
    auto& vb = VBuf();
    auto& ib = IBuf();
    vb.clear();
    ib.clear();
    for (int k = 0; k < n; ++k) vb.push_back(V(m.Apply(pts[k]), c, GpuUV(tex, uvs[k])));
    for (int k = 1; k + 1 < n; ++k) ib.insert(ib.end(), {0, k, k + 1});
    Submit(r, t);
}
}  // namespace Draw

// ---------------------------------------------------------------- Renderer

Renderer::Renderer(SDL_Renderer* r) : r_(r) {
    g_current = this;
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    SetCurrentSDLRenderer(r_);
}

Renderer::~Renderer() {
    // A newer Renderer may have taken over already; its registration is left alone.
    if (g_current == this) g_current = nullptr;
    SetCurrentSDLRenderer(nullptr);
}

Renderer* Renderer::Current() { return g_current; }

// In pixels, and (0, 0) if SDL cannot tell.
Vec2 Renderer::outputSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

// Draws a node's graphics, then its children on top. ps and pp are the parent's size and pivot,
// which the node's layout depends on. Alpha, clip and raycasts are passed by value, so changes
// made here reach the subtree but not the siblings.
void Renderer::DrawNode(Node* n, const Affine& parentM, Vec2 ps, Vec2 pp, float alpha, bool clipped, SDL_Rect clip,
                        bool raycasts) {
    if (!n->activeSelf() || n->IsDestroyed()) return;
    // A nested canvas with its own order is not drawn here but queued with the state it would have
    // had. The drawingDeferred_ test lets it through when RenderFrame takes it off the queue;
    // otherwise it would queue itself for ever. Root canvases are excluded because RenderFrame
    // sorts them itself.
    if (collectNested_ && n->parent() && n != drawingDeferred_) {
        if (auto* cv = n->GetComponent<Canvas>(); cv && cv->enabled() && cv->overrideSorting) {
            deferred_.push_back({cv->sortingOrder, n, parentM, ps, pp, alpha, clipped, clip, raycasts});
            return;
        }
    }
    Rect rect = n->RectIn(ps);
    Affine m = parentM * n->LocalToParentIn(ps, pp);
    // Groups are collected in a pass of their own before any graphic is drawn, so a group affects
    // graphics on its own node wherever it stands in the component list. Nested groups multiply:
    // 0.5 inside 0.5 gives 0.25.
    for (auto& c : n->components()) {
        if (!c->enabled() || c->IsDestroyed()) continue;
        if (auto* g = dynamic_cast<CanvasGroup*>(c.get())) {
            alpha *= g->alpha;
            raycasts = raycasts && g->blocksRaycasts;
        }
    }
    // Skips the whole subtree and records no hits, so content faded out completely does not react
    // to the pointer either.
    if (alpha <= 0.001f) return;
    Rect bounds = TransformBounds(m, rect);
    SDL_Rect bpx = ToSDLRect(bounds);
    // Culls only this node's own graphics. Children are still visited, since they may lie outside
    // their parent's rectangle.
    bool visible = !clipped || SDL_HasIntersection(&bpx, &clip);
    DrawContext ctx;
    ctx.r = r_;
    ctx.toPixels = m;
    ctx.rect = rect;
    ctx.alpha = alpha;
    ctx.clip = clip;
    ctx.clipped = clipped;
    ctx.pixelScale = std::max(1e-4f, m.ScaleY());
    ctx.node = n;
    // Pixels run y down, so an unmirrored node has a negative determinant here.
    const bool mirrored = m.a * m.d - m.b * m.c > 0;
    bool hasMask = false;
    for (auto& c : n->components()) {
        if (!c->enabled() || c->IsDestroyed()) continue;
        if (dynamic_cast<RectMask2D*>(c.get())) hasMask = true;
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g) continue;
        if (visible) {
            if (mirrored && !g->MirrorsWithLayout()) {
                DrawContext back = ctx;
                // Flips x about the rectangle's centre to cancel the mirroring: with a centre at
                // 50, local 10 maps to 90. The graphic keeps its place on screen but reads the
                // right way round, and flippedBack tells it so.
                float cx = rect.center().x;
                back.toPixels = m * Affine{-1, 0, 0, 1, 2 * cx, 0};
                back.flippedBack = true;
                g->Draw(back);
            } else {
                g->Draw(ctx);
            }
        }
        // Hits are appended in drawing order, so later entries lie on top. The inverse matrix is
        // stored so that a pixel position can be taken back to the node's local space.
        if (recordHits_ && raycasts && g->raycastTarget && (!clipped || SDL_HasIntersection(&bpx, &clip)))
            hits_.push_back({g, n, m.Inverse(), rect, clip, clipped});
    }
    // Applied after the node's own graphics, so a mask clips its descendants but not itself. The
    // new clip is the pixel bounds of the node, narrowed to the clip it inherited.
    if (hasMask) {
        SDL_Rect mine = bpx;
        clip = clipped ? Intersect(clip, mine) : mine;
        clipped = true;
        SDL_RenderSetClipRect(r_, &clip);
    }
    for (std::size_t i = 0; i < n->children().size(); ++i)
        DrawNode(n->children()[i].get(), m, rect.size(), n->pivot, alpha, clipped, clip, raycasts);
    // ctx was filled before the mask changed clip, so it still holds the clip to return to for the
    // following siblings.
    if (hasMask) {
        if (ctx.clipped) SDL_RenderSetClipRect(r_, &ctx.clip);
        else SDL_RenderSetClipRect(r_, nullptr);
    }
}

// Renders one frame: textures first, then the world through each camera, then the overlay canvases
// on top. It also rebuilds the hit list and the draw statistics from zero.
void Renderer::RenderFrame() {
    hits_.clear();
    drawCalls = 0;
    triangles = 0;
    Draw::g_drawCalls = &drawCalls;
    Draw::g_triangles = &triangles;
    Vec2 out = outputSize();
    // The scene has y up and SDL has y down: on an output 1080 high, y = 100 lands on pixel row
    // 980.
    Affine flip{1, 0, 0, -1, 0, out.y};

    std::vector<Node*> worldRoots;
    std::vector<std::pair<int, Node*>> overlays;
    for (auto& r : Scene::Roots()) {
        if (!r->activeSelf() || r->IsDestroyed()) continue;
        auto* canvas = r->GetComponent<Canvas>();
        if (canvas && canvas->enabled() && canvas->renderMode == Canvas::RenderMode::ScreenSpaceOverlay) {
            // Layout runs before any drawing, so children are placed for the current output size.
            canvas->Layout(out);
            overlays.push_back({canvas->sortingOrder, r.get()});
        } else {
            worldRoots.push_back(r.get());
        }
    }
    // The stable sort keeps canvases of equal order in scene order, so they do not swap places
    // between frames.
    std::stable_sort(overlays.begin(), overlays.end(), [](auto& a, auto& b) { return a.first < b.first; });

    auto cameras = Scene::FindObjectsOfType<Camera>();
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->cameraDepth < b->cameraDepth; });

    // Cameras that draw into textures first.
    for (Camera* cam : cameras)
        if (cam->enabled() && cam->targetTexture) RenderToTexture(*cam->targetTexture, nullptr, cam);

    SDL_SetRenderTarget(r_, nullptr);
    SDL_RenderSetClipRect(r_, nullptr);
    Camera* mainCam = Camera::main();
    Color bg = mainCam ? mainCam->backgroundColor : Color::Hex("#F6F7FB");
    SDL_SetRenderDrawColor(r_, bg.R8(), bg.G8(), bg.B8(), 255);
    SDL_RenderClear(r_);

    SDL_Rect full{0, 0, static_cast<int>(out.x), static_cast<int>(out.y)};
    for (Camera* cam : cameras) {
        if (!cam->enabled() || !cam->node()->activeInHierarchy() || cam->targetTexture) continue;
        // The main camera's colour has already filled the screen above. Any other camera that
        // clears wipes everything drawn by cameras before it, not just its own view.
        if (cam != mainCam && cam->clearColor) {
            SDL_SetRenderDrawColor(r_, cam->backgroundColor.R8(), cam->backgroundColor.G8(), cam->backgroundColor.B8(), 255);
            SDL_RenderClear(r_);
        }
        Affine m = flip * cam->ViewMatrix(out);
        // World content is not hit by the UI pointer (gestures see those touches).
        for (Node* root : worldRoots) DrawNode(root, m, {0, 0}, {0.5f, 0.5f}, 1.f, true, full, false);
    }
    // Root canvases in their order; a nested canvas with its own order joins the queue when met
    // (it cannot go under a canvas that is already drawn).
    deferred_.clear();
    // Only the overlay pass queues nested canvases; during the camera passes they are drawn in
    // place with their parents.
    collectNested_ = true;
    std::size_t next = 0;
    for (;;) {
        // Among equal orders the first found is returned, so canvases met earlier are drawn
        // earlier.
        auto d = std::min_element(deferred_.begin(), deferred_.end(), [](auto& a, auto& b) { return a.order < b.order; });
        // With roots at 0 and 10 and a nested canvas at 5 under the first, the drawing order is 0,
        // 5, 10. The comparison is strict, so a nested canvas at 10 waits until the root at 10 is
        // drawn.
        if (d != deferred_.end() && (next >= overlays.size() || d->order < overlays[next].first)) {
            // Copied out before the erase, and because drawing it may push further canvases into
            // deferred_ and move its elements.
            Deferred item = *d;
            deferred_.erase(d);
            // Drawn with the matrix, clip and alpha its parent had.
            drawingDeferred_ = item.node;
            // The masks around the canvas were undone when its parents finished, so its saved clip
            // has to be set on SDL again.
            if (item.clipped) SDL_RenderSetClipRect(r_, &item.clip);
            DrawNode(item.node, item.parentM, item.ps, item.pp, item.alpha, item.clipped, item.clip, item.raycasts);
            SDL_RenderSetClipRect(r_, nullptr);
            drawingDeferred_ = nullptr;
            continue;
        }
        // Reached with no roots left only when the queue is empty too, since a queued canvas would
        // have been taken above.
        if (next >= overlays.size()) break;
        DrawNode(overlays[next].second, flip, {0, 0}, {0.5f, 0.5f}, 1.f, true, full, true);
        ++next;
    }
    collectNested_ = false;
    SDL_RenderSetClipRect(r_, nullptr);
    Draw::g_drawCalls = nullptr;
    Draw::g_triangles = nullptr;
}

// Draws into a texture in one of three ways: root through a camera, all roots except overlay
// canvases through a camera, or root alone stretched over the texture. With neither root nor
// camera it only clears. The previous render target is put back at the end.
void Renderer::RenderToTexture(Texture& target, Node* root, Camera* camera) {
    SDL_Texture* t = target.GetSDL(r_);
    if (!t || !target.isRenderTarget()) {
        LogError("[Renderer] RenderToTexture needs a render target texture");
        return;
    }
    SDL_Texture* prev = SDL_GetRenderTarget(r_);
    SDL_SetRenderTarget(r_, t);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    Vec2 out{static_cast<float>(target.width()), static_cast<float>(target.height())};
    Color bg = camera ? camera->backgroundColor : Color::Clear();
    // Without a camera the texture starts fully transparent; a camera that does not clear draws
    // over what the texture already holds.
    if (!camera || camera->clearColor) {
        SDL_SetRenderDrawColor(r_, bg.R8(), bg.G8(), bg.B8(), bg.A8());
        SDL_RenderClear(r_);
    }
    Affine flip{1, 0, 0, -1, 0, out.y};
    bool saved = recordHits_;
    // Positions here are pixels of the texture, not of the screen, so they must not enter the hit
    // list used for the pointer.
    recordHits_ = false;
    SDL_Rect full{0, 0, target.width(), target.height()};
    SDL_RenderSetClipRect(r_, nullptr);
    if (camera) {
        Affine m = flip * camera->ViewMatrix(out);
        if (root) {
            DrawNode(root, m * (root->parent() ? root->parent()->LocalToWorld() : Affine{}), root->parentSize(),
                     root->parent() ? root->parent()->pivot : Vec2{0.5f, 0.5f}, 1.f, true, full, false);
        } else {
            for (auto& r : Scene::Roots()) {
                auto* canvas = r->GetComponent<Canvas>();
                if (canvas && canvas->renderMode == Canvas::RenderMode::ScreenSpaceOverlay) continue;
                DrawNode(r.get(), m, {0, 0}, {0.5f, 0.5f}, 1.f, true, full, false);
            }
        }
    } else if (root) {
        // Lay the subtree's rectangle over the whole texture.
        Rect rc = root->rect();
        // Moves the rectangle's lower corner to the origin, then scales each axis on its own: 200
        // x 100 onto 400 x 400 is scaled by 2 and 4. The lower bounds prevent a division by zero
        // for an empty rectangle.
        Affine fit = Affine::Translate(0, 0) * Affine::Scale(out.x / std::max(1e-3f, rc.width), out.y / std::max(1e-3f, rc.height)) *
                     Affine::Translate(-rc.xMin(), -rc.yMin());
        // DrawNode multiplies in the node's own placement, so its inverse is applied here first;
        // the result does not depend on where the node sits in its parent.
        Affine m = flip * fit * root->LocalToParent().Inverse();
        DrawNode(root, m, root->parentSize(), root->parent() ? root->parent()->pivot : Vec2{0.5f, 0.5f}, 1.f, true, full, false);
    }
    recordHits_ = saved;
    SDL_SetRenderTarget(r_, prev);
}

}  // namespace Quorvel::Engine

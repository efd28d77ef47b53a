/*
 * Holds the arithmetic that positions, areas and colours share, as values that are copied freely.
 * An Affine moves points between spaces, its product chains such moves and its inverse undoes
 * them, while TransformBounds brings a turned Rect back to an upright one. Results are mostly left
 * unclamped, so callers keep inputs in range where it matters.
 */
#pragma once
// Small value types of the platform layer: vectors, colours, rectangles and 2D affine transforms.
// UI space is y-up: (0, 0) is a parent's bottom-left, as in the layout rules of the UI.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace Quorvel::Engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 Scale(Vec2 o) const { return {x * o.x, y * o.y}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Exact comparison with no tolerance: values reached by different sums may differ in the last
    // bit.
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    // Any index other than 0 reads y; there is no range check.
    float operator[](int i) const { return i == 0 ? x : y; }
    float& operator[](int i) { return i == 0 ? x : y; }
    // t is not clamped: from 0 to 10, t = 1.5 gives 15.
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vec2 can be passed where a Vec3 is expected, with z at 0.
    constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;
    static constexpr Vec3 One() { return {1, 1, 1}; }
};

// Colour as four floats 0..1.
struct Color {
    // The opaque white default is also what Hex returns for bad text.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    // Multiplies channel by channel, alpha included: white changes nothing, and two alphas of 0.5
    // give 0.25.
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    // Expects 0..255 and does not clamp: 510 gives 2.0, which To8 later cuts to 255.
    static constexpr Color Rgb(int r, int g, int b, int a = 255) {
        return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    }
    // "#RRGGBB" or "#RRGGBBAA" (the '#' is optional). Returns false and leaves *out alone on bad text.
    static bool Parse(std::string_view text, Color* out);
    static Color Hex(std::string_view text);  // white on bad text
    static Color Lerp(const Color& a, const Color& b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    std::uint8_t R8() const { return To8(r); }
    std::uint8_t G8() const { return To8(g); }
    std::uint8_t B8() const { return To8(b); }
    std::uint8_t A8() const { return To8(a); }
    std::string ToHex() const;  // "#RRGGBBAA"
    // Clamps first, since converting an out-of-range float to a byte is undefined. Adding 0.5
    // makes the cast round to nearest: 0.5 becomes 128, and a byte that came in through Rgb comes
    // back unchanged.
    static std::uint8_t To8(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }
};

// Width and height are expected to be zero or more; with a negative size Contains is false for
// every point.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: minimum corner
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + width, y + height}; }
    constexpr Vec2 size() const { return {width, height}; }
    constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // The minimum edges belong to the rectangle and the maximum edges do not, so a point on the
    // border of two neighbours is in one of them. From x = 0 with width 10, 0 is inside and 10 is
    // outside.
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    constexpr bool Overlaps(const Rect& o) const {
        // Strict comparisons: rectangles that only touch along an edge do not overlap.
        return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax();
    }
    // Expects ordered corners; x1 below x0 gives a negative width.
    static Rect MinMax(float x0, float y0, float x1, float y1) { return {x0, y0, x1 - x0, y1 - y0}; }
    Rect Intersect(const Rect& o) const {
        float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
        // Rectangles that lie apart give a size of zero, not a negative one: x ranges 0..10 and
        // 20..30 give x = 20 and width 0.
        return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
    }
    constexpr bool operator==(const Rect&) const = default;
};

// 2D affine transform: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    // The defaults are the identity. (a, b) is where the x axis goes and (c, d) where the y axis
    // goes.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Leaves out the translation, as suits offsets and directions, which have no position.
    constexpr Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // The right-hand transform acts first, so order matters: Translate(10, 0) * Scale(2, 2) takes
    // (1, 0) to (12, 0), while the reverse order gives (22, 0).
    constexpr Affine operator*(const Affine& o) const {  // this after o
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine Inverse() const {
        float det = a * d - b * c;
        // A transform that flattens the plane, such as a scale of 0, has no inverse. The all-zero
        // result sends every point to (0, 0) and avoids a division by zero.
        if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
        float id = 1.f / det;
        Affine r{d * id, -b * id, -c * id, a * id, 0, 0};
        // Needs the four factors of r filled in first, as it sends the negated translation through
        // them. For scale 2 and tx = 10, r.a is 0.5 and r.tx is -5, so 14 goes back to 2.
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        return r;
    }
    static Affine Translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Positive angles turn counterclockwise in y-up space: 90 degrees takes (1, 0) to (0, 1).
    static Affine Rotate(float degrees) {
        float r = degrees * 3.14159265358979f / 180.f;
        float cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // True for transforms without rotation or shear (lets the renderer use plain rectangles).
    bool IsAxisAligned() const { return std::fabs(b) < 1e-6f && std::fabs(c) < 1e-6f; }
    // Length of the transformed x axis, so rotation does not affect it and mirroring is lost:
    // Scale(-2, 1) gives 2.
    float ScaleX() const { return std::sqrt(a * a + b * b); }
    float ScaleY() const { return std::sqrt(c * c + d * d); }
};

// Axis-aligned bounds of a rectangle after a transform.
inline Rect TransformBounds(const Affine& m, const Rect& r) {
    // Takes all four corners, since after a rotation any of them can be the extreme one. A 10 by
    // 10 square at the origin turned by 45 degrees spans x from about -7.07 to 7.07 and y from 0
    // to about 14.14.
    Vec2 p[4] = {m.Apply(r.min()), m.Apply({r.xMin(), r.yMax()}), m.Apply(r.max()), m.Apply({r.xMax(), r.yMin()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect::MinMax(x0, y0, x1, y1);
}

inline float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
// An empty range gives 0 where the division would fail. The result is not clamped: 25 between 10
// and 20 gives 1.5.
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.f : (v - a) / (b - a); }

}  // namespace Quorvel::Engine

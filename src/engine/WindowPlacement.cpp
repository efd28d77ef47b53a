/*
 * Works out window rectangles with plain arithmetic and asks SDL and Xlib for the facts it rests
 * on. UsableDisplayAreas yields the rectangles to place windows in, while XftDpi yields a DPI that
 * DesktopScale turns into the factor FirstWindowRect takes. Nothing is kept between calls, and an
 * unknown DPI travels as 0.
 */
#include "engine/WindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#if defined(QUORVEL_HAVE_X11)
#include <X11/Xlib.h>
#endif

namespace Quorvel::Engine {

namespace {
constexpr float kPhoneW = 540, kPhoneH = 960;  // points
constexpr float kMaxHeightShare = 0.9f;

// Both sides are tested before multiplying, since two negative gaps would give a positive area.
// Touching edges count as 0.
long Overlap(const WindowRect& a, const WindowRect& b) {
    long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// Returns 0 for unset, empty, unparsable, non-finite or non-positive values; trailing text is
// ignored, so "2x" gives 2.
float EnvFloat(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return 0;
    char* end = nullptr;
    float f = std::strtof(v, &end);
    return end != v && std::isfinite(f) && f > 0 ? f : 0;
}
}  // namespace

WindowRect FirstWindowRect(const WindowRect& usable, float scale) {
    scale = std::clamp(scale, 1.f, 4.f);
    float h = std::min(kPhoneH * scale, usable.h * kMaxHeightShare);
    float w = h * kPhoneW / kPhoneH;
    // Height is derived again from the capped width to keep the ratio; it only shrinks, so its own
    // cap still holds.
    if (w > usable.w * kMaxHeightShare) {
        w = usable.w * kMaxHeightShare;
        h = w * kPhoneH / kPhoneW;
    }
    WindowRect r;
    r.w = std::max(1, static_cast<int>(std::lround(w)));
    r.h = std::max(1, static_cast<int>(std::lround(h)));
    r.x = usable.x + (usable.w - r.w) / 2;
    r.y = usable.y + (usable.h - r.h) / 2;
    return r;
}

WindowRect FitOnScreen(const WindowRect& saved, const std::vector<WindowRect>& areas) {
    if (areas.empty()) return saved;
    const WindowRect* best = &areas.front();
    // Starting below zero lets the first area win with no overlap; ties keep the earlier one.
    long most = -1;
    for (const auto& a : areas) {
        long o = Overlap(saved, a);
        if (o > most) {
            most = o;
            best = &a;
        }
    }
    const WindowRect& a = *best;
    WindowRect r = saved;
    // Size goes first: with r.w at most a.w, the upper bound for x cannot fall below a.x, as
    // std::clamp requires.
    r.w = std::clamp(r.w, 1, std::max(1, a.w));
    r.h = std::clamp(r.h, 1, std::max(1, a.h));
    r.x = std::clamp(r.x, a.x, a.x + a.w - r.w);
    r.y = std::clamp(r.y, a.y, a.y + a.h - r.h);
    return r;
}

float ParseXftDpi(const std::string& resources) {
    std::istringstream in(resources);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Xft.dpi:", 0) != 0) continue;
        float v = std::strtof(line.c_str() + 8, nullptr);
        return std::isfinite(v) && v > 0 ? v : 0;
    }
    return 0;
}

float DesktopScale(float xftDpi, float displayDpi) {
    float s = EnvFloat("QUORVEL_SCALE");
    if (s <= 0) {
        float gdk = EnvFloat("GDK_SCALE");
        // GDK_DPI_SCALE only multiplies; without GDK_SCALE it has no effect.
        if (gdk > 0) s = gdk * (EnvFloat("GDK_DPI_SCALE") > 0 ? EnvFloat("GDK_DPI_SCALE") : 1.f);
    }
    if (s <= 0 && xftDpi > 0) s = xftDpi / 96.f;
    // A bare DPI is believed only when it clearly says "dense": many screens report a made-up one.
    if (s <= 0 && displayDpi >= 120) s = displayDpi / 96.f;
    if (s <= 0) s = 1;
    // For example, 110 / 96 = 1.146 becomes 1.25.
    s = std::round(s * 4) / 4;
    return std::clamp(s, 1.f, 4.f);
}

std::vector<WindowRect> UsableDisplayAreas() {
    std::vector<WindowRect> out;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        // Full bounds are the fallback when usable bounds fail.
        if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) continue;
        if (r.w > 0 && r.h > 0) out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

float XftDpi() {
#if defined(QUORVEL_HAVE_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) != "x11") return 0;
    // Its own short connection: the value is needed before the window exists.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    // The display owns this string, so it is parsed before closing.
    const char* res = XResourceManagerString(d);
    float dpi = res ? ParseXftDpi(res) : 0;
    XCloseDisplay(d);
    return dpi;
#else
    return 0;
#endif
}

}  // namespace Quorvel::Engine

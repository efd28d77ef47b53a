#pragma once
// Where the game's window opens on a desktop, and how big: a phone-shaped (9:16) window that fits
// the usable area of the display (without panels and docks), at most 90 % of its height, at a
// size that keeps the physical size of text the same on displays of any density; or, when the
// player moved or resized it before, where it was, brought back on screen if that display is gone
// or smaller now.
#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

namespace Quorvel::Engine {

struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const WindowRect&) const = default;
};

struct WindowPlacement {
    WindowRect rect;  // x, y: the frame's top-left corner (where a window manager puts a new window)
    bool fullscreen = false;
    bool maximized = false;
};

// The smallest window that keeps every control of the gallery usable (points; times the scale).
inline constexpr int MinWindowWidth = 360, MinWindowHeight = 540;

// The first window on a display whose usable area is `usable`, for a desktop scale `scale` (1 at
// 96 dpi, 2 on a doubled 4K desktop): 540 x 960 points, shrunk to fit.
WindowRect FirstWindowRect(const WindowRect& usable, float scale);
// A remembered window moved and shrunk, as little as needed, into the usable area it overlaps most
// (or the first one when it overlaps none).
WindowRect FitOnScreen(const WindowRect& saved, const std::vector<WindowRect>& usableAreas);

// The desktop's scale: QUORVEL_SCALE, else GDK_SCALE x GDK_DPI_SCALE, else the X resource Xft.dpi
// / 96 (`xftDpi`, 0 when unknown), else the display's DPI / 96 when it reports one of at least 120;
// rounded to quarter steps, 1 to 4.
float DesktopScale(float xftDpi, float displayDpi);
// "Xft.dpi:\t192\n..." -> 192 (0 when absent).
float ParseXftDpi(const std::string& resources);

// Preference keys of the remembered window: the frame's top-left corner (the client area less the
// window manager's borders, so a restart puts the client area back where it was) and the client
// area's size.
namespace WindowPrefs {
inline constexpr const char* X = "windowx";
inline constexpr const char* Y = "windowy";
inline constexpr const char* W = "windowwidth";
inline constexpr const char* H = "windowheight";
inline constexpr const char* Fullscreen = "fullscreen";
inline constexpr const char* Maximized = "maximized";
}  // namespace WindowPrefs

// SDL side.
std::vector<WindowRect> UsableDisplayAreas();
// Xft.dpi of the X server SDL draws on (0 when SDL's driver is not X11 or it is not set).
float XftDpi();

}  // namespace Quorvel::Engine

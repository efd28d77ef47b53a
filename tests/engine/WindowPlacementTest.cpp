// Where the window opens: fitted to the display's usable area, phone-shaped, sized for the desktop
// scale; a remembered window brought back on screen; the desktop scale from its settings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/WindowPlacement.h"

using namespace Quorvel::Engine;

namespace {
bool Inside(const WindowRect& r, const WindowRect& a) {
    return r.x >= a.x && r.y >= a.y && r.x + r.w <= a.x + a.w && r.y + r.h <= a.y + a.h;
}
}  // namespace

TEST(WindowPlacement, FirstWindowFitsTheUsableAreaAtTheDesktopScale) {
    struct Case {
        WindowRect usable;
        float scale;
        int w, h;
    } cases[] = {
        {{0, 0, 1366, 740}, 1, 375, 666},       // a laptop with a panel: 90 % of the usable height
        {{0, 0, 1920, 1080}, 1, 540, 960},      // room for the phone size at scale 1
        {{0, 27, 1920, 1053}, 1, 533, 948},     // less room under a panel
        {{0, 0, 3840, 2160}, 2, 1080, 1920},    // a doubled 4K desktop: twice the pixels, same size
        {{0, 0, 3840, 2160}, 1, 540, 960},      // the same screen at scale 1
        {{0, 0, 800, 400}, 1, 203, 360},        // short and wide: the height decides
        {{0, 0, 300, 1000}, 1, 270, 480},       // narrow: the width decides, still 9:16
        {{1920, 0, 2560, 1400}, 1.5f, 709, 1260},  // a second display to the right
    };
    for (const auto& c : cases) {
        WindowRect r = FirstWindowRect(c.usable, c.scale);
        EXPECT_EQ(r.w, c.w) << c.usable.w << "x" << c.usable.h;
        EXPECT_EQ(r.h, c.h) << c.usable.w << "x" << c.usable.h;
        EXPECT_TRUE(Inside(r, c.usable));
        EXPECT_LE(r.h, c.usable.h * 0.9 + 0.5);
        // Centred.
        EXPECT_LE(std::abs((r.x - c.usable.x) - (c.usable.x + c.usable.w - r.x - r.w)), 1);
    }
}

TEST(WindowPlacement, ARememberedWindowComesBackOnScreen) {
    const std::vector<WindowRect> screens{{0, 0, 1920, 1050}, {1920, 0, 1280, 1000}};
    struct Case {
        WindowRect saved, want;
    } cases[] = {
        {{100, 50, 540, 960}, {100, 50, 540, 960}},         // where it was: unchanged
        {{2000, 20, 500, 900}, {2000, 20, 500, 900}},       // on the second display
        {{5000, 3000, 540, 960}, {1380, 90, 540, 960}},     // that display is gone: the first one's edge
        {{1600, 40, 540, 960}, {1380, 40, 540, 960}},       // partly off its display: moved in
        {{1800, 40, 540, 960}, {1920, 40, 540, 960}},       // mostly on the second: goes there
        {{-300, -80, 540, 960}, {0, 0, 540, 960}},          // above and left of the screen
        {{10, 10, 3000, 2000}, {0, 0, 1920, 1050}},         // larger than the display: shrunk
    };
    for (const auto& c : cases) {
        WindowRect r = FitOnScreen(c.saved, screens);
        EXPECT_EQ(r, c.want) << c.saved.x << "," << c.saved.y;
        EXPECT_TRUE(Inside(r, screens[0]) || Inside(r, screens[1]));
    }
}

TEST(WindowPlacement, DesktopScaleFromTheSettings) {
    for (const char* v : {"QUORVEL_SCALE", "GDK_SCALE", "GDK_DPI_SCALE"}) unsetenv(v);
    EXPECT_FLOAT_EQ(DesktopScale(0, 0), 1);
    EXPECT_FLOAT_EQ(DesktopScale(0, 96), 1);
    EXPECT_FLOAT_EQ(DesktopScale(0, 110), 1);   // a plain screen's DPI is not believed
    EXPECT_FLOAT_EQ(DesktopScale(0, 192), 2);
    EXPECT_FLOAT_EQ(DesktopScale(144, 0), 1.5f);  // Xft.dpi
    EXPECT_FLOAT_EQ(DesktopScale(192, 96), 2);    // Xft.dpi before the display
    EXPECT_FLOAT_EQ(DesktopScale(120, 0), 1.25f);
    EXPECT_FLOAT_EQ(DesktopScale(0, 1000), 4);    // at most 4
    setenv("GDK_SCALE", "2", 1);
    EXPECT_FLOAT_EQ(DesktopScale(96, 0), 2);      // the toolkit setting before Xft.dpi
    setenv("GDK_DPI_SCALE", "1.5", 1);
    EXPECT_FLOAT_EQ(DesktopScale(96, 0), 3);
    setenv("QUORVEL_SCALE", "1.25", 1);
    EXPECT_FLOAT_EQ(DesktopScale(192, 0), 1.25f);  // the game's own setting first
    setenv("QUORVEL_SCALE", "nonsense", 1);
    EXPECT_FLOAT_EQ(DesktopScale(0, 0), 3);
    for (const char* v : {"QUORVEL_SCALE", "GDK_SCALE", "GDK_DPI_SCALE"}) unsetenv(v);

    EXPECT_FLOAT_EQ(ParseXftDpi("Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n"), 192);
    EXPECT_FLOAT_EQ(ParseXftDpi("*customization:\t-color\n"), 0);
    EXPECT_FLOAT_EQ(ParseXftDpi("Xft.dpi:\tbig\n"), 0);
    EXPECT_FLOAT_EQ(ParseXftDpi(""), 0);
}

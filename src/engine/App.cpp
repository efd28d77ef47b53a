/*
 * Runs the game's main loop on SDL. Run and Step both go through Frame, which pumps events, lays
 * out canvases, updates, renders and ends in FinishFrame, where nodes are destroyed, scenes change
 * and quitting is announced. A headless run draws into a memory surface instead of a window. Calls
 * such as Tap and Drag queue timed steps in synth_, which DeliverSynthetic plays back against the
 * unscaled clock while frames are stepped until the queue is empty. Window size and place go
 * through the preferences, so services are installed before the window opens.
 */
#include "engine/App.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/Coroutine.h"
#include "engine/Font.h"
#include "engine/Graphics.h"
#include "engine/Idle.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Poller.h"
#include "engine/Render.h"
#include "engine/Template.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/ScreenShape.h"
#include "engine/WindowPlacement.h"
#include "engine/services/Services.h"

namespace Quorvel::Engine {
namespace {
App* g_app = nullptr;
constexpr int kSyntheticPointer = 0;  // synthetic input acts like the first finger

// Seconds on the steady clock, which a change of the system time does not disturb. Only the
// difference of two readings means anything; scene time comes from Time instead.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A configured directory is returned without a check. Otherwise the first existing candidate
// beside the executable wins; if neither exists the result is still base + "assets", which without
// a base path is relative to the working directory.
std::string FindAssetsDir(const std::string& configured) {
    namespace fs = std::filesystem;
    if (!configured.empty()) return configured;
    std::string base;
    if (char* b = SDL_GetBasePath()) {
        base = b;
        SDL_free(b);
    }
    std::error_code ec;
    for (std::string cand : {base + "assets", base + "../share/quorvel/assets"})
        if (!base.empty() && fs::is_directory(cand, ec)) return fs::weakly_canonical(cand, ec).string();
    return base + "assets";
}
// The pretended screen of a headless run: a phone below a short side of 1400 pixels, a tablet
// above it, and a desktop monitor at scale 1 (a pixel per dp) when it is wider than a tablet held
// upright.
float HeadlessDpi(int w, int h) {
    if (ScreenShape::Of({float(w), float(h)}, 1).Wide()) return ScreenShape::DpPerInch;
    // Only screens that are not wide get here: a short side of 1399 gives 420 dpi, one of 1400
    // gives 264.
    return std::min(w, h) >= 1400 ? 264.f : 420.f;
}
}  // namespace

App* App::Instance() { return g_app; }

// Works out the pixels per dp of the current output and tells ScreenShape and the system info.
// Called once the output exists and again on each move or size change, since either can alter the
// drawable size.
void App::NoteScreen() {
    float dpi = 0;
    int w = cfg_.width, h = cfg_.height;
    if (cfg_.headless) {
        dpi = cfg_.headlessDpi > 0 ? cfg_.headlessDpi : HeadlessDpi(w, h);
    } else if (window_) {
        // The window is the player's screen: its size in dp decides phone or tablet.
        SDL_GetWindowSize(window_, &w, &h);
        int ow = w, oh = h;
        if (sdlRenderer_) SDL_GetRendererOutputSize(sdlRenderer_, &ow, &oh);
        // Window size is in points and renderer output in pixels; they differ on a high-density
        // display. A window 800 points wide with 1600 pixels of output gives 2.
        const float perPoint = w > 0 ? float(ow) / float(w) : 1.f;
        // With a desktop scale of 1.5 and 2 pixels per point the dpi is 3 * DpPerInch, so the
        // division below arrives at 3 pixels per dp.
        dpi = desktopScale_ * perPoint * ScreenShape::DpPerInch;
        w = ow;
        h = oh;
    }
    // There is neither a headless screen nor a window to measure, so the previous value stays.
    if (dpi <= 0) return;
    ScreenShape::SetPixelsPerDp(dpi / ScreenShape::DpPerInch);
    // The override goes only to the desktop implementation; for another kind of system info the
    // cast gives null and nothing is set.
    if (cfg_.installServices && Services::Installed())
        if (auto* sys = dynamic_cast<DesktopSystemInfo*>(&Services::Get().System()))
            sys->SetScreenOverride(ScreenInfo{w, h, dpi, true});
}

// Brings up SDL, engine state, services and output in that order. A failure of SDL or of the
// output returns early with ok_ still false and error_ set, after which Step does nothing and Run
// returns 1.
App::App(AppConfig cfg) : cfg_(std::move(cfg)) {
    if (g_app) LogWarning("[App] a second App replaces the first");
    g_app = this;
    // Must come before SDL_Init, which picks the video driver. A driver named in the environment
    // takes precedence.
    if (cfg_.headless && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    // Keeps SDL from turning mouse input into touch events as well, so one click does not arrive
    // twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        error_ = std::string("SDL_Init: ") + SDL_GetError();
        LogError("[App] " + error_);
        return;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    if (TTF_WasInit() == 0) TTF_Init();
    assetsDir_ = FindAssetsDir(cfg_.assetsDir);
    Fonts::SetDirectory(assetsDir_ + "/fonts");
    ComponentRegistry::RegisterEngineTypes();
    Time::Reset();
    // The flag outlives an App: the destructor and FinishFrame set it to true, so a later App in
    // the same process has to clear it.
    Scene::SetApplicationQuitting(false);
    EventSystem::Get().Reset();
    // Services first: the window remembers its place in the preferences.
    if (cfg_.installServices) {
        ServicesConfig sc;
        sc.dataDirectory = cfg_.dataDir;
        sc.assetsDirectory = assetsDir_;
        Services::Install(Services::CreateDesktop(sc));
        // Only services installed here are uninstalled by the destructor.
        ownsServices_ = true;
    }
    if (!CreateOutput()) return;
    NoteScreen();
    ok_ = true;
}

// Makes the render target and the Renderer on top of it. Resize calls it again for a headless run,
// after the old surface and renderers are gone.
bool App::CreateOutput() {
    if (cfg_.headless) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, cfg_.width, cfg_.height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface_) {
            error_ = std::string("surface: ") + SDL_GetError();
            LogError("[App] " + error_);
            return false;
        }
        sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
    } else {
        if (!OpenWindow()) return false;
        Uint32 flags = SDL_RENDERER_ACCELERATED | (cfg_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, flags);
        // Without an accelerated renderer the game still starts, drawn in software.
        if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdlRenderer_) {
        error_ = std::string("renderer: ") + SDL_GetError();
        LogError("[App] " + error_);
        return false;
    }
    renderer_ = std::make_unique<Renderer>(sdlRenderer_);
    Vec2 s = screenSize();
    // How far a pointer may travel before it drags: 1.2 percent of the short side, but at least 8
    // pixels. A short side of 1080 gives about 13, one of 540 would give 6.5 and so gets 8.
    EventSystem::Get().dragThreshold = std::max(8.f, std::min(s.x, s.y) * 0.012f);
    return true;
}

bool App::OpenWindow() {
    // A size given in the configuration is used as it is, and that run neither reads nor writes
    // the remembered placement. A width or height of 0 or less asks for the remembered one.
    rememberWindow_ = cfg_.width <= 0 || cfg_.height <= 0;
    WindowPlacement place{{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, cfg_.width, cfg_.height}, false};
    if (rememberWindow_) place = PlaceWindow();
    else desktopScale_ = DesktopScale(XftDpi(), 0);
    window_ = SDL_CreateWindow(cfg_.title.c_str(), place.rect.x, place.rect.y, place.rect.w, place.rect.h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                   (place.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) |
                                   (place.maximized ? SDL_WINDOW_MAXIMIZED : 0));
    if (!window_) {
        error_ = std::string("window: ") + SDL_GetError();
        LogError("[App] " + error_);
        return false;
    }
    {
        // Small enough for any screen, large enough for every control.
        int minW = static_cast<int>(MinWindowWidth * desktopScale_), minH = static_cast<int>(MinWindowHeight * desktopScale_);
        // Reduced to the smallest width and height among all displays, so the window can still be
        // shrunk to fit whichever one it is moved to.
        for (const WindowRect& a : UsableDisplayAreas()) {
            minW = std::min(minW, a.w);
            minH = std::min(minH, a.h);
        }
        SDL_SetWindowMinimumSize(window_, std::max(1, minW), std::max(1, minH));
    }
    // The icon is optional: a missing file leaves the window without it. SDL copies the surface,
    // so it can be freed at once.
    if (SDL_Surface* icon = IMG_Load((assetsDir_ + "/icon.png").c_str())) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    return true;
}

// Chooses where the window opens: a first rectangle for the primary display, replaced by the saved
// one when there is one. Sets desktopScale_ on the way, which OpenWindow needs for the minimum
// size. With no usable display area it returns a centred 540 x 960 and leaves the scale alone.
WindowPlacement App::PlaceWindow() {
    WindowPlacement out{{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960}, false};
    std::vector<WindowRect> areas = UsableDisplayAreas();
    if (areas.empty()) return out;
    float ddpi = 0;
    const int display = 0;  // the primary display
    if (SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0) ddpi = 0;
    const float xft = XftDpi();
    desktopScale_ = DesktopScale(xft, ddpi);
    WindowRect r = FirstWindowRect(areas[std::min<std::size_t>(std::size_t(display), areas.size() - 1)], desktopScale_);
    bool full = false, maximized = false;
    if (Services::Installed()) {
        auto& prefs = Services::Get().Prefs();
        if (prefs.HasKey(WindowPrefs::W) && prefs.HasKey(WindowPrefs::H)) {
            WindowRect saved{prefs.GetInt(WindowPrefs::X, r.x), prefs.GetInt(WindowPrefs::Y, r.y),
                             prefs.GetInt(WindowPrefs::W, r.w), prefs.GetInt(WindowPrefs::H, r.h)};
            // A saved side below 64 is taken for a broken record and the first rectangle is kept.
            // Otherwise the saved one is fitted to today's displays, which may not be those it was
            // saved on.
            if (saved.w >= 64 && saved.h >= 64) r = FitOnScreen(saved, areas);
        }
        full = prefs.GetInt(WindowPrefs::Fullscreen, 0) != 0;
        maximized = prefs.GetInt(WindowPrefs::Maximized, 0) != 0;
    }
    char line[200];
    std::snprintf(line, sizeof line, "[App] window %d x %d at %d, %d (desktop scale %.2f: Xft.dpi %.0f, display %.0f dpi)",
                  r.w, r.h, r.x, r.y, desktopScale_, xft, ddpi);
    LogInfo(line);
    return {r, full, maximized};
}

bool App::fullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

// Uses the desktop kind of full screen, which keeps the display's mode. The choice is written to
// the preferences only in a run that remembers its window.
void App::ToggleFullscreen() {
    if (!window_) return;
    const bool full = !fullscreen();
    SDL_SetWindowFullscreen(window_, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (rememberWindow_ && Services::Installed()) Services::Get().Prefs().SetInt(WindowPrefs::Fullscreen, full ? 1 : 0);
}

void App::NoteMaximized() {
    if (!rememberWindow_ || !window_ || !Services::Installed()) return;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    // Full screen lies on top of either state; it is kept on its own.
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MINIMIZED)) return;
    Services::Get().Prefs().SetInt(WindowPrefs::Maximized, (flags & SDL_WINDOW_MAXIMIZED) ? 1 : 0);
}

// Only marks the placement as changed and restarts the settling time; PumpEvents writes it once
// the window has been still for half a second, and the destructor writes what is left.
void App::NoteWindowPlacement() {
    if (!rememberWindow_ || !window_) return;
    // Only the window's own size and place are kept: full screen and maximised are states on top.
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED |
                                       SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))
        return;
    placementDirty_ = true;
    placementChangedAt_ = Now();
}

void App::SaveWindowPlacement() {
    if (!placementDirty_ || !window_ || !Services::Installed()) return;
    // Cleared before the state check, so a change overtaken by full screen is dropped and not
    // tried again every frame.
    placementDirty_ = false;
    // Gone full screen (or maximised) since the move was noted: the window's own size is the one
    // already kept, not the screen's.
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED |
                                       SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))
        return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    // A new window is placed by its frame: keep the frame's corner, or every start would move the
    // client area down and right by the borders.
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
        // A client area at 105, 130 under borders of 5 on the left and 30 on top is saved as 100,
        // 100.
        x -= left;
        y -= top;
    }
    auto& prefs = Services::Get().Prefs();
    prefs.SetInt(WindowPrefs::X, x);
    prefs.SetInt(WindowPrefs::Y, y);
    prefs.SetInt(WindowPrefs::W, w);
    prefs.SetInt(WindowPrefs::H, h);
}

void App::ApplyCursor() {
    if (!window_) return;
    // The shape indexes kSystem and cursors_, so the values of the wanted cursor must follow the
    // order of this table.
    const int shape = static_cast<int>(EventSystem::Get().WantedCursor());
    if (shape == cursorShown_) return;
    static constexpr SDL_SystemCursor kSystem[3] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_HAND,
                                                    SDL_SYSTEM_CURSOR_SIZEALL};
    // Each system cursor is created at its first use and kept until the destructor frees it.
    if (!cursors_[shape]) cursors_[shape] = SDL_CreateSystemCursor(kSystem[shape]);
    if (cursors_[shape]) SDL_SetCursor(cursors_[shape]);
    cursorShown_ = shape;
}

App::~App() {
    // First of all, because it needs both the window and the preferences, which are taken down
    // further on.
    SaveWindowPlacement();
    // Tells the components that the game is quitting unless FinishFrame already did, so they hear
    // it once. An App that never started has nobody to tell.
    if (!quitNotified_ && ok_) {
        quitNotified_ = true;
        Scene::SetApplicationQuitting(true);
        Scene::Broadcast(&Component::OnApplicationQuit);
    }
    // Nodes go while services and renderer still exist, so components can use them as they are
    // destroyed.
    Scene::DestroyAll();
    Coroutines::Clear();
    Tweens::Clear();
    EventSystem::Get().Reset();
    if (ownsServices_ && Services::Installed()) Services::Uninstall();
    // The wrapper goes before the SDL renderer it draws with, and that one before the surface or
    // window it draws into.
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    for (SDL_Cursor*& c : cursors_)
        if (c) SDL_FreeCursor(c), c = nullptr;
    Fonts::ClearCache();
    // A newer App may have taken the place; then the pointer is left to it.
    if (g_app == this) g_app = nullptr;
}

Vec2 App::screenSize() const { return renderer_ ? renderer_->outputSize() : Vec2{float(cfg_.width), float(cfg_.height)}; }

void App::RegisterScene(int index, std::string name, std::function<void()> build) {
    scenes_[index] = {std::move(name), std::move(build)};
}

// Inside a frame the change waits for FinishFrame, so no node disappears during its own update; a
// second call in the same frame replaces the first. Outside a frame the scene is built before this
// returns. An unknown index is logged and changes nothing.
void App::LoadScene(int index) {
    if (!scenes_.count(index)) {
        LogError("[App] LoadScene: no scene " + std::to_string(index));
        return;
    }
    pendingScene_ = index;
    if (!inFrame_) FinishFrame();
}

// Only raises the flag: the current frame runs to its end, and FinishFrame announces the quit.
void App::Quit() { quit_ = true; }

void App::SetPaused(bool p) {
    // PumpEvents calls this after every window event, so an unchanged state must not broadcast or
    // save again.
    if (p == paused_) return;
    paused_ = p;
    LogInfo(std::string("[App] ") + (p ? "paused" : "resumed"));
    Scene::BroadcastPause(p);
    // Whatever the player changed survives the app being killed in the background.
    if (p && Services::Installed()) Services::Get().Prefs().Save();
}

void App::PumpEvents() {
    SDL_Event e;
    Vec2 out = screenSize();
    Vec2 scale{1, 1};
    if (window_) {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        // Factor from window points to output pixels, handed on with each event: a window 800
        // points wide with 1600 pixels of output gives 2.
        scale = {out.x / std::max(1, ww), out.y / std::max(1, wh)};
    }
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_APP_WILLENTERBACKGROUND: SetPaused(true); break;
            case SDL_APP_DIDENTERFOREGROUND: SetPaused(false); break;
            case SDL_APP_TERMINATING: quit_ = true; break;
            case SDL_WINDOWEVENT:
                // Desktop: minimised or without focus counts as paused (the player is away).
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_MOVED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        NoteWindowPlacement();
                        NoteScreen();
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED: minimised_ = true; break;
                    case SDL_WINDOWEVENT_LEAVE: EventSystem::Get().MouseLeftWindow(); break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        NoteMaximized();
                        minimised_ = false;
                        break;
                    case SDL_WINDOWEVENT_SHOWN: minimised_ = false; break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focused_ = false;
                        Scene::BroadcastFocus(false);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focused_ = true;
                        Scene::BroadcastFocus(true);
                        break;
                    default: break;
                }
                // Both causes are weighed together: a window restored without focus stays paused
                // until the focus comes back too.
                SetPaused(minimised_ || !focused_);
                break;
            case SDL_DROPFILE:
                if (e.drop.file) {
                    // SDL hands over ownership of the string, so it is copied and freed before the
                    // callback runs.
                    const std::string path = e.drop.file;
                    SDL_free(e.drop.file);
                    if (onDropFile) onDropFile(path);
                }
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_F11 && window_) {
                    // A held key repeats and would flip the window back and forth. The repeats are
                    // swallowed too and never reach the game.
                    if (!e.key.repeat) ToggleFullscreen();
                    break;
                }
                EventSystem::Get().HandleSDLEvent(e, scale, out.y);
                break;
            default: EventSystem::Get().HandleSDLEvent(e, scale, out.y); break;
        }
    }
    if (window_) {
        ApplyCursor();
        // A move or resize settles before it is written down.
        if (placementDirty_) {
            if (Now() - placementChangedAt_ >= 0.5) SaveWindowPlacement();
            else Idle::WakeIn(0.5);
        }
    }
}

// Plays back the queued steps that are due. Each finished step is erased, so i stays 0 and the
// loop ends at a step still to come, at a drag in progress or at an empty queue. Steps with the
// same time are delivered in one frame.
void App::DeliverSynthetic() {
    double now = Time::unscaledTime();
    auto& es = EventSystem::Get();
    for (std::size_t i = 0; i < synth_.size();) {
        SynthStep& s = synth_[i];
        // The small tolerance lets a step through whose time equals the frame's but for rounding.
        if (s.at > now + 1e-9) break;  // in time order
        if (s.kind == 4) {
            // Drag: one move per frame along the line until its end, then the release.
            double span = std::max(1e-6, s.end - s.at);
            // Progress along the line: a drag from 10.0 to 10.5 seconds stands at the halfway
            // point at 10.25, and at 10.6 it is held at the end.
            float t = static_cast<float>(std::min(1.0, (now - s.at) / span));
            es.PointerMove(kSyntheticPointer, Vec2::Lerp(s.pos, s.to, t));
            // The step stays at the front of the queue until the drag is over, holding back
            // everything behind it.
            if (t < 1.f) return;
            es.PointerUp(kSyntheticPointer, s.to);
        } else if (s.kind == 0) {
            es.PointerDown(kSyntheticPointer, s.pos);
        } else if (s.kind == 1) {
            es.PointerMove(kSyntheticPointer, s.pos);
        } else if (s.kind == 2) {
            es.PointerUp(kSyntheticPointer, s.pos);
        } else if (s.kind == 3) {
            es.Key(s.key);
        } else if (s.kind == 5) {
            es.Wheel(s.pos, s.to.x);
        } else if (s.kind == 6) {
            // Steps 6 to 8 use pointer -1, apart from the synthetic finger, so a click goes
            // through hover, press, release and hover as with a mouse.
            es.PointerDown(-1, s.pos);
        } else if (s.kind == 7) {
            es.PointerUp(-1, s.pos);
            es.UpdateHover(s.pos);
        } else if (s.kind == 8) {
            // The same step is a drag while pointer -1 is down and a hover otherwise.
            if (es.IsPointerDown(-1)) es.PointerMove(-1, s.pos);
            else es.UpdateHover(s.pos);
        }
        synth_.erase(synth_.begin() + static_cast<long>(i));
    }
}

// One full frame. The order matters: input comes before the updates that react to it, coroutines
// and tweens run between Update and LateUpdate, and destruction and scene changes wait until after
// rendering. start is when the frame began and serves only the statistics.
void App::Frame(float dt, double start, bool afterIdle) {
    inFrame_ = true;
    // A time step is normally capped so that a hitch does not make things jump. After a planned
    // sleep the cap is raised to dt itself, so the clock keeps up with the time slept and timed
    // wake-ups fall due.
    Time::Advance(dt, afterIdle ? std::max(dt, Time::kMaxDeltaTime) : Time::kMaxDeltaTime);
    EventSystem::Get().BeginFrame();
    PumpEvents();
    // Screens are laid out before anything reads their sizes this frame.
    if (renderer_) {
        Vec2 out = screenSize();
        for (auto& r : Scene::Roots())
            if (auto* c = r->GetComponent<Canvas>(); c && c->enabled() && !r->IsDestroyed()) c->Layout(out);
    }
    DeliverSynthetic();
    RunPollers();
    float udt = Time::unscaledDeltaTime();
    float sdt = Time::deltaTime();
    (void)udt;
    Scene::UpdatePass(sdt);
    Coroutines::Tick();
    Tweens::Tick();
    Scene::StartPending();
    Scene::LateUpdatePass(sdt);
    double engineEnd = Now();
    // Reset after the engine part, so textMs leaves out layout done during the updates.
    ResetTextLayoutSeconds();
    if (renderer_) {
        renderer_->RenderFrame();
        if (afterRender) afterRender();
        if (window_) SDL_RenderPresent(sdlRenderer_);
    }
    double renderEnd = Now();
    FinishFrame();
    inFrame_ = false;
    ++framesDrawn_;
    if (settleFrames_ > 0) --settleFrames_;
    // Taken once everything in the frame has had its chance to ask for another frame or a wake-up
    // time. IdleAfterFrame judges by these two values.
    Idle::Request req = Idle::Take();
    idleAwake_ = req.awake;
    idleWakeAt_ = req.wakeAt;
    stats_.engineMs = static_cast<float>((engineEnd - start) * 1000);
    stats_.renderMs = static_cast<float>((renderEnd - engineEnd) * 1000);
    stats_.textMs = static_cast<float>(TextLayoutSeconds() * 1000);
    stats_.frameMs = static_cast<float>((Now() - start) * 1000);
    // Moves 5 percent of the way to each new value: from 10 ms, a frame of 20 ms gives 10.5. The
    // first value is taken whole.
    auto smooth = [](float& s, float v) { s = s <= 0 ? v : s + (v - s) * 0.05f; };
    smooth(stats_.smoothEngineMs, stats_.engineMs);
    smooth(stats_.smoothRenderMs, stats_.renderMs);
    smooth(stats_.smoothFrameMs, stats_.frameMs);
}

// The end of a frame, also run directly by LoadScene between frames. Nothing is being updated or
// drawn here, so nodes can be deleted.
void App::FinishFrame() {
    Scene::ProcessDestroyQueue();
    if (pendingScene_ >= 0) {
        int idx = pendingScene_;
        // Cleared before build runs, so a scene that asks for yet another one while being built
        // has its request kept.
        pendingScene_ = -1;
        // Before the old nodes go, so the event system does not hold on to any of them.
        EventSystem::Get().Reset();
        Scene::DestroyAllButSurvivors();
        activeScene_ = idx;
        LogInfo("[App] scene " + std::to_string(idx) + " " + scenes_[idx].name);
        scenes_[idx].build();
        // A new scene lays itself out and starts over its first frames.
        settleFrames_ = 3;
    }
    // Comes after a scene change, so a scene built in the last frame hears of the quit as well.
    if (quit_ && !quitNotified_) {
        quitNotified_ = true;
        Scene::SetApplicationQuitting(true);
        Scene::Broadcast(&Component::OnApplicationQuit);
    }
}

void App::Step(float dt) {
    if (!ok_) return;
    Frame(dt, Now());
}

void App::StepFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i) Step(dt);
}

void App::StepSeconds(float seconds, float dt) {
    // At least one frame. The small deduction absorbs rounding: 1 second in steps of 1/60 may come
    // out a hair above 60 and would otherwise take 61 frames.
    int n = std::max(1, static_cast<int>(std::ceil(seconds / dt - 1e-4)));
    StepFrames(n, dt);
}

// Whether the loop may sleep after this frame, and until when at the latest. wakeAt is on the
// unscaled clock and negative when nothing is timed; it is written only when the answer is true.
bool App::IdleAfterFrame(double* wakeAt) const {
    double at = idleWakeAt_;
    auto earliest = [&at](double t) {
        if (t >= 0 && (at < 0 || t < at)) at = t;
    };
    // An afterRender callback counts as work for every frame, so the loop does not sleep while one
    // is set.
    if (idleAwake_ || settleFrames_ > 0 || pendingScene_ >= 0 || !synth_.empty() || afterRender) return false;
    if (Tweens::Count() > 0 || Coroutines::NeedsNextFrame()) return false;
    // A held pointer may turn into a long press or a drag at any moment.
    if (EventSystem::Get().PointerCount() > 0) return false;
    earliest(Coroutines::NextTimedWake());
    if (wakeAt) *wakeAt = at;
    return true;
}

// Runs frames until the game quits or maxSeconds have passed; 0 or less sets no limit. Returns 1
// only when the App never came up.
int App::Run(double maxSeconds) {
    if (!ok_) return 1;
    const double runStart = Now();
    double last = runStart;
    const double target = 1.0 / std::max(1.f, cfg_.targetFps);
    bool afterIdle = false;
    while (!quit_) {
        double start = Now();
        if (maxSeconds > 0 && start - runStart >= maxSeconds) break;
        float dt = static_cast<float>(start - last);
        last = start;
        Frame(dt, start, afterIdle);
        afterIdle = false;
        // A headless run has no display to keep pace with, so it neither sleeps nor delays.
        if (cfg_.headless) continue;
        double wakeAt = -1;
        if (cfg_.sleepWhenIdle && !quit_ && IdleAfterFrame(&wakeAt)) {
            // Nothing moves: wait for the next event or the earliest wake-up; the event stays
            // queued for the next frame.
            double wait = wakeAt < 0 ? 3600.0 : wakeAt - Time::unscaledTime();
            if (maxSeconds > 0) wait = std::min(wait, maxSeconds - (Now() - runStart));
            // A wake-up already due, or a millisecond away, goes straight to the next frame, which
            // then keeps the normal cap on its time step.
            if (wait > 0.001) {
                ++idleWaits_;
                SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(wait * 1000)));
                afterIdle = true;
            }
            continue;
        }
        // 60 Hz target when vsync is off or unavailable.
        double spent = Now() - start;
        // At a target of 60 a frame has 16.7 ms: after 5 ms of work this sleeps 11, the fraction
        // cut off. When vsync has already used up the time there is no delay.
        if (spent < target) SDL_Delay(static_cast<Uint32>((target - spent) * 1000));
    }
    return 0;
}

// A window is only asked for its new size; the resulting event updates the rest. A headless output
// cannot grow, so its surface and renderers are torn down, users before what they use, and built
// anew.
void App::Resize(int w, int h) {
    if (!cfg_.headless || w <= 0 || h <= 0) {
        if (window_) SDL_SetWindowSize(window_, w, h);
        return;
    }
    cfg_.width = w;
    cfg_.height = h;
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
    sdlRenderer_ = nullptr;
    // If the new output cannot be made, Step does nothing from here on.
    ok_ = CreateOutput();
    if (ok_ && cfg_.headlessDpi <= 0) ScreenShape::SetPixelsPerDp(HeadlessDpi(w, h) / ScreenShape::DpPerInch);
}

bool App::Screenshot(const std::string& path) {
    if (!sdlRenderer_) return false;
    Vec2 s = screenSize();
    int w = static_cast<int>(s.x), h = static_cast<int>(s.y);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!shot) return false;
    // Reads the output itself and not a texture that may still be set as the target.
    SDL_SetRenderTarget(sdlRenderer_, nullptr);
    bool ok = SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
    if (ok) {
        // Opaque screenshots: the window has no alpha.
        auto* px = static_cast<Uint32*>(shot->pixels);
        // A single run over w * h pixels works because rows of a 32-bit surface have no padding.
        for (int i = 0; i < w * h; ++i) px[i] |= 0xFF000000u;
        std::filesystem::path p(path);
        std::error_code ec;
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
        // Written beside the target and renamed, so a reader never finds a half-written picture
        // under the final name.
        std::string tmp = path + ".tmp";
        ok = IMG_SavePNG(shot, tmp.c_str()) == 0;
        if (ok) {
            std::filesystem::rename(tmp, path, ec);
            ok = !ec;
        }
    }
    SDL_FreeSurface(shot);
    if (!ok) LogError("[App] screenshot failed: " + path);
    return ok;
}

// Screen pixels per design unit, from the first active root with an overlay canvas: its scaler's
// answer if it has one, else the canvas's own factor. Without such a root the design is taken as
// 1080 wide, so a 540 pixel screen gives 0.5.
float App::designScale() const {
    for (auto& r : Scene::Roots()) {
        if (r->IsDestroyed() || !r->activeSelf()) continue;
        auto* c = r->GetComponent<Canvas>();
        if (c && c->renderMode == Canvas::RenderMode::ScreenSpaceOverlay) {
            if (auto* sc = r->GetComponent<CanvasScaler>()) return sc->ScaleFor(screenSize());
            return c->scaleFactor();
        }
    }
    return screenSize().x / 1080.f;
}

// Design points count from the top left, screen points from the bottom left. At scale 0.5 on a
// screen 960 high, 100, 200 becomes 50, 860.
Vec2 App::DesignToScreen(Vec2 d) const {
    float s = designScale();
    return {d.x * s, screenSize().y - d.y * s};
}

bool App::NodeScreenCorners(const Node* n, Vec2 out[4], bool layout) const {
    // Overlay canvases keep world space in pixels; other content is seen through the main camera.
    Node* root = const_cast<Node*>(n)->root();
    auto* canvas = root->GetComponent<Canvas>();
    // Brings the corners up to date after changes since the last frame. DumpNodeTree passes false
    // because it lays out each root once itself, not once per node.
    if (canvas && layout) canvas->Layout(screenSize());
    n->GetWorldCorners(out);
    if (!canvas || canvas->renderMode != Canvas::RenderMode::ScreenSpaceOverlay) {
        Camera* cam = Camera::main();
        // Without a main camera the corners cannot be placed on the screen; out then holds world
        // positions and must not be used.
        if (!cam) return false;
        for (int i = 0; i < 4; ++i) out[i] = cam->WorldToScreenPoint(out[i]);
    }
    return true;
}

bool App::NodeScreenCenter(const std::string& path, Vec2* out) const {
    Node* n = Scene::FindByPath(path);
    if (!n) return false;
    Vec2 c[4];
    if (!NodeScreenCorners(n, c)) return false;
    *out = {(c[0].x + c[1].x + c[2].x + c[3].x) / 4, (c[0].y + c[1].y + c[2].y + c[3].y) / 4};
    return true;
}

bool App::NodeShown(const std::string& path) const {
    const Node* n = Scene::FindByPath(path);
    return n && !n->IsDestroyed() && n->activeInHierarchy();
}

// Lists every node that is not destroyed as JSON, parents before their children, inactive ones
// included and marked so. A node whose corners cannot be found gets a null rect.
std::string App::DumpNodeTree() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    const float s = designScale();
    const float h = screenSize().y;
    auto round1 = [](float v) { return std::round(v * 10.f) / 10.f; };
    std::function<void(const Node*)> walk = [&](const Node* n) {
        if (n->IsDestroyed()) return;
        nlohmann::ordered_json e;
        e["path"] = Scene::PathOf(n);
        e["name"] = n->name();
        e["active"] = n->activeInHierarchy();
        Vec2 c[4];
        if (NodeScreenCorners(n, c, false) && s > 0) {
            float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
            for (auto& p : c) {
                // The corners may be turned or come through a camera, so the rect is the upright
                // box around all four.
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
            // Screen pixels are y-up; design units run from the top left, like `tap X Y`.
            e["rect"] = {round1(x0 / s), round1((h - y1) / s), round1((x1 - x0) / s), round1((y1 - y0) / s)};
        } else {
            e["rect"] = nullptr;
        }
        if (auto* t = n->GetComponent<Text>()) {
            e["text"] = t->text();
            // The size its letters are drawn at, in density-independent pixels (screen pixels over the
            // desktop's scale).
            if (t->DrawnPixelSize() > 0) e["fontDp"] = round1(t->DrawnPixelSize() / std::max(0.01f, desktopScale_));
        }
        list.push_back(std::move(e));
        for (auto& ch : n->children()) walk(ch.get());
    };
    for (auto& r : Scene::Roots()) {
        if (auto* canvas = r->GetComponent<Canvas>(); canvas && !r->IsDestroyed()) canvas->Layout(screenSize());
        walk(r.get());
    }
    return list.dump(1);
}

// Each Queue call starts at the present or at the end of the last queued step, whichever is later,
// so gestures play one after another however fast they are queued. Points are in screen pixels. A
// tap is held for 0.05 seconds, about three frames at 60 a second.
void App::QueueTap(Vec2 p) {
    double t = std::max(Time::unscaledTime(), synth_.empty() ? 0.0 : synth_.back().end);
    synth_.push_back({t, 0, p, p, t});
    synth_.push_back({t + 0.05, 2, p, p, t + 0.05});
}

void App::QueueClick(Vec2 p) {
    double t = std::max(Time::unscaledTime(), synth_.empty() ? 0.0 : synth_.back().end);
    synth_.push_back({t, 8, p, p, t});
    synth_.push_back({t, 6, p, p, t});
    synth_.push_back({t + 0.05, 7, p, p, t + 0.05});
}

void App::QueueHover(Vec2 p) {
    double t = std::max(Time::unscaledTime(), synth_.empty() ? 0.0 : synth_.back().end);
    synth_.push_back({t, 8, p, p, t});
}

void App::QueueDrag(Vec2 a, Vec2 b, float seconds) {
    double t = std::max(Time::unscaledTime(), synth_.empty() ? 0.0 : synth_.back().end);
    // At least one frame long, so the span DeliverSynthetic divides by is never zero here. Queued
    // at 10.0 for 0.5 seconds, the finger goes down at 10.0 and moves from about 10.017 to 10.517.
    seconds = std::max(seconds, 1.f / 60.f);
    synth_.push_back({t, 0, a, a, t});
    synth_.push_back({t + 1.0 / 60.0, 4, a, b, t + 1.0 / 60.0 + seconds});
}

void App::QueueLongPress(Vec2 p, float seconds) {
    double t = std::max(Time::unscaledTime(), synth_.empty() ? 0.0 : synth_.back().end);
    synth_.push_back({t, 0, p, p, t});
    synth_.push_back({t + seconds, 2, p, p, t + seconds});
}

void App::QueueKey(const std::string& name) {
    double t = std::max(Time::unscaledTime(), synth_.empty() ? 0.0 : synth_.back().end);
    SynthStep s{t, 3, {}, {}, t};
    s.key = name;
    synth_.push_back(s);
}

void App::QueueWheel(Vec2 p, float notches) {
    double t = std::max(Time::unscaledTime(), synth_.empty() ? 0.0 : synth_.back().end);
    // A wheel step has no end point, so to.x carries the notches to DeliverSynthetic.
    synth_.push_back({t, 5, p, {notches, 0}, t});
}

namespace {
void StepUntilIdle(App& app) {
    // Stops after 7200 frames, so a queue that never empties cannot hang the caller.
    for (int guard = 0; guard < 60 * 120 && app.SyntheticBusy(); ++guard) app.Step();
    // One more frame, so that what the last input set off is carried out before the caller looks.
    app.Step();
}
}  // namespace

// Takes design units and blocks until the gesture has been played, stepping frames itself. It is
// therefore meant for use between frames, not from within one.
void App::Tap(Vec2 design) {
    QueueTap(DesignToScreen(design));
    StepUntilIdle(*this);
}
void App::Click(Vec2 design) {
    QueueClick(DesignToScreen(design));
    StepUntilIdle(*this);
}

void App::Hover(Vec2 design) {
    QueueHover(DesignToScreen(design));
    StepUntilIdle(*this);
}

// Aims at the node's centre, already in screen pixels, so no design conversion is made. The press
// goes through the normal event path, and whatever lies on top there may receive it. False means
// only that no position was found.
bool App::Tap(const std::string& path) {
    Vec2 p;
    if (!NodeScreenCenter(path, &p)) {
        LogWarning("[App] tap: no node " + path);
        return false;
    }
    QueueTap(p);
    StepUntilIdle(*this);
    return true;
}
void App::Drag(Vec2 a, Vec2 b, float seconds) {
    QueueDrag(DesignToScreen(a), DesignToScreen(b), seconds);
    StepUntilIdle(*this);
}
void App::LongPress(Vec2 design, float seconds) {
    QueueLongPress(DesignToScreen(design), seconds);
    StepUntilIdle(*this);
}
void App::Key(const std::string& name) {
    QueueKey(name);
    StepUntilIdle(*this);
}

}  // namespace Quorvel::Engine

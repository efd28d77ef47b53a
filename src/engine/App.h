#pragma once
// The application: SDL window and renderer (or a headless software surface), the frame loop, the
// scenes and the synthetic input of headless runs.
//
//   App app({.headless = true, .width = 1080, .height = 1920});
//   app.RegisterScene(0, "Launch", [] { BuildLaunch(); });
//   app.LoadScene(0);
//   app.Step();                       // one frame of 1/60 s
//   app.Tap("Canvas/Panel/OkButton"); // presses and releases over a few frames
//   app.Screenshot("shot.png");
//
// Frame order: input events, pollers, Update, coroutines, tweens, pending Start, LateUpdate,
// render, then destruction of what was destroyed and the pending scene load.
#include <SDL.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/WindowPlacement.h"

namespace Quorvel::Engine {

class Renderer;

struct AppConfig {
    std::string title = "Quorvel";
    // Window size (desktop) or surface size (headless), pixels. A window of 0 x 0 picks its own: the
    // size and place it had last time (preferences), else a phone-shaped window that fits the
    // display at the desktop's scale (engine/WindowPlacement.h).
    int width = 540;
    int height = 960;
    bool headless = false;
    std::string assetsDir;   // empty: beside the binary, then the installed location
    bool vsync = true;
    float targetFps = 60;
    // Engine services (HTTP, files, decoding, preferences, archives, system facts): the App installs
    // a desktop set when asked, saves preferences on pause and uninstalls it when it ends.
    bool installServices = false;
    std::string dataDir;     // empty: SDL's pref path
    // Headless runs pretend a device: dots per inch of the pretended screen (0: a phone below a
    // short side of 1400 pixels, 420 dpi; a tablet above it, 264 dpi).
    float headlessDpi = 0;
    // A window's loop waits on the event queue while nothing moves (engine/Idle.h) instead of
    // drawing 60 frames a second; headless runs are stepped by their caller and never wait.
    bool sleepWhenIdle = true;
};

struct FrameStats {
    float frameMs = 0;        // last frame, wall time
    float engineMs = 0;       // last frame, engine CPU work before rendering
    float renderMs = 0;       // last frame, drawing and presenting
    float textMs = 0;         // part of renderMs spent shaping and rasterising new text
    float smoothFrameMs = 0;  // exponentially smoothed (about 20 frames)
    float smoothEngineMs = 0;
    float smoothRenderMs = 0;
    float fps() const { return smoothFrameMs > 0 ? 1000.f / smoothFrameMs : 0.f; }
};

class App {
public:
    explicit App(AppConfig cfg = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    static App* Instance();

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    const AppConfig& config() const { return cfg_; }
    bool headless() const { return cfg_.headless; }
    const std::string& assetsDir() const { return assetsDir_; }
    Renderer* renderer() const { return renderer_.get(); }
    SDL_Window* window() const { return window_; }
    Vec2 screenSize() const;  // output pixels
    // The desktop's scale (1 headless): what the window was sized for, and its pixels per dp.
    float desktopScale() const { return desktopScale_; }
    // F11: full screen on the window's display and back.
    void ToggleFullscreen();
    bool fullscreen() const;

    // Scenes by index. Loading happens at the end of the current frame (at once when no frame is
    // running): every root not marked DontDestroyOnLoad is destroyed, then the builder runs.
    void RegisterScene(int index, std::string name, std::function<void()> build);
    void LoadScene(int index);
    int activeScene() const { return activeScene_; }
    bool HasScene(int index) const { return scenes_.count(index) != 0; }

    // The loop. Run() blocks until quit (window mode: measured time, 60 Hz target, waiting on the
    // event queue while idle); with maxSeconds > 0 it also returns once that much time has passed.
    int Run(double maxSeconds = 0);
    // After the last frame: nothing moves and the loop may wait until the next event or `*wakeAt`
    // (unscaled time; -1 when no wake-up is due).
    bool IdleAfterFrame(double* wakeAt) const;
    void SetSleepWhenIdle(bool on) { cfg_.sleepWhenIdle = on; }
    // Frames the window loop drew and times it waited on the event queue (diagnostics, benches).
    std::uint64_t framesDrawn() const { return framesDrawn_; }
    std::uint64_t idleWaits() const { return idleWaits_; }
    // One frame of dt seconds (headless and tests).
    void Step(float dt = 1.f / 60.f);
    void StepFrames(int frames, float dt = 1.f / 60.f);
    void StepSeconds(float seconds, float dt = 1.f / 60.f);
    void Quit();
    bool quitRequested() const { return quit_; }
    bool paused() const { return paused_; }
    // Pause/resume notification (the window and the mobile background events call this).
    void SetPaused(bool paused);
    const FrameStats& stats() const { return stats_; }
    // Runs after each frame is drawn, before it is shown (screenshots of exactly that frame).
    std::function<void()> afterRender;
    // A file dropped on the window (its local path).
    std::function<void(const std::string&)> onDropFile;

    // Headless surface size change (a new output).
    void Resize(int width, int height);
    bool Screenshot(const std::string& pngPath);

    // Design canvas <-> screen. Design units: origin top-left, x right, y down, 1080 wide when the
    // screen matches the width (the scale of the first overlay canvas).
    float designScale() const;
    Vec2 DesignToScreen(Vec2 design) const;
    // Screen point (pixels, y-up) of a node's rectangle centre; false when the node is missing.
    // The path is resolved by Scene::FindByPath, the path the dump below writes.
    bool NodeScreenCenter(const std::string& path, Vec2* out) const;
    // The node at `path` exists and is active with all its parents.
    bool NodeShown(const std::string& path) const;
    // The live node tree, every root of the scene in order and each subtree depth first, as a
    // JSON list: {"path", "name", "active" (shown: active in the hierarchy), "rect" [x, y, w, h]
    // in design units from the top left, "text" for nodes with a Text}.
    std::string DumpNodeTree() const;

    // Synthetic input, delivered by the frame loop. Queue* return at once; the plain forms step the
    // clock (headless) until the gesture is over.
    void QueueTap(Vec2 screen);
    void QueueDrag(Vec2 from, Vec2 to, float seconds);
    void QueueLongPress(Vec2 screen, float seconds = 1.f);
    void QueueKey(const std::string& name);
    void QueueWheel(Vec2 screen, float notches);
    // The mouse: a click of the primary button, and a move with no button held (the pointer stays
    // where it was put, as a mouse does).
    void QueueClick(Vec2 screen);
    void QueueHover(Vec2 screen);
    bool SyntheticBusy() const { return !synth_.empty(); }
    void Tap(Vec2 design);
    bool Tap(const std::string& path);
    void Drag(Vec2 fromDesign, Vec2 toDesign, float seconds);
    void LongPress(Vec2 design, float seconds = 1.f);
    void Key(const std::string& name);
    void Click(Vec2 design);
    void Hover(Vec2 design);

private:
    void Frame(float dt, double frameStart, bool afterIdle = false);
    void PumpEvents();
    void DeliverSynthetic();
    void FinishFrame();
    bool CreateOutput();
    // The four corners of a node's rectangle in screen pixels (y-up); false without a camera for
    // world content.
    bool NodeScreenCorners(const Node* n, Vec2 out[4], bool layout = true) const;
    bool OpenWindow();
    WindowPlacement PlaceWindow();
    void NoteWindowPlacement();
    void NoteMaximized();  // the maximised state, for the next start
    // Tells the density (engine/ScreenShape.h) and the services' screen what the output is now.
    void NoteScreen();
    void SaveWindowPlacement();
    void ApplyCursor();

    AppConfig cfg_;
    bool ok_ = false;
    std::string error_;
    std::string assetsDir_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // headless target
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    struct SceneEntry {
        std::string name;
        std::function<void()> build;
    };
    std::map<int, SceneEntry> scenes_;
    int activeScene_ = -1;
    int pendingScene_ = -1;
    bool inFrame_ = false;
    bool quit_ = false;
    bool quitNotified_ = false;
    bool ownsServices_ = false;
    bool paused_ = false;
    bool minimised_ = false, focused_ = true;
    FrameStats stats_;
    bool idleAwake_ = true;     // what the last frame asked of the idle loop (engine/Idle.h)
    double idleWakeAt_ = -1;
    int settleFrames_ = 0;      // frames drawn regardless after a scene load
    std::uint64_t framesDrawn_ = 0, idleWaits_ = 0;
    float desktopScale_ = 1;
    bool rememberWindow_ = false;     // the window picked its own size: keep it for next time
    bool placementDirty_ = false;
    double placementChangedAt_ = 0;
    SDL_Cursor* cursors_[3] = {nullptr, nullptr, nullptr};
    int cursorShown_ = 0;
    struct SynthStep {
        double at;  // unscaled time
        int kind;   // 0 down, 1 move, 2 up, 3 key, 4 drag (interpolated moves), 5 wheel (pos, to.x notches),
                    // 6 mouse down, 7 mouse up, 8 mouse move
        Vec2 pos, to;
        double end;
        std::string key = {};
    };
    std::vector<SynthStep> synth_;
};

}  // namespace Quorvel::Engine

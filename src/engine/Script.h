#pragma once
// QA scripts: one step a line, run by the frame loop (headless or in a window).
//   wait SECONDS            let the app run
//   tap X Y                 tap at a design point (1080 units wide, origin top-left, y down)
//   tap PATH                tap the centre of a node ("Canvas/Panel/OkButton"); each step of the
//                           path takes the first node of that name, "Name[k]" the k-th namesake
//                           (from 0); the paths of `dump` are in this form
//   drag X1 Y1 X2 Y2 SECS   press, move in a straight line for SECS, release
//   longpress X Y           press for one second
//   click X Y | click PATH  a click of the mouse at a design point or a node (the mouse stays there)
//   hover X Y | hover PATH  the mouse moved there, no button held
//   wheel X Y NOTCHES       the mouse wheel at a point (positive: away from the player, zooms in)
//   key NAME                a key press ("Escape" is also the Android back key)
//   screenshot FILE         PNG of the frame just drawn
//   drop FILE               a file dropped on the window (as the desktop delivers it)
//   waitfor PATH SECONDS    run until the node PATH is shown (active with its parents), at most
//                           SECONDS of wall-clock time, else the script fails: for what waits on
//                           the network or the disk, which frames of simulated time do not pace
//   dump FILE               the live node tree as a JSON list (App::DumpNodeTree): path, name,
//                           active, rect [x, y, w, h] in design units, text
//   quit                    end the program
// Blank lines and lines starting with '#' are skipped.
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::Engine {

class App;

struct ScriptStep {
    enum class Kind { Wait, TapPoint, TapPath, Drag, LongPress, Key, Screenshot, Dump, Quit, Wheel, Drop, WaitFor, Click, Hover };
    Kind kind = Kind::Wait;
    float v[5] = {0, 0, 0, 0, 0};
    std::string text;
    int line = 0;
};

struct ParsedScript {
    std::vector<ScriptStep> steps;
    std::string error;  // "line N: ..." when the script is malformed
    bool ok() const { return error.empty(); }
};

ParsedScript ParseScript(std::string_view text);

class ScriptRunner {
public:
    ScriptRunner(App& app, std::vector<ScriptStep> steps);
    // Called once a frame after drawing; advances through the steps.
    void Tick();
    bool done() const { return done_; }
    // 0 when every step ran; 1 when a step failed (error() says which).
    int exitCode() const { return error_.empty() ? 0 : 1; }
    const std::string& error() const { return error_; }

private:
    App& app_;
    std::vector<ScriptStep> steps_;
    std::size_t next_ = 0;
    bool started_ = false;
    double waitUntil_ = 0;
    double wallDeadline_ = 0;  // of a waitfor, in wall-clock seconds
    bool done_ = false;
    std::string error_;
};

// Runs a script headless: steps frames of 1/60 s until it ends. Returns the exit code.
int RunScriptHeadless(App& app, const std::vector<ScriptStep>& steps);

}  // namespace Quorvel::Engine

/*
 * Turns script text into a list of steps and plays them one at a time against the App. Parsing
 * stops at the first malformed line and clears the list, so a caller gets either all the steps or
 * an error. The runner is a small state machine: Tick starts a step once, queuing input or setting
 * a time limit, then looks at it again each frame until it has finished. A headless run hooks Tick
 * to the App's afterRender and steps frames until the runner is done.
 */
#include "engine/Script.h"

#include <cctype>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "base/FileSystem.h"

namespace Quorvel::Engine {

namespace {
// Each token must be a number to its last character and finite, so "12px", "nan" and "1e99"
// (infinite as a float) all fail. Numbers read before the bad token stay in out.
bool ReadFloats(std::istringstream& in, float* out, int n) {
    for (int i = 0; i < n; ++i) {
        std::string tok;
        if (!(in >> tok)) return false;
        char* end = nullptr;
        float v = std::strtof(tok.c_str(), &end);
        if (!end || *end != '\0' || !std::isfinite(v)) return false;
        out[i] = v;
    }
    return true;
}
// The rest of the line without the blanks around it (names and paths may hold spaces).
std::string RestOfLine(std::istringstream& in) {
    std::string text;
    std::getline(in, text);
    auto b = text.find_first_not_of(" \t");
    text = b == std::string::npos ? "" : text.substr(b);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}
// Reads a token to find out, so it has to be the last check on a stream. Trailing blanks count as
// nothing.
bool NothingLeft(std::istringstream& in) {
    std::string rest;
    return !(in >> rest);
}
// A steady clock does not move when the system time is changed. Its start is arbitrary, so only
// differences between two readings mean anything.
double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

ParsedScript ParseScript(std::string_view text) {
    ParsedScript out;
    std::istringstream lines{std::string(text)};
    std::string line;
    int no = 0;
    // Callers return "fail(...), out": the comma runs fail first, so the result already holds the
    // error and no steps. The number is captured by reference and is that of the line being read.
    auto fail = [&](const std::string& why) {
        out.error = "line " + std::to_string(no) + ": " + why;
        out.steps.clear();
    };
    while (std::getline(lines, line)) {
        ++no;
        // Without this a script with Windows line ends would carry the '\r' into the file and key
        // names, as RestOfLine trims only spaces and tabs.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string cmd;
        // An indented '#' still starts a comment, but one after a command does not: "wait 1 #
        // pause" is refused for what follows the number.
        if (!(in >> cmd) || cmd[0] == '#') continue;
        ScriptStep s;
        s.line = no;
        using K = ScriptStep::Kind;
        if (cmd == "wait") {
            s.kind = K::Wait;
            if (!ReadFloats(in, s.v, 1) || s.v[0] < 0 || !NothingLeft(in)) return fail("wait SECONDS"), out;
        } else if (cmd == "tap") {
            std::string rest;
            std::getline(in, rest);
            // A failed ReadFloats has already eaten tokens, so each reading of the arguments gets
            // a fresh stream over the same text. The numbers go to xy first, which leaves s.v at
            // zero when the argument turns out to be a path.
            std::istringstream r(rest);
            float xy[2];
            if (ReadFloats(r, xy, 2) && NothingLeft(r)) {
                s.kind = K::TapPoint;
                s.v[0] = xy[0];
                s.v[1] = xy[1];
            } else {
                std::istringstream p(rest), q(rest);
                float lone;
                // A lone number is a coordinate with its partner missing, not a root named "12".
                if (!(p >> s.text) || !NothingLeft(p) || (ReadFloats(q, &lone, 1) && NothingLeft(q)))
                    return fail("tap X Y or tap PATH"), out;
                s.kind = K::TapPath;
            }
        } else if (cmd == "drag") {
            s.kind = K::Drag;
            if (!ReadFloats(in, s.v, 5) || s.v[4] < 0 || !NothingLeft(in)) return fail("drag X1 Y1 X2 Y2 SECONDS"), out;
        } else if (cmd == "longpress") {
            s.kind = K::LongPress;
            if (!ReadFloats(in, s.v, 2) || !NothingLeft(in)) return fail("longpress X Y"), out;
        } else if (cmd == "click" || cmd == "hover") {
            s.kind = cmd == "click" ? K::Click : K::Hover;
            std::string rest;
            std::getline(in, rest);
            std::istringstream r(rest);
            if (!ReadFloats(r, s.v, 2) || !NothingLeft(r)) {
                // Or the centre of a node, as for tap.
                std::istringstream p(rest);
                // A failed read may have left a first coordinate here. In click and hover a path
                // may not begin with a digit, so "click 5" is refused as a point with one number
                // missing.
                s.v[0] = s.v[1] = 0;
                if (!(p >> s.text) || !NothingLeft(p) || std::isdigit(static_cast<unsigned char>(s.text[0])))
                    return fail(cmd + " X Y or " + cmd + " PATH"), out;
            }
        } else if (cmd == "wheel") {
            s.kind = K::Wheel;
            if (!ReadFloats(in, s.v, 3) || !NothingLeft(in)) return fail("wheel X Y NOTCHES"), out;
        } else if (cmd == "key") {
            s.kind = K::Key;
            // SDL key names may hold a space ("Keypad +").
            s.text = RestOfLine(in);
            if (s.text.empty()) return fail("key NAME"), out;
        } else if (cmd == "drop") {
            s.kind = K::Drop;
            s.text = RestOfLine(in);
            if (s.text.empty()) return fail("drop FILE"), out;
        } else if (cmd == "screenshot" || cmd == "dump") {
            s.kind = cmd == "dump" ? K::Dump : K::Screenshot;
            s.text = RestOfLine(in);
            if (s.text.empty()) return fail(cmd + " FILE"), out;
        } else if (cmd == "waitfor") {
            s.kind = K::WaitFor;
            // The path is a single token, as in tap and click, so it cannot contain a blank.
            if (!(in >> s.text) || !ReadFloats(in, s.v, 1) || s.v[0] < 0 || !NothingLeft(in))
                return fail("waitfor PATH SECONDS"), out;
        } else if (cmd == "quit") {
            s.kind = K::Quit;
            if (!NothingLeft(in)) return fail("quit takes nothing"), out;
        } else {
            return fail("unknown step '" + cmd + "'"), out;
        }
        out.steps.push_back(std::move(s));
    }
    return out;
}

ScriptRunner::ScriptRunner(App& app, std::vector<ScriptStep> steps) : app_(app), steps_(std::move(steps)) {}

// One call can run several steps: a wait that is over, a screenshot or a dump goes straight on to
// the next step, so two screenshots in a row show the same frame. The other steps end the call
// even when they finish at once.
void ScriptRunner::Tick() {
    using K = ScriptStep::Kind;
    while (!done_) {
        if (next_ >= steps_.size()) {
            done_ = true;
            return;
        }
        ScriptStep& s = steps_[next_];
        double now = Time::unscaledTime();
        // The step is looked at again on later frames until it finishes. This flag keeps its input
        // from being queued a second time.
        if (!started_) {
            started_ = true;
            if (s.kind != K::Wait && s.kind != K::Screenshot && s.kind != K::Dump) {
                // Where a run stood when it was stopped or failed: the input steps on the game's clock.
                char at[32];
                std::snprintf(at, sizeof at, "%.3f", now);
                LogInfo("[Script] line " + std::to_string(s.line) + " at " + at + " s");
            }
            switch (s.kind) {
                case K::Wait: waitUntil_ = now + s.v[0]; break;
                case K::WaitFor: wallDeadline_ = WallSeconds() + s.v[0]; break;
                case K::TapPoint: app_.QueueTap(app_.DesignToScreen({s.v[0], s.v[1]})); break;
                case K::TapPath: {
                    Vec2 p;
                    // The node is looked up when the step starts, not when the script is parsed,
                    // so a tap can aim at something that an earlier step brought up.
                    if (!app_.NodeScreenCenter(s.text, &p)) {
                        error_ = "line " + std::to_string(s.line) + ": no node " + s.text;
                        LogError("[Script] " + error_);
                        done_ = true;
                        return;
                    }
                    app_.QueueTap(p);
                    break;
                }
                case K::Drag:
                    app_.QueueDrag(app_.DesignToScreen({s.v[0], s.v[1]}), app_.DesignToScreen({s.v[2], s.v[3]}), s.v[4]);
                    break;
                case K::LongPress: app_.QueueLongPress(app_.DesignToScreen({s.v[0], s.v[1]}), 1.f); break;
                case K::Click:
                case K::Hover: {
                    // Non-empty text marks the path form. The point worked out from the zero
                    // coordinates is then replaced by the node's centre.
                    Vec2 p = app_.DesignToScreen({s.v[0], s.v[1]});
                    if (!s.text.empty() && !app_.NodeScreenCenter(s.text, &p)) {
                        error_ = "line " + std::to_string(s.line) + ": no node " + s.text;
                        LogError("[Script] " + error_);
                        done_ = true;
                        return;
                    }
                    if (s.kind == K::Click) app_.QueueClick(p);
                    else app_.QueueHover(p);
                    break;
                }
                case K::Key: app_.QueueKey(s.text); break;
                case K::Wheel: app_.QueueWheel(app_.DesignToScreen({s.v[0], s.v[1]}), s.v[2]); break;
                case K::Screenshot:
                    if (!app_.Screenshot(s.text)) {
                        error_ = "line " + std::to_string(s.line) + ": cannot write " + s.text;
                        done_ = true;
                        return;
                    }
                    LogInfo("[Script] screenshot " + s.text);
                    break;
                case K::Dump: {
                    std::string why;
                    if (!FileSystem::WriteTextAtomic(s.text, app_.DumpNodeTree(), &why)) {
                        error_ = "line " + std::to_string(s.line) + ": cannot write " + s.text + ": " + why;
                        done_ = true;
                        return;
                    }
                    LogInfo("[Script] dump " + s.text);
                    break;
                }
                case K::Drop: {
                    // Through SDL's own queue, so the window's event loop handles it as a real drop.
                    SDL_Event e{};
                    e.type = SDL_DROPFILE;
                    // Whoever handles a drop event releases the file name with SDL_free, so it
                    // must come from SDL's allocator. A result below 1 means the event was
                    // filtered out or failed; nobody will receive the string then, and it is freed
                    // here.
                    e.drop.file = SDL_strdup(s.text.c_str());
                    if (SDL_PushEvent(&e) < 1) {
                        SDL_free(e.drop.file);
                        error_ = "line " + std::to_string(s.line) + ": cannot drop " + s.text;
                        done_ = true;
                        return;
                    }
                    LogInfo("[Script] drop " + s.text);
                    break;
                }
                case K::Quit:
                    app_.Quit();
                    done_ = true;
                    return;
            }
        }
        // The margin absorbs rounding in summed frame times: sixty frames of 1/60 s may add up to
        // slightly less than 1, and "wait 1" would then last a frame longer.
        bool finished = s.kind == K::Wait ? now + 1e-9 >= waitUntil_ : !app_.SyntheticBusy();
        if (s.kind == K::WaitFor) {
            // The node is checked before the deadline, so one that appears on the very frame the
            // time runs out still passes, and a limit of 0 checks once.
            finished = app_.NodeShown(s.text);
            if (!finished && WallSeconds() >= wallDeadline_) {
                error_ = "line " + std::to_string(s.line) + ": " + s.text + " not shown within " +
                         std::to_string(s.v[0]) + " s";
                LogError("[Script] " + error_);
                done_ = true;
                return;
            }
            if (finished) LogInfo("[Script] shown: " + s.text);
        }
        if (!finished) return;  // next frame
        started_ = false;
        ++next_;
        // Input steps end on the frame after their last event, so the app sees it before the next step.
        if (s.kind != K::Wait && s.kind != K::Screenshot && s.kind != K::Dump) return;
    }
}

// The loop is capped at 60 * 60 * 30 = 108000 frames, half an hour of simulated time.
int RunScriptHeadless(App& app, const std::vector<ScriptStep>& steps) {
    ScriptRunner runner(app, steps);
    auto previous = app.afterRender;
    app.afterRender = [&runner] { runner.Tick(); };
    // A first frame draws the scene before any step looks at it.
    for (long guard = 0; !runner.done() && !app.quitRequested() && guard < 60L * 60 * 30; ++guard) app.Step();
    // The hook refers to the local runner, so it must be taken out before this function returns.
    app.afterRender = previous;
    return runner.exitCode();
}

}  // namespace Quorvel::Engine

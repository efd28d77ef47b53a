/*
 * Exercises the engine's line-based scripts at three levels: the parser alone, parsed steps run
 * headless against an app, and the built program started through a shell. In-process tests pass
 * the steps from ParseScript to RunScriptHeadless, which returns 0 when the script finishes and 1
 * when a step fails, then check effects through captured counters or written files. Handlers
 * capture test locals by reference, so their lifetime matters. The command-line tests need the
 * built binary and a POSIX shell; they work in a temporary directory and judge the program by its
 * exit code and redirected output.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "engine/Script.h"
#include "engine/Widgets.h"

using namespace Quorvel::Engine;
namespace fs = std::filesystem;

TEST(ScriptParse, StepsAndErrors) {
    auto ok = ParseScript(
        "# a comment\n\nwait 0.5\ntap 540 960\ntap Canvas/Panel/Ok\ndrag 10 20 30 40 0.3\n"
        "longpress 5 6\nkey Escape\nscreenshot out dir/shot 1.png\r\nquit\n");
    ASSERT_TRUE(ok.ok()) << ok.error;
    ASSERT_EQ(ok.steps.size(), 8u);
    using K = ScriptStep::Kind;
    EXPECT_EQ(ok.steps[0].kind, K::Wait);
    EXPECT_FLOAT_EQ(ok.steps[0].v[0], 0.5f);
    // The arguments choose the kind of tap: two numbers make a point, a word such as
    // Canvas/Panel/Ok makes a path. A lone number is neither, hence the error expected for "tap 1"
    // below.
    EXPECT_EQ(ok.steps[1].kind, K::TapPoint);
    EXPECT_EQ(ok.steps[2].kind, K::TapPath);
    EXPECT_EQ(ok.steps[2].text, "Canvas/Panel/Ok");
    EXPECT_EQ(ok.steps[3].kind, K::Drag);
    EXPECT_FLOAT_EQ(ok.steps[3].v[4], 0.3f);
    EXPECT_EQ(ok.steps[5].text, "Escape");
    // This script line ends in \r\n, so the carriage return must be stripped or it would become
    // part of the file name.
    EXPECT_EQ(ok.steps[6].text, "out dir/shot 1.png");  // file names may hold spaces
    EXPECT_EQ(ok.steps[6].line, 9);
    // Messages are compared whole, so rewording a usage text in the parser breaks these rows. They
    // cover missing, surplus, negative, NaN and non-numeric arguments, and an argument made of
    // spaces only.
    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"wait\n", "line 1: wait SECONDS"},          {"wait -1\n", "line 1: wait SECONDS"},
        {"wait 1 2\n", "line 1: wait SECONDS"},      {"tap\n", "line 1: tap X Y or tap PATH"},
        {"tap 1\n", "line 1: tap X Y or tap PATH"},  {"\ndrag 1 2 3 4\n", "line 2: drag X1 Y1 X2 Y2 SECONDS"},
        {"longpress x y\n", "line 1: longpress X Y"}, {"key\n", "line 1: key NAME"},
        {"screenshot\n", "line 1: screenshot FILE"}, {"jump 1\n", "line 1: unknown step 'jump'"},
        {"quit now\n", "line 1: quit takes nothing"}, {"wait nan\n", "line 1: wait SECONDS"},
        {"wheel 1 2\n", "line 1: wheel X Y NOTCHES"}, {"key   \n", "line 1: key NAME"},
        {"drop\n", "line 1: drop FILE"},
        {"waitfor Canvas/Ok\n", "line 1: waitfor PATH SECONDS"},
        {"waitfor 5\n", "line 1: waitfor PATH SECONDS"},
        {"waitfor Canvas/Ok -1\n", "line 1: waitfor PATH SECONDS"},
        {"click\n", "line 1: click X Y or click PATH"}, {"click 1\n", "line 1: click X Y or click PATH"},
        {"hover 1 2 3\n", "line 1: hover X Y or hover PATH"},
    };
    // The mouse: at a point or on a node.
    auto mouse = ParseScript("click 10 20\nclick Canvas/Ok\nhover 30 40\n");
    ASSERT_TRUE(mouse.ok()) << mouse.error;
    EXPECT_EQ(mouse.steps[0].kind, K::Click);
    EXPECT_FLOAT_EQ(mouse.steps[0].v[1], 20.f);
    EXPECT_EQ(mouse.steps[1].text, "Canvas/Ok");
    EXPECT_EQ(mouse.steps[2].kind, K::Hover);
    // Key names with a space, and the wheel.
    auto more = ParseScript("key Keypad +  \nkey Shift+Tab\nwheel 540 900 -2.5\n");
    ASSERT_TRUE(more.ok()) << more.error;
    // Trailing blanks are trimmed while the inner space stays, since it belongs to the key name.
    EXPECT_EQ(more.steps[0].text, "Keypad +");
    EXPECT_EQ(more.steps[1].text, "Shift+Tab");
    EXPECT_EQ(more.steps[2].kind, K::Wheel);
    EXPECT_FLOAT_EQ(more.steps[2].v[2], -2.5f);
    for (auto& b : bad) {
        auto r = ParseScript(b.text);
        EXPECT_EQ(r.error, b.error) << b.text;
        // A failed parse hands back no steps, so a caller has nothing to run by accident.
        EXPECT_TRUE(r.steps.empty());
    }
}

TEST_F(EngineTest, ScriptTapsDragsAndTakesScreenshots) {
    Node* c = MakeCanvas();
    Node* btn = Node::Create("Ok", c);
    btn->sizeDelta = {300, 120};
    btn->AddComponent<Shape>()->color = Color::Hex("#6C63FF");
    int clicks = 0;
    btn->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    int keys = 0;
    // The listener writes to a local of this test, while the event system is reached globally. The
    // returned id is kept so that the listener can be removed before that local goes out of scope.
    int listener = EventSystem::Get().AddKeyListener([&](const std::string& k) { keys += k == "Escape"; });
    fs::create_directories(OutDir());
    std::string shot = OutDir() + "/script_shot.png";
    // A picture left by an earlier run would satisfy the existence check below, so it is deleted
    // first.
    fs::remove(shot);
    auto s = ParseScript("tap Canvas/Ok\ntap 540 960\nkey Escape\nwait 0.25\nscreenshot " + shot + "\n");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(RunScriptHeadless(*app, s.steps), 0);
    // One click comes from the path and one from the point: 540 960 is the centre of the 1080 x
    // 1920 canvas, where the button lies.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(keys, 1);
    EXPECT_TRUE(fs::exists(shot));
    EventSystem::Get().RemoveKeyListener(listener);
    // A missing node stops the script with an error.
    auto bad = ParseScript("tap Canvas/Missing\nscreenshot " + shot + "\n");
    // Paths are looked up when a step runs, not when it is parsed, so the absent node shows up in
    // the return value.
    EXPECT_EQ(RunScriptHeadless(*app, bad.steps), 1);
}

TEST_F(EngineTest, ScriptDropReachesTheWindowsDropHandlerThroughTheEventQueue) {
    std::vector<std::string> dropped;
    app->onDropFile = [&](const std::string& path) { dropped.push_back(path); };
    // The file name is the rest of the line, spaces included. Drops arrive through the event
    // queue, and the closing wait gives the app frames in which to deliver them.
    auto s = ParseScript("drop /photos/summer day.jpg\ndrop b.png\nwait 0.05\n");
    ASSERT_TRUE(s.ok()) << s.error;
    EXPECT_EQ(s.steps[0].kind, ScriptStep::Kind::Drop);
    EXPECT_EQ(RunScriptHeadless(*app, s.steps), 0);
    EXPECT_EQ(dropped, (std::vector<std::string>{"/photos/summer day.jpg", "b.png"}));
    // The handler refers to the local vector, so it is cleared before that vector is destroyed.
    app->onDropFile = nullptr;
}

TEST_F(EngineTest, WaitForRunsUntilTheNodeIsShownOrFailsAtItsWallClockDeadline) {
    Node* c = MakeCanvas();
    Node* late = Node::Create("Late", c);
    late->SetActive(false);
    // Shown by a routine some frames later, as a download would show it.
    int frames = 0;
    // A coroutine lambda keeps its captures in the closure object, not in the coroutine frame. The
    // closure therefore has a name and outlives the run; a temporary one would leave the routine
    // with dangling captures.
    auto showLater = [&]() -> Coroutine {
        for (; frames < 20; ++frames) co_await NextFrame{};
        late->SetActive(true);
    };
    c->AddComponent<Shape>()->StartCoroutine(showLater());
    // The 10 seconds are an upper limit, not a delay: the step ends as soon as the node is shown.
    auto s = ParseScript("waitfor Canvas/Late 10\n");
    ASSERT_TRUE(s.ok()) << s.error;
    EXPECT_EQ(RunScriptHeadless(*app, s.steps), 0);
    EXPECT_EQ(frames, 20);
    EXPECT_TRUE(late->activeInHierarchy());

    // A node that never shows (absent, or under an inactive parent) fails once the time is up.
    Node* hidden = Node::Create("Hidden", c);
    Node::Create("Child", hidden);
    // Only the parent is switched off; Child's own flag is untouched, so waitfor has to judge
    // visibility through the whole hierarchy.
    hidden->SetActive(false);
    for (const char* path : {"Canvas/Missing", "Canvas/Hidden/Child"}) {
        auto never = ParseScript(std::string("waitfor ") + path + " 0.3\nquit\n");
        ASSERT_TRUE(never.ok());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunScriptHeadless(*app, never.steps), 1) << path;
        // Just a lower bound is checked, because a slow machine may overrun the deadline. Real
        // time is measured, so headless frames that run faster than real time must not shorten the
        // wait.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300)) << path;
    }
}

// The game binary itself: headless, a size, a script, a screenshot.
TEST(ProgramCommandLine, HeadlessScriptWritesAScreenshotOfTheGivenSize) {
    std::string bin = std::string(QUORVEL_BUILD_DIR) + "/quorvel";
    ASSERT_TRUE(fs::exists(bin));
    // The process id keeps test runs going on at the same time out of each other's directories.
    fs::path dir = fs::temp_directory_path() / ("quorvel-cli-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the program reads it.
    std::ofstream(dir / "steps.txt") << "wait 0.1\ntap 540 960\nscreenshot " << (dir / "shot.png").string() << "\nquit\n";
    std::string cmd = bin + " --headless --size 720x1280 --data-dir " + (dir / "data").string() + " --script " +
                      (dir / "steps.txt").string() + " > " + (dir / "log.txt").string() + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    SDL_Surface* s = IMG_Load((dir / "shot.png").string().c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 720);
    EXPECT_EQ(s->h, 1280);
    SDL_FreeSurface(s);
    // A malformed script is refused before anything runs, naming the line.
    std::ofstream(dir / "bad.txt") << "wait 1\nfly 2 3\n";
    cmd = bin + " --headless --script " + (dir / "bad.txt").string() + " > " + (dir / "bad.log").string() + " 2>&1";
    int rc = std::system(cmd.c_str());
    // std::system returns a raw wait status, so the exit code has to be extracted before it is
    // compared with 2.
    EXPECT_EQ(WEXITSTATUS(rc), 2);
    std::ifstream log(dir / "bad.log");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("line 2: unknown step 'fly'"), std::string::npos) << text;
    fs::remove_all(dir);
}

// The dump lists every root (a popup root too) depth first; each path taps back to its node, a
// later namesake by "Name[k]", and the rectangles are the units `tap X Y` takes.
TEST_F(EngineTest, ScriptDumpListsTheTreeAndEveryPathTaps) {
    Node* c = MakeCanvas();
    Node* list = Node::Create("List", c);
    list->sizeDelta = {1080, 1920};
    int clicks[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        Node* row = Node::Create("Row", list);  // three rows of one name
        row->anchorMin = row->anchorMax = {0.5f, 1.f};
        row->pivot = {0.5f, 1.f};
        // Anchor and pivot both sit at top centre and y grows upwards, so a row's top edge lies
        // 100 + 300 * i units below the list's top: 100, 400 and 700. At 200 units high, the rows
        // leave gaps of 100.
        row->anchoredPosition = {0, -100.f - 300.f * i};
        row->sizeDelta = {600, 200};
        row->AddComponent<Shape>();
        // The index is captured by value because the loop variable changes and ends, whereas the
        // counter array outlives the clicks.
        row->AddComponent<Button>()->onClick.AddListener([&clicks, i] { ++clicks[i]; });
        Node* label = Node::Create("Label", row);
        label->AddComponent<Text>()->SetText("row " + std::to_string(i));
    }
    Node* hidden = Node::Create("Hidden", c);
    hidden->SetActive(false);
    Node::Create("Inner", hidden);
    // A second root of the same name above the first: a popup layer.
    Node* pop = MakeCanvas();
    pop->GetComponent<Canvas>()->sortingOrder = 10;
    Node* ok = Node::Create("Ok", pop);
    // Layout y points up, but dumped rectangles count down from the top left. The centre is (540 -
    // 300, 960 - 700) = (240, 260), and subtracting half the size gives the corner (140, 210).
    ok->anchoredPosition = {-300, 700};
    ok->sizeDelta = {200, 100};
    ok->AddComponent<Shape>();
    int okClicks = 0;
    ok->AddComponent<Button>()->onClick.AddListener([&] { ++okClicks; });

    fs::create_directories(OutDir());
    std::string file = OutDir() + "/dump/tree.json";
    // The whole directory goes, not just the file, so the dump step has to create the missing
    // folder itself.
    fs::remove_all(OutDir() + "/dump");
    auto s = ParseScript("wait 0.05\ndump " + file + "\n");
    ASSERT_TRUE(s.ok()) << s.error;
    ASSERT_EQ(RunScriptHeadless(*app, s.steps), 0);
    std::ifstream in(file);
    auto dump = nlohmann::json::parse(in);
    ASSERT_TRUE(dump.is_array());
    std::map<std::string, nlohmann::json> byPath;
    // The map sorts by key and would merge equal paths, so the listing order is kept separately.
    std::vector<std::string> order;
    for (auto& e : dump) {
        order.push_back(e["path"]);
        byPath[e["path"]] = e;
    }
    EXPECT_EQ(order, (std::vector<std::string>{
                         "Canvas", "Canvas/List", "Canvas/List/Row", "Canvas/List/Row/Label", "Canvas/List/Row[1]",
                         "Canvas/List/Row[1]/Label", "Canvas/List/Row[2]", "Canvas/List/Row[2]/Label",
                         "Canvas/Hidden", "Canvas/Hidden/Inner", "Canvas[1]", "Canvas[1]/Ok"}));
    EXPECT_EQ(byPath["Canvas/List/Row[2]/Label"]["text"], "row 2");
    EXPECT_EQ(byPath["Canvas/List/Row[1]"]["name"], "Row");
    EXPECT_FALSE(byPath["Canvas/List"].contains("text"));
    EXPECT_TRUE(byPath["Canvas/List/Row"]["active"]);
    EXPECT_FALSE(byPath["Canvas/Hidden/Inner"]["active"]);  // inactive through its parent
    // Row 1: 600 x 200, centred, its top 400 units below the top of the screen.
    EXPECT_EQ(byPath["Canvas/List/Row[1]"]["rect"], nlohmann::json::parse("[240, 400, 600, 200]"));
    // Ok: centre 300 left and 700 up of the screen's centre.
    EXPECT_EQ(byPath["Canvas[1]/Ok"]["rect"], nlohmann::json::parse("[140, 210, 200, 100]"));
    // The list includes inactive nodes, so lookup by path must find those too.
    for (auto& path : order) EXPECT_EQ(Scene::PathOf(Scene::FindByPath(path)), path) << path;

    // Tapping by a listed path reaches that node, and the middle of its rect is the same spot.
    auto taps = ParseScript("tap Canvas/List/Row[2]\ntap Canvas/List/Row\ntap Canvas[1]/Ok\ntap 340 500\n");
    ASSERT_TRUE(taps.ok()) << taps.error;
    EXPECT_EQ(RunScriptHeadless(*app, taps.steps), 0);
    EXPECT_EQ(clicks[0], 1);
    // Row[1] spans x 240 to 840 and y 400 to 600, so the point falls inside it and outside the
    // other rows and Ok.
    EXPECT_EQ(clicks[1], 1);  // 340 500: the middle of Row[1]'s rect
    EXPECT_EQ(clicks[2], 1);
    EXPECT_EQ(okClicks, 1);
    // A namesake that is not there, or a malformed index, is no node.
    for (const char* missing : {"Canvas/List/Row[3]", "Canvas/List/Row[x]", "Canvas/List/Row[]", "Canvas[2]/Ok"})
        EXPECT_EQ(Scene::FindByPath(missing), nullptr) << missing;
    EXPECT_EQ(ParseScript("dump\n").error, "line 1: dump FILE");
}

// What a desktop timer runs: the reminders due in the data directory are shown (no notification
// service here: logged once) and moved on; the program exits 0 without a window.
TEST(ProgramCommandLine, DueRemindersShowsWhatIsDueAndMarksItShown) {
    std::string bin = std::string(QUORVEL_BUILD_DIR) + "/quorvel";
    ASSERT_TRUE(fs::exists(bin));
    fs::path dir = fs::temp_directory_path() / ("quorvel-due-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The program is given dir/data as its data directory and finds the schedule in data/n beneath
    // it.
    fs::create_directories(dir / "data/data/n");
    const long long now = static_cast<long long>(std::time(nullptr));
    // Due times are seconds relative to now: 90 and 5000 in the past are due, 86000 ahead is not.
    // Subtraction binds tighter than the stream operator, so the computed number is what gets
    // written.
    std::ofstream(dir / "data/data/n/reminders.json")
        << R"({"reminders":[{"title":"Due now","body":"Colour a little","due":)" << now - 90
        << R"(,"daily":true},{"title":"Tomorrow","body":"later","due":)" << now + 86000
        << R"(,"daily":true},{"title":"Old one-off","body":"x","due":)" << now - 5000 << R"(,"daily":false}]})";
    // Runs the program once and returns its exit code with its combined output. The bus address
    // points at a path meant not to exist, so reminders go to the log instead of the desktop.
    auto run = [&](const std::string& out) {
        std::string cmd = "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus " + bin + " --due-reminders --data-dir " +
                          (dir / "data").string() + " > " + (dir / out).string() + " 2>&1";
        int rc = std::system(cmd.c_str());
        std::ifstream in(dir / out);
        return std::make_pair(WEXITSTATUS(rc), std::string((std::istreambuf_iterator<char>(in)), {}));
    };
    auto [rc, text] = run("first.txt");
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("Due now: Colour a little"), std::string::npos) << text;
    EXPECT_NE(text.find("Old one-off: x"), std::string::npos) << text;
    EXPECT_EQ(text.find("Tomorrow"), std::string::npos) << text;
    EXPECT_NE(text.find("2 reminders shown"), std::string::npos) << text;
    std::ifstream in(dir / "data/data/n/reminders.json");
    auto schedule = nlohmann::json::parse(in);
    ASSERT_EQ(schedule["reminders"].size(), 2u);  // the one-off is gone
    // The late daily reminder must have moved past now, while the one for tomorrow already
    // satisfies this.
    for (auto& r : schedule["reminders"]) EXPECT_GT(r["due"].get<long long>(), now) << r.dump();
    // The two runs share nothing but the file on disk, so a count of 0 shows that the first run
    // saved the new schedule.
    auto [rc2, text2] = run("second.txt");
    EXPECT_EQ(rc2, 0);
    EXPECT_NE(text2.find("0 reminders shown"), std::string::npos) << text2;
    fs::remove_all(dir);
}

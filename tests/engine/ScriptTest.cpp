#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
    EXPECT_EQ(ok.steps[1].kind, K::TapPoint);
    EXPECT_EQ(ok.steps[2].kind, K::TapPath);
    EXPECT_EQ(ok.steps[2].text, "Canvas/Panel/Ok");
    EXPECT_EQ(ok.steps[3].kind, K::Drag);
    EXPECT_FLOAT_EQ(ok.steps[3].v[4], 0.3f);
    EXPECT_EQ(ok.steps[5].text, "Escape");
    EXPECT_EQ(ok.steps[6].text, "out dir/shot 1.png");  // file names may hold spaces
    EXPECT_EQ(ok.steps[6].line, 9);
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
    };
    for (auto& b : bad) {
        auto r = ParseScript(b.text);
        EXPECT_EQ(r.error, b.error) << b.text;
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
    int listener = EventSystem::Get().AddKeyListener([&](const std::string& k) { keys += k == "Escape"; });
    fs::create_directories(OutDir());
    std::string shot = OutDir() + "/script_shot.png";
    fs::remove(shot);
    auto s = ParseScript("tap Canvas/Ok\ntap 540 960\nkey Escape\nwait 0.25\nscreenshot " + shot + "\n");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(RunScriptHeadless(*app, s.steps), 0);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(keys, 1);
    EXPECT_TRUE(fs::exists(shot));
    EventSystem::Get().RemoveKeyListener(listener);
    // A missing node stops the script with an error.
    auto bad = ParseScript("tap Canvas/Missing\nscreenshot " + shot + "\n");
    EXPECT_EQ(RunScriptHeadless(*app, bad.steps), 1);
}

// The game binary itself: headless, a size, a script, a screenshot.
TEST(ProgramCommandLine, HeadlessScriptWritesAScreenshotOfTheGivenSize) {
    std::string bin = std::string(QUORVEL_BUILD_DIR) + "/quorvel";
    ASSERT_TRUE(fs::exists(bin));
    fs::path dir = fs::temp_directory_path() / "quorvel-cli-test";
    fs::remove_all(dir);
    fs::create_directories(dir);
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
    EXPECT_EQ(WEXITSTATUS(rc), 2);
    std::ifstream log(dir / "bad.log");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("line 2: unknown step 'fly'"), std::string::npos) << text;
    fs::remove_all(dir);
}

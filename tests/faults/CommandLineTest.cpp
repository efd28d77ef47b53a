// Command lines a script, a launcher or a careless hand can give: each is refused with a clear line
// on stderr and exit code 2, and nothing lands outside the data directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "GameRun.h"
#include "engine/Script.h"

using namespace FaultTest;

namespace {

// One command line with the outcome it must have: the exit code, a piece of the message, and
// whether the run got as far as creating the data directory.
struct BadLine {
    const char* name;
    std::vector<std::string> args;  // before --data-dir and the script
    int code;
    const char* says;               // a part of stderr
    bool dataDirMade;               // refused before anything is written
};

using Snap = std::map<std::string, std::pair<std::uintmax_t, long long>>;
// Works on its own copy and drops every entry whose key starts with "out", where the captured game
// log goes; rfind with position 0 is a prefix test.
Snap WithoutLogs(Snap s) {
    std::erase_if(s, [](const auto& e) { return e.first.rfind("out", 0) == 0; });
    return s;
}

// Gives -1 when stat fails, so a file that is missing both before and after compares as unchanged.
long long ModTime(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 ? static_cast<long long>(st.st_mtime) : -1;
}

}  // namespace

TEST(CommandLine, BadPictureIdsAndDataDirectoriesExitTwoAndWriteNothingOutside) {
    FAULTS_NEED_ASSETS();
    const std::string longId(10000, 'a');
    // Malformed ids are refused before the data directory is made. A well-formed id with no
    // picture also exits 2, but only after the directory exists, and a picture that is there but
    // does not load exits 1.
    const std::vector<BadLine> cases = {
        {"climbing out", {"--level", "../../etc/passwd"}, 2, "--level wants a picture id", false},
        {"absolute path", {"--level", "/etc/passwd"}, 2, "--level wants a picture id", false},
        {"empty", {"--level", ""}, 2, "--level wants a picture id", false},
        {"empty after =", {"--level="}, 2, "--level wants a picture id", false},
        {"10,000 characters", {"--level", longId}, 2, "(10000 characters)", false},
        {"no such picture", {"--level", "v99999x"}, 2, "there is no picture v99999x", true},
        {"a shipped picture that does not load", {"--level", kBrokenLevel}, 1, "could not be loaded", true},
    };
    const long long passwdTime = ModTime("/etc/passwd");
    for (const BadLine& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        // The script ends in quit, so a game that wrongly accepted the arguments can still end by
        // itself and fail on its exit code.
        fs::path script = WriteScript(box, "steps.txt", "wait 20\nquit\n");
        // Taken after the script is written, so the script does not show up as a change.
        const auto before = box.Snapshot();
        std::vector<std::string> args{"--headless", "--assets-dir", AssetsDir().string(), "--data-dir",
                                      box.data.string(), "--script", script.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Exit e = RunGame(box, args);
        EXPECT_TRUE(e.exited);
        EXPECT_EQ(e.code, c.code) << e.log;
        EXPECT_NE(e.log.find(c.says), std::string::npos) << e.log;
        // Printing the 10,000-character id twice would already break this limit.
        EXPECT_LT(e.log.size(), 20000u) << "the error names a long id shortly";
        // Only the data directory may change (the game's log goes to box.out, made by the test).
        auto after = box.Snapshot();
        EXPECT_EQ(WithoutLogs(after), WithoutLogs(before));
        EXPECT_EQ(fs::exists(box.data), c.dataDirMade);
        EXPECT_FALSE(fs::exists(box.root / "etc"));
        EXPECT_FALSE(fs::exists(box.data / "cache/l/../../etc"));
    }
    EXPECT_EQ(ModTime("/etc/passwd"), passwdTime);
}

TEST(CommandLine, ADataDirectoryThatTakesNoFilesExitsTwo) {
    FAULTS_NEED_ASSETS();
    Sandbox box;
    const fs::path ro = box.root / "readonly";
    std::string why;
    // A 1 MiB file system mounted read-only; such a mount refuses writes even from root, which
    // permissions do not.
    bool mounted = MountTmpfs(ro, 1 << 20, true, &why);
    if (!mounted) {
        // Without mounts: permissions, which only bind a user other than root.
        if (::geteuid() == 0) GTEST_SKIP() << "no read-only folder can be made here: " << why;
        fs::create_directories(ro);
        // Read and search stay allowed so that is_empty can still list the folder at the end; only
        // writing is taken away.
        fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
    }
    fs::path script = WriteScript(box, "steps.txt", "wait 20\nquit\n");
    struct Case {
        const char* name;
        fs::path dir;
        const char* says;
    };
    std::ofstream(box.root / "plain-file") << "x";
    // The folder itself exists but takes no files, while "sub" below it cannot even be created,
    // hence the two different messages.
    const std::vector<Case> cases = {
        {"read-only folder", ro, "cannot write to the data directory"},
        {"below a read-only folder", ro / "sub", "cannot create the data directory"},
        {"a file", box.root / "plain-file", "is not a directory"},
        {"empty", "", "--data-dir wants a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture id is a valid one, so the data directory is the only thing wrong with the
        // line.
        Exit e = RunGame(box, {"--headless", "--assets-dir", AssetsDir().string(), "--data-dir", c.dir.string(),
                               "--level", Grid().id, "--script", script.string()});
        EXPECT_TRUE(e.exited);
        EXPECT_EQ(e.code, 2) << e.log;
        EXPECT_NE(e.log.find(c.says), std::string::npos) << e.log;
    }
    // A refused run must not fall back to another place: the home, working and temporary folders
    // stay empty too.
    EXPECT_TRUE(fs::is_empty(ro));
    EXPECT_TRUE(fs::is_empty(box.home));
    EXPECT_TRUE(fs::is_empty(box.work));
    EXPECT_TRUE(fs::is_empty(box.tmp));
    // Unmounted while box still exists, before its destructor runs at the end of the test.
    if (mounted) Unmount(ro);
}

namespace {

// The lines of --help's block that starts after `heading`, up to the next blank line.
std::vector<std::string> HelpBlock(const std::string& help, const std::string& heading) {
    std::vector<std::string> out;
    std::size_t at = help.find(heading);
    if (at == std::string::npos) return out;
    std::istringstream in(help.substr(at));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && !line.empty()) out.push_back(line);
    return out;
}

// The example under each form of a block: (form, example) in order.
std::vector<std::pair<std::string, std::string>> FormsAndExamples(const std::vector<std::string>& block) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& line : block) {
        if (line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') out.push_back({line.substr(2), ""});
        else if (auto e = line.find("e.g. "); e != std::string::npos && !out.empty()) out.back().second = line.substr(e + 5);
    }
    return out;
}

}  // namespace

namespace {

// The kinds of script step (ScriptStep::Kind, the last one is Hover).
constexpr std::size_t kStepKinds = static_cast<std::size_t>(Quorvel::Engine::ScriptStep::Kind::Hover) + 1;

// The options the program takes.
const std::vector<std::string> kFlags = {"--level",  "--import",     "--palette",     "--headless",      "--size",
                                         "--data-dir", "--assets-dir", "--script",      "--export-video",
                                         "--export-sheet", "--paper",  "--outline",
                                         "--due-reminders", "--help",   "--version"};

// The cells of a Markdown table row ("| a | b |"), trimmed; a "|" inside backticks stays in its cell.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> out;
    std::string cell;
    bool code = false;
    for (std::size_t i = 1; i < row.size(); ++i) {
        const char c = row[i];
        if (c == '`') code = !code;
        if (c == '|' && !code) {
            const auto b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
            out.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
            cell.clear();
        } else {
            cell += c;
        }
    }
    return out;
}

}  // namespace

TEST(CommandLine, TheDocsListEveryFlagAndStepEachWithAnExampleThatWorks) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/docs/running-headless.md");
    ASSERT_TRUE(in) << "docs/running-headless.md";
    std::set<std::string> flags;
    std::set<int> kinds;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| `", 0) != 0) continue;
        const auto cells = Cells(line);
        ASSERT_EQ(cells.size(), 3u) << line;
        const std::string form = cells[0].substr(1, cells[0].find('`', 1) - 1);
        const std::string& example = cells[2];
        ASSERT_GE(example.size(), 2u) << line;
        const std::string code = example.substr(1, example.find('`', 1) - 1);
        if (form.rfind("--", 0) == 0) {
            const std::string flag = form.substr(0, form.find(' '));
            flags.insert(flag);
            EXPECT_EQ(code.rfind("build/quorvel ", 0), 0u) << line;
            EXPECT_NE(code.find(flag), std::string::npos) << line;
        } else {
            auto parsed = Quorvel::Engine::ParseScript(code);
            ASSERT_TRUE(parsed.ok()) << line << ": " << parsed.error;
            ASSERT_EQ(parsed.steps.size(), 1u) << line;
            EXPECT_EQ(code.substr(0, code.find(' ')), form.substr(0, form.find(' '))) << line;
            kinds.insert(static_cast<int>(parsed.steps[0].kind));
        }
    }
    EXPECT_EQ(flags, std::set<std::string>(kFlags.begin(), kFlags.end()));
    EXPECT_EQ(kinds.size(), kStepKinds) << "a kind of step is missing from the docs";
}

TEST(CommandLine, HelpListsEveryFlagAndStepEachWithAnExampleThatWorks) {
    Sandbox box;
    Exit e = RunGame(box, {"--help"});
    ASSERT_TRUE(e.exited);
    ASSERT_EQ(e.code, 0) << e.log;
    // Every option the program takes, each with an example that uses it.
    const auto flags = FormsAndExamples(HelpBlock(e.log, "Usage: quorvel [options]"));
    const std::vector<std::string>& wanted = kFlags;
    std::set<std::string> listed;
    for (const auto& [form, example] : flags) {
        const std::string flag = form.substr(0, form.find(' '));
        listed.insert(flag);
        EXPECT_EQ(example.rfind("quorvel ", 0), 0u) << form;
        EXPECT_NE(example.find(flag), std::string::npos) << form << ": " << example;
    }
    for (const std::string& f : wanted) EXPECT_TRUE(listed.count(f)) << f << " is not in --help";
    EXPECT_EQ(listed.size(), wanted.size());
    // Every kind of script step, each with an example the script reader takes as that step.
    const auto steps = FormsAndExamples(HelpBlock(e.log, "Script steps"));
    std::set<int> kinds;
    for (const auto& [form, example] : steps) {
        SCOPED_TRACE(form);
        ASSERT_FALSE(example.empty());
        EXPECT_EQ(example.substr(0, example.find(' ')), form.substr(0, form.find(' ')));
        auto parsed = Quorvel::Engine::ParseScript(example);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        ASSERT_EQ(parsed.steps.size(), 1u);
        kinds.insert(static_cast<int>(parsed.steps[0].kind));
    }
    EXPECT_EQ(kinds.size(), kStepKinds) << "a kind of step is missing from --help";
}

TEST(CommandLine, WithoutADisplayTheGameOffersTheSampleTourWhichRuns) {
    FAULTS_NEED_ASSETS();
    Sandbox box;
    struct Unset {
        std::vector<std::pair<std::string, std::string>> saved;
        Unset() {
            for (const char* n : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
                if (const char* v = std::getenv(n)) {
                    saved.push_back({n, v});
                    ::unsetenv(n);
                }
        }
        ~Unset() {
            for (auto& [n, v] : saved) ::setenv(n.c_str(), v.c_str(), 1);
        }
    } noDisplay;
    Exit e = RunGame(box, {"--data-dir", box.data.string()});
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.code, 1) << e.log;
    // The command it suggests names this program where it really is and a script that exists.
    const std::string shown = e.log.substr(0, e.log.find("(see"));
    const std::size_t at = shown.find(" --headless ");
    ASSERT_NE(at, std::string::npos) << e.log;
    const std::string program = shown.substr(shown.rfind('\n', at) + 3, at - shown.rfind('\n', at) - 3);
    EXPECT_EQ(fs::canonical(program), fs::canonical(QUORVEL_GAME)) << e.log;
    const std::size_t s = shown.find("--script ");
    ASSERT_NE(s, std::string::npos) << e.log;
    std::string tour = shown.substr(s + 9);
    tour = tour.substr(0, tour.find('\n'));
    EXPECT_EQ(fs::path(tour).filename(), "tour.txt");
    ASSERT_TRUE(fs::is_regular_file(tour)) << tour;

    // The tour itself, headless from a fresh data directory: every step runs, every screenshot is
    // there and the picture it painted is among the works. Smaller than a phone, to draw quicker.
    // The launch goes on to the gallery only with a network; the catalogue is the build's own tree,
    // read from files as scripts/run.sh has it.
    const fs::path site = fs::path(QUORVEL_FAULTS_ASSETS).parent_path() / "site";
    Exit run = RunGame(box,
                       {"--headless", "--size", "540x960", "--assets-dir", AssetsDir().string(), "--data-dir",
                        (box.root / "tour-data").string(), "--script", tour},
                       std::chrono::seconds(120),
                       {"QUORVEL_NETWORK=online", "QUORVEL_CONFIG_URL=file://" + (site / "i").string(),
                        "QUORVEL_LEVEL_URL=file://" + (site / "pdf").string() + "/"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.code, 0) << run.log;
    for (const char* shot : {"1-home.png", "2-library.png", "3-picture.png", "4-painted.png", "5-my-works.png"})
        EXPECT_TRUE(fs::exists(box.work / "tour-shots" / shot) && fs::file_size(box.work / "tour-shots" / shot) > 5000) << shot;
    bool painted = false;
    std::error_code ec;
    for (const auto& work : fs::directory_iterator(box.root / "tour-data/data/g", ec)) {
        auto zones = StoredZones(box.root / "tour-data", work.path().filename().string());
        painted = painted || (zones && !zones->empty());
    }
    EXPECT_TRUE(painted) << run.log;
}

// A script is read only when it is a regular file of at most 1 MB: /dev/zero was read until the
// kernel ended the game, a FIFO blocked its start for ever.
TEST(CommandLine, AScriptMustBeARegularFileOfAtMostOneMegabyte) {
    FAULTS_NEED_ASSETS();
    Sandbox box;
    const std::uint64_t cap = 1u << 20;
    auto padded = [&](const char* name, std::uint64_t size) {
        std::string s = "quit\n";
        while (s.size() + 80 < size) s += "# " + std::string(77, 'x') + "\n";
        s += "#" + std::string(size - s.size() - 2, 'x') + "\n";
        return WriteScript(box, name, s);
    };
    const fs::path fifo = box.root / "steps.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        fs::path script;
        int code;
        const char* says;
    } cases[] = {
        {"at the cap", padded("at.txt", cap), 0, ""},
        {"one byte over", padded("over.txt", cap + 1), 2, "more than 1048576"},
        {"a device", "/dev/zero", 2, "not a regular file"},
        {"a FIFO", fifo, 2, "not a regular file"},
        {"a folder", box.root, 2, "not a regular file"},
    };
    ASSERT_EQ(fs::file_size(cases[0].script), cap);
    ASSERT_EQ(fs::file_size(cases[1].script), cap + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exit e = RunGame(box, {"--headless", "--size", "360x640", "--assets-dir", AssetsDir().string(), "--data-dir",
                               box.data.string(), "--script", c.script.string()},
                         std::chrono::seconds(120));
        EXPECT_TRUE(e.exited);
        EXPECT_EQ(e.code, c.code) << e.log;
        EXPECT_NE(e.log.find(c.says), std::string::npos) << e.log;
    }
}

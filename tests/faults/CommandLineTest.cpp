// Command lines a script, a launcher or a careless hand can give: each is refused with a clear line
// on stderr and exit code 2, and nothing lands outside the data directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "GameRun.h"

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

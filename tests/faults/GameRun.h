#pragma once
// The game binary as a player's machine runs it: a sandbox of its own (home, working directory,
// temporary directory and data directory in one temp folder), the shipped assets with a test
// picture beside them, real processes started, watched and killed, and private mounts (a small
// tmpfs, a read-only one) that vanish with the test program.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace FaultTest {

namespace fs = std::filesystem;

// Set up by main before any thread: a mount namespace of this program (and its children) alone.
bool CanMount();
const std::string& MountProblem();
// A tmpfs of `bytes` at `dir` (created); read-only when asked. False with the reason.
bool MountTmpfs(const fs::path& dir, std::size_t bytes, bool readOnly, std::string* why);
void Unmount(const fs::path& dir);

// The test picture: a grid of cols x rows zones of one colour, so that every tap on a zone fills it.
struct GridPicture {
    std::string id;
    int cols = 0, rows = 0;
    int zones() const { return cols * rows; }
    // Uid of the zone at column c, row r (rows from the top).
    int Uid(int c, int r) const { return r * cols + c + 1; }
};

// Shown once the paint screen takes input (the picture is loaded): scripts wait for it with
// "waitfor" rather than for a time, which a busy machine may not keep.
inline constexpr const char* kPaintReadyNode = "PaintUI/PlayPanel";

// Whether the shipped files (the catalogue's bundles) are built; the game needs them to start.
bool HaveAssets();
#define FAULTS_NEED_ASSETS() \
    if (!::FaultTest::HaveAssets()) GTEST_SKIP() << "no shipped files built (" QUORVEL_FAULTS_ASSETS ")"

// build/assets with the test pictures added to Levels/ (links, made once per program).
const fs::path& AssetsDir();
const GridPicture& Grid();
// A shipped package that is not a package at all.
inline constexpr const char* kBrokenLevel = "fbroken";

struct Sandbox {
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    fs::path root, home, work, tmp, data, out;
    // Every file and directory under root except below `data`, with size and modification time.
    std::map<std::string, std::pair<std::uintmax_t, long long>> Snapshot() const;
};

struct Exit {
    bool exited = false;  // false: ended by a signal
    int code = -1;        // exit code, or the signal
    std::string log;      // stdout and stderr
};

class GameProcess {
public:
    // Starts the game with `args` in the sandbox (its home, working and temporary directories).
    // `env` ("NAME=value") replaces or adds variables after the sandbox's own.
    GameProcess(const Sandbox& box, const std::vector<std::string>& args, const std::vector<std::string>& env = {});
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;
    pid_t pid() const { return pid_; }
    bool Running();
    void Signal(int sig);
    // Waits for the end (SIGKILL after `timeout`).
    Exit Wait(std::chrono::seconds timeout = std::chrono::seconds(120));
    std::string LogSoFar() const;

private:
    pid_t pid_ = -1;
    fs::path logFile_;
    std::optional<int> status_;
};

// Runs the game to its end.
Exit RunGame(const Sandbox& box, const std::vector<std::string>& args,
             std::chrono::seconds timeout = std::chrono::seconds(120), const std::vector<std::string>& env = {});

// Writes a script file into the sandbox and returns its path.
fs::path WriteScript(const Sandbox& box, const std::string& name, const std::string& text);

// Where the paint screen shows the grid picture's zone centres, in the design units of `tap X Y`:
// found once from a real run's node dump (the picture node's rectangle).
struct TapMap {
    float x = 0, y = 0, w = 0, h = 0;  // the picture's rectangle on screen
    std::string Tap(const GridPicture& g, int c, int r) const;
};
TapMap FindTapMap(const Sandbox& box);

// The filled zones of the picture's progress record as stored; nothing when missing or unreadable.
std::optional<std::vector<int>> StoredZones(const fs::path& data, const std::string& level);
// Every archive of the data directory that exists must read: names those that do not.
std::vector<std::string> UnreadableArchives(const fs::path& data);
// Temporary files of cut-short writes anywhere below `dir`.
std::vector<std::string> Leftovers(const fs::path& dir);

std::string ReadText(const fs::path& p);
std::string OutputDir();

}  // namespace FaultTest

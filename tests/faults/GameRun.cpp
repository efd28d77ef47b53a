/*
 * Starts the game binary in throwaway directories and reads back what it left on disk. A Sandbox
 * supplies the directories and AssetsDir the shipped files plus test levels; GameProcess spawns
 * the game in them, and RunGame and FindTapMap are built on it. StoredZones, UnreadableArchives
 * and Leftovers then inspect a data directory by path, without needing the process.
 * EnterPrivateMounts has to succeed before MountTmpfs can mount. The mount state and the assets
 * directory are shared by the whole program, while process state stays in its GameProcess.
 */
#include "GameRun.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "content/ArchiveUtility.h"
#include "base/CatalogueConfig.h"
#include "base/DateTime.h"
#include "content/OrderedDict.h"
#include "content/PlayerRecords.h"
#include "paint/model/PaintProgress.h"
#include "paint_screen/LevelFactory.h"

extern char** environ;

namespace FaultTest {

using Quorvel::Utility::ArchiveUtility;

namespace {

// Written only by EnterPrivateMounts, before other threads exist, so the readers take no lock.
bool g_canMount = false;
std::string g_mountProblem = "private mounts were not set up";

// The text goes out in a single write because the kernel accepts an id map only as one whole
// write. A short write counts as failure, and a missing file is not created.
bool WriteSmall(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

}  // namespace

// Called by main while the program has one thread.
void EnterPrivateMounts() {
    // Read before unshare: in a new user namespace these calls return the overflow id until the
    // maps are written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    bool ok = false;
    // Root needs only the mount namespace. If that is refused, as in a restricted container, the
    // user namespace below is tried as well.
    if (uid == 0) ok = ::unshare(CLONE_NEWNS) == 0;
    if (!ok) {
        // Without root: a user namespace of one mapped user may still mount tmpfs.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            g_mountProblem = std::string("no mount namespace: ") + std::strerror(errno);
            return;
        }
        // The kernel refuses an unprivileged gid_map while setgroups is allowed. The result is not
        // checked here, since a refusal shows up in the gid_map write.
        WriteSmall("/proc/self/setgroups", "deny");
        // The fields are id inside, id outside and count: uid 1000 gives "0 1000 1", so the
        // program is root within its namespace only.
        if (!WriteSmall("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteSmall("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            g_mountProblem = "cannot map the user into its namespace";
            return;
        }
    }
    // A new namespace inherits shared propagation from the old one, so without this step a later
    // mount could also appear outside.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        g_mountProblem = std::string("cannot make the mounts private: ") + std::strerror(errno);
        return;
    }
    // Set last, so each early return above leaves it false with its reason in g_mountProblem.
    g_canMount = true;
    g_mountProblem.clear();
}

bool CanMount() { return g_canMount; }
const std::string& MountProblem() { return g_mountProblem; }

// `why` may be null and is written only on failure. Errors from creating the directory are thrown,
// not reported through it.
bool MountTmpfs(const fs::path& dir, std::size_t bytes, bool readOnly, std::string* why) {
    if (!g_canMount) {
        if (why) *why = g_mountProblem;
        return false;
    }
    fs::create_directories(dir);
    // tmpfs counts in whole pages, so a small size is rounded up, and a size of 0 means no limit.
    const std::string opts = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, opts.c_str()) != 0) {
        if (why) *why = std::string("mount tmpfs: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// MNT_DETACH takes the mount out of the tree even while files in it are open. The result is
// ignored, so ~Sandbox can call this for a `data` that was never mounted.
void Unmount(const fs::path& dir) { ::umount2(dir.c_str(), MNT_DETACH); }

// ------------------------------------------------------------------ assets and the test picture

const GridPicture& Grid() {
    static const GridPicture g{"fgrid", 24, 24};
    return g;
}

bool HaveAssets() { return fs::exists(fs::path(QUORVEL_FAULTS_ASSETS) / "a.bundle"); }

const fs::path& AssetsDir() {
    static std::once_flag once;
    // Declared before `remover` and therefore destroyed after it, because the destructor of
    // Remover still reads it.
    static fs::path dir;
    // Removed when the program ends.
    static struct Remover {
        ~Remover() {
            // The error_code form keeps the destructor from throwing. remove_all deletes the links
            // themselves and does not follow them, so the built assets stay.
            std::error_code ec;
            if (!dir.empty()) fs::remove_all(dir, ec);
        }
    } remover;
    // Worker threads may arrive here together: one builds the directory while the others wait. If
    // the build throws, the next caller runs it again.
    std::call_once(once, [] {
        const fs::path built = QUORVEL_FAULTS_ASSETS;
        dir = fs::temp_directory_path() / ("quorvel-faults-assets-" + std::to_string(::getpid()));
        // A directory left by an earlier process with the same pid would make create_symlink fail
        // on names that exist.
        fs::remove_all(dir);
        // Levels is a real directory with linked contents, so new levels can be added without
        // writing into the built assets.
        fs::create_directories(dir / "Levels");
        for (auto& e : fs::directory_iterator(built))
            if (e.path().filename() != "Levels") fs::create_symlink(e.path(), dir / e.path().filename());
        if (fs::is_directory(built / "Levels"))
            for (auto& e : fs::directory_iterator(built / "Levels"))
                fs::create_symlink(e.path(), dir / "Levels" / e.path().filename());
        const GridPicture& g = Grid();
        // 12-pixel cells: the picture fills the screen's width, each zone a comfortable tap.
        auto level = PaintTest::BuildLevel(g.id, PaintTest::GridPlan(g.cols * 12 + 1, g.rows * 12 + 1, g.cols, g.rows, 1));
        std::ofstream(dir / "Levels" / (g.id + ".pdf"), std::ios::binary) << PaintTest::PackageBytes(level);
        std::ofstream(dir / "Levels" / (std::string(kBrokenLevel) + ".pdf"), std::ios::binary)
            << "PK\x03\x04 this is not a level package";
    });
    return dir;
}

// ------------------------------------------------------------------ sandbox and processes

Sandbox::Sandbox() {
    std::random_device rd;
    root = fs::temp_directory_path() / ("quorvel-faults-" + std::to_string(rd()) + std::to_string(rd()));
    home = root / "home";
    work = root / "work";
    tmp = root / "tmp";
    data = root / "data";
    out = root / "out";
    // `data` is not created here; MountTmpfs makes its own mount point.
    for (auto* d : {&home, &work, &tmp, &out}) fs::create_directories(*d);
}

Sandbox::~Sandbox() {
    std::error_code ec;
    // Unmounting comes first: a mount point cannot be removed, and a read-only mount cannot be
    // emptied.
    Unmount(data);
    fs::remove_all(root, ec);
}

std::map<std::string, std::pair<std::uintmax_t, long long>> Sandbox::Snapshot() const {
    // Hides the member `out`; in this function the name means the result.
    std::map<std::string, std::pair<std::uintmax_t, long long>> out;
    std::error_code ec;
    // An error while walking ends the loop instead of throwing, so the map may then be partial.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        if (p == data) {
            // `continue` alone would skip the entry but still descend into it.
            it.disable_recursion_pending();
            continue;
        }
        // Kept apart from `ec`, so that a file vanishing mid-walk does not end the loop.
        std::error_code e2;
        auto size = it->is_regular_file(e2) ? it->file_size(e2) : 0;
        auto time = fs::last_write_time(p, e2).time_since_epoch().count();
        out[fs::relative(p, root).string()] = {size, static_cast<long long>(time)};
    }
    return out;
}

GameProcess::GameProcess(const Sandbox& box, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnv) {
    // Atomic, so processes started from several threads get different log names.
    static std::atomic<int> counter{0};
    logFile_ = box.out / ("game-" + std::to_string(counter++) + ".log");
    std::vector<std::string> argv{QUORVEL_GAME};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers refer into the strings of `argv`, which must not change until the spawn is
    // done.
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        // "XDG_" has no '=' and so drops the whole family, while the others match one exact name.
        // SDL_VIDEODRIVER is not set again below, so it reaches the game only through `extraEnv`.
        for (const char* drop : {"HOME=", "TMPDIR=", "XDG_", "QUORVEL_NETWORK=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER="})
            if (v.rfind(drop, 0) == 0) v.clear();
        if (!v.empty()) env.push_back(v);
    }
    env.push_back("HOME=" + box.home.string());
    env.push_back("TMPDIR=" + box.tmp.string());
    env.push_back("XDG_DATA_HOME=" + (box.home / ".local/share").string());
    env.push_back("XDG_CONFIG_HOME=" + (box.home / ".config").string());
    env.push_back("XDG_CACHE_HOME=" + (box.home / ".cache").string());
    env.push_back("QUORVEL_NETWORK=offline");
    env.push_back("SDL_AUDIODRIVER=dummy");
    for (const std::string& e : extraEnv) {
        // The name keeps its '=': "TMPDIR=/x" replaces TMPDIR but leaves TMPDIR2 alone. Each entry
        // must contain '=', since an empty name would match and erase every variable.
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(env, [&name](const std::string& v) { return v.rfind(name, 0) == 0; });
        env.push_back(e);
    }
    // Taken only once `env` is complete, because adding or erasing entries can move the strings.
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order added: stdout must already be the log when stderr is duplicated
    // from it. Both then share one file offset and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, box.work.c_str());
    // -1 marks a failed start, which the other methods test before they touch the pid.
    if (posix_spawn(&pid_, cargv[0], &fa, nullptr, cargv.data(), cenv.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
}

GameProcess::~GameProcess() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        // Reaps the killed child, which would otherwise remain a zombie.
        Wait();
    }
}

bool GameProcess::Running() {
    if (pid_ <= 0 || status_) return false;
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    // A child can be reaped only once, so its status is kept. After that the pid may belong to
    // another process, and no method uses it again.
    if (r == pid_) status_ = st;
    return !status_;
}

void GameProcess::Signal(int sig) {
    if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

// Can be called again after the end: the stored status is returned with the log read anew. A
// failed start gives exited false and code -1.
Exit GameProcess::Wait(std::chrono::seconds timeout) {
    Exit e;
    if (pid_ <= 0) {
        e.log = "the game could not be started";
        return e;
    }
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (Running()) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid_, SIGKILL);
            // This wait blocks, so `status_` is set on both ways out of the loop and can be
            // dereferenced below.
            int st = 0;
            ::waitpid(pid_, &st, 0);
            status_ = st;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int st = *status_;
    e.exited = WIFEXITED(st);
    // An exit with 3 gives exited true and code 3; a run killed at the timeout gives false and 9.
    e.code = e.exited ? WEXITSTATUS(st) : WTERMSIG(st);
    e.log = LogSoFar();
    return e;
}

std::string GameProcess::LogSoFar() const { return ReadText(logFile_); }

Exit RunGame(const Sandbox& box, const std::vector<std::string>& args, std::chrono::seconds timeout,
             const std::vector<std::string>& env) {
    GameProcess p(box, args, env);
    return p.Wait(timeout);
}

fs::path WriteScript(const Sandbox& box, const std::string& name, const std::string& text) {
    fs::path p = box.out / name;
    // The temporary stream closes at the end of the statement, so the script is complete before a
    // game is given its path.
    std::ofstream(p) << text;
    return p;
}

// ------------------------------------------------------------------ where the zones are

std::string TapMap::Tap(const GridPicture& g, int c, int r) const {
    std::ostringstream s;
    // Adding 0.5 aims at the zone's centre: with x 0, w 360 and 24 columns, column 0 is tapped at
    // 360 * 0.5 / 24 = 7.5.
    s << "tap " << x + w * (c + 0.5f) / g.cols << " " << y + h * (r + 0.5f) / g.rows << "\n";
    return s.str();
}

TapMap FindTapMap(const Sandbox& box) {
    const fs::path dump = box.out / "tapmap.json";
    fs::path script = WriteScript(box, "tapmap.txt", std::string("waitfor ") + kPaintReadyNode + " 120\nwait 0.2\ndump " + dump.string() + "\nquit\n");
    // The run uses a data directory of its own, `probe`, so `box.data` stays untouched.
    Exit e = RunGame(box, {"--headless", "--size", "360x640", "--data-dir", (box.root / "probe").string(),
                           "--assets-dir", AssetsDir().string(), "--level", Grid().id, "--script", script.string()});
    // A failure returns this zero rectangle, so callers test w > 0.
    TapMap m;
    if (!e.exited || e.code != 0) return m;
    // With exceptions off, bad or empty text gives a discarded value, which is not an array.
    auto nodes = nlohmann::json::parse(ReadText(dump), nullptr, false);
    if (!nodes.is_array()) return m;
    for (auto& n : nodes) {
        const std::string path = n.value("path", "");
        // The suffix has 14 characters, and the length test keeps size() - 14 from wrapping. If
        // several nodes match, the last one with a rectangle wins.
        if (path.size() < 14 || path.compare(path.size() - 14, 14, "/Picture/Color") != 0) continue;
        if (!n["rect"].is_array()) continue;
        m.x = n["rect"][0];
        m.y = n["rect"][1];
        m.w = n["rect"][2];
        m.h = n["rect"][3];
    }
    return m;
}

// ------------------------------------------------------------------ what is on disk

std::optional<std::vector<int>> StoredZones(const fs::path& data, const std::string& level) {
    auto p = ArchiveUtility::LoadArchive<Quorvel::GamePlay::PaintProgress>((data / "data/g" / level / "pp.sv").string(),
                                                                          true);
    if (!p) return std::nullopt;
    // Keeps the record's own order; the power loss test relies on it when it compares an earlier
    // result as a prefix of a later one.
    return std::vector<int>(p->finishedZones.begin(), p->finishedZones.end());
}

std::vector<std::string> UnreadableArchives(const fs::path& data) {
    using namespace Quorvel;
    std::vector<std::string> bad;
    auto check = [&](const fs::path& p, bool ok) {
        // A file that does not exist is not reported, as a game stopped early may not have written
        // it.
        if (fs::exists(p) && !ok) bad.push_back(fs::relative(p, data).string());
    };
    const fs::path pd = data / "data/p";
    check(pd / "sa.sv", bool(ArchiveUtility::LoadArchive<Module::PlayerStatArchive>((pd / "sa.sv").string(), true)));
    check(pd / "pa.sv",
          bool(ArchiveUtility::LoadArchive<Utility::OrderedDict<std::int32_t>>((pd / "pa.sv").string(), true)));
    check(pd / "fa.sv", bool(ArchiveUtility::LoadArchive<std::vector<std::string>>((pd / "fa.sv").string(), true)));
    check(pd / "ua.sv",
          bool(ArchiveUtility::LoadArchive<Utility::OrderedDict<Utility::DateTime>>((pd / "ua.sv").string(), false)));
    // A missing directory sets `ec` and yields no entries, so the loops below simply do not run.
    std::error_code ec;
    for (auto it = fs::directory_iterator(data / "data/g", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path pp = it->path() / "pp.sv";
        check(pp, bool(ArchiveUtility::LoadArchive<GamePlay::PaintProgress>(pp.string(), true)));
    }
    for (auto it = fs::directory_iterator(data / "data/c", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path f = it->path();
        if (f.extension() != ".dat") continue;
        if (f.filename() == "gc.dat")
            check(f, bool(ArchiveUtility::LoadJsonFile<Module::GameConfig>(f.string())));
        else
            check(f, bool(ArchiveUtility::LoadJsonFile<Module::LevelConfig>(f.string())));
    }
    return bad;
}

std::vector<std::string> Leftovers(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Both marks are needed: ".pp.sv.tmp1" is listed, "pp.sv.tmp1" is not.
        if (!name.empty() && name[0] == '.' && name.find(".tmp") != std::string::npos)
            out.push_back(fs::relative(it->path(), dir).string());
    }
    return out;
}

// A file that cannot be opened reads as empty text. LogSoFar calls this while the game is still
// writing, so the last line may be incomplete.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string OutputDir() {
    // Lies in the build tree, so results outlive the sandboxes.
    std::string d = std::string(QUORVEL_BUILD_DIR) + "/test-output/faults";
    fs::create_directories(d);
    return d;
}

}  // namespace FaultTest

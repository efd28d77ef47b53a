/*
 * Turns the command line into one run: a text answer, an export without a window, a pass over the
 * due reminders, or the game itself, with or without a script. Options are collected and checked
 * before an App is built, so a refused command line ends early with code 2. The exports and the
 * reminders return from main on their own; the game goes on through the script, the display check,
 * the instance lock, the App and the scenes. Wishes such as a picture to open or a photo to import
 * are stored before scene 0 loads. Scene callbacks have no return value, so they report through
 * g_exitCode and App::Quit.
 */
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <utility>

#include "app/Launch.h"
#include "app/SheetExport.h"
#include "engine/App.h"
#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Script.h"
#include "engine/services/DataLayout.h"
#include "engine/services/InstanceLock.h"
#include "engine/services/LocalNotifications.h"
#include "engine/services/ReadCaps.h"
#include "engine/services/SystemInfo.h"
#include "engine/services/Services.h"
#include "frame/GameModule.h"
#include "frame/RuntimeDef.h"
#include "base/IdRule.h"
#include "content/PlayerModule.h"
#include "engine/services/Services.h"
#include "gallery/DailyReminders.h"
#include "gallery/GalleryFlowCtrl.h"
#include "gallery/GalleryScene.h"
#include "gallery/PhotoImportFlow.h"
#include "ui/locale/StringExtension.h"
#include "paint/screen/PaintScene.h"
#include "paint/screen/ReplayVideo.h"

namespace {

// Lives outside main because callbacks set it while the loop runs. main returns it after the loop,
// and a non-zero result of the run itself goes first.
int g_exitCode = 0;  // 1 when the picture of --level could not be loaded, 2 when there is none

// One line of --help: the form, what it does, and an example a reader can copy.
struct HelpLine {
    const char* form;
    // May hold several lines separated by '\n'; PrintLines indents each of them, so the text needs
    // no spaces of its own.
    const char* meaning;
    const char* example;
};

// Text for --help and nothing more: the options are matched by hand in main. A new option needs an
// entry here and a branch there, and a changed default or limit has to be changed in both places.
constexpr HelpLine kFlags[] = {
    {"--level ID", "open picture ID on the paint screen after the launch (a finished picture opens\n"
                   "the gallery on its notice); exit code 1 when it cannot be loaded, 2 when ID\n"
                   "names no picture",
     "quorvel --level v01868"},
    {"--import FILE", "open the gallery on the window that makes a picture of your own from FILE (PNG,\n"
                      "JPEG, WebP or SVG; files dropped on the window do the same)",
     "quorvel --import ~/Pictures/cat.jpg"},
    {"--palette FILE", "with --import: reduce the photo to your own paints, a GIMP palette (.gpl) or a\n"
                       "list of hex colours (#RRGGBB name), at most 64; the numbers are the colours'\n"
                       "places in the file",
     "quorvel --import ~/Pictures/cat.jpg --palette ~/watercolours.gpl"},
    {"--headless", "no window: draw with the software renderer (needs --script)",
     "quorvel --headless --script scripts/examples/tour.txt"},
    {"--size WxH", "window or headless screen size in pixels (default: a window that fits the\n"
                   "display, as it was left last time; 1080x1920 headless)",
     "quorvel --size 1920x1080"},
    {"--data-dir DIR", "private data directory (default: the per-user directory)",
     "quorvel --data-dir /tmp/quorvel-try"},
    {"--assets-dir DIR", "shipped files (default: the assets folder beside the program)",
     "quorvel --assets-dir build/assets"},
    {"--script FILE", "run a QA script (steps below); exit code 0 when every step ran, 1 when one\n"
                      "failed, 2 for a malformed script",
     "quorvel --script steps.txt"},
    {"--export-video ID FILE", "write the timelapse video of painted picture ID to FILE (MP4) without a\n"
                               "window, then exit",
     "quorvel --export-video v01868 v01868.mp4"},
    {"--export-sheet ID FILE", "write picture ID as a colouring sheet to FILE (.pdf or .svg): outlines,\n"
                               "numbers and the colour key, painted in its colours unless --outline; then\n"
                               "exit (exit code 2 when the picture is neither on this machine nor\n"
                               "reachable, or the folder takes no files)",
     "quorvel --export-sheet v01868 v01868.pdf"},
    {"--paper a4|letter", "paper of the sheet (default a4; portrait or landscape as the picture fits best)",
     "quorvel --export-sheet v01868 v01868.pdf --paper letter"},
    {"--outline", "the sheet's zones left white, to colour in", "quorvel --export-sheet v01868 sheet.svg --outline"},
    {"--due-reminders", "show the daily reminders that are due now and exit (for a desktop timer; with\n"
                        "--data-dir DIR for another data directory)",
     "quorvel --due-reminders"},
    {"--help", "show this text", "quorvel --help"},
    {"--version", "print the version", "quorvel --version"},
};

// Also help text alone. ParseScript decides which steps are accepted, so this table has to be kept
// in step with it.
constexpr HelpLine kSteps[] = {
    {"wait SECONDS", "let the game run that long", "wait 1.5"},
    {"tap X Y", "press and release at a point", "tap 540 1700"},
    {"tap PATH", "tap the centre of a node; each part takes the first node of that name,\n"
                 "Name[k] the k-th namesake (from 0); dump writes paths in this form",
     "tap GalleryScene/GalleryCanvas/TabBar/LibraryTab"},
    {"drag X1 Y1 X2 Y2 SECONDS", "press, move in a straight line for that long, release",
     "drag 540 1500 540 600 0.15"},
    {"longpress X Y", "press for one second", "longpress 540 960"},
    {"click X Y", "a click of the mouse at a point; the mouse stays there (for what follows the\n"
                  "mouse, such as the palette strip)",
     "click 540 1800"},
    {"hover X Y", "the mouse moved to a point with no button held", "hover 540 1800"},
    {"key NAME", "a key press (SDL key names; Shift+Tab; Escape is also the back key)", "key Escape"},
    {"wheel X Y NOTCHES", "the mouse wheel at a point (positive zooms in)", "wheel 540 960 3"},
    {"drop FILE", "a file dropped on the window, as the desktop delivers it", "drop photos/cat.jpg"},
    {"waitfor PATH SECONDS", "run until the node PATH is shown, at most SECONDS of wall-clock time,\n"
                             "else the script fails (for what waits on the network or the disk)",
     "waitfor PaintUI/PlayPanel 30"},
    {"screenshot FILE", "PNG of the frame just drawn (folders are made)", "screenshot shots/home.png"},
    {"dump FILE", "the live node tree as JSON: path, name, active, rect, text", "dump shots/home.json"},
    {"quit", "end the program", "quit"},
};

void PrintLines(const HelpLine* lines, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::printf("  %s\n", lines[i].form);
        // The meaning indented under its form, a line at a time.
        std::string meaning = lines[i].meaning;
        // With "a\nb" (size 3) the first pass prints "a" and sets at to 2, the second finds no
        // newline, prints "b" and sets at to 4, which ends the loop. The test is <= so that an
        // empty meaning still prints one line.
        for (std::size_t at = 0; at <= meaning.size();) {
            std::size_t nl = meaning.find('\n', at);
            if (nl == std::string::npos) nl = meaning.size();
            std::printf("      %s\n", meaning.substr(at, nl - at).c_str());
            at = nl + 1;
        }
        std::printf("      e.g. %s\n", lines[i].example);
    }
}

void PrintHelp() {
    // The version is a macro from the build and a string literal, since it is passed for %s here
    // and in --version.
    std::printf("Quorvel %s: a paint-by-number colouring game.\n\nUsage: quorvel [options]\n", QUORVEL_VERSION);
    PrintLines(kFlags, std::size(kFlags));
    std::printf(
        "\n"
        "Script steps, one a line (blank lines and lines starting with # are skipped); X, Y in\n"
        "design units (1080 across the screen, origin top-left, y down):\n");
    PrintLines(kSteps, std::size(kSteps));
    std::printf(
        "\n"
        "Exit codes: 0 done, 1 a failure while running, 2 a command line that cannot be used\n"
        "(an unknown option, a malformed value or script, a data directory that takes no files).\n"
        "\n"
        "Settings (environment variables, defaults built in):\n"
        "  %s, %s, %s, %s,\n"
        "  %s, %s, %s\n"
        "  QUORVEL_NETWORK=online|offline  force the network check (default: a network interface\n"
        "                      other than loopback is up)\n",
        Quorvel::Utility::RuntimeDef::ConfigUrlVar, Quorvel::Utility::RuntimeDef::LevelUrlVar,
        Quorvel::Utility::RuntimeDef::PPUrlVar, Quorvel::Utility::RuntimeDef::TOSUrlVar,
        Quorvel::Utility::RuntimeDef::UnzipInnerPwVar, Quorvel::Utility::RuntimeDef::UnzipOutterPwVar,
        Quorvel::Utility::RuntimeDef::ArchivePasswordVar);
}

// A path as the player can type it from here: relative when it lies below the working directory.
std::string Shown(const std::filesystem::path& p) {
    namespace fs = std::filesystem;
    // The error_code overloads keep a missing or unreadable working directory from throwing; the
    // full path is shown then.
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (!ec) {
        // Worked out on the text of the paths, without touching the disk. From /home/u/q,
        // /home/u/q/build/quorvel becomes build/quorvel, while /usr/bin/quorvel would start with
        // ".." and is shown in full. The result is empty when no relative form exists, so that is
        // tested before begin() is read.
        const fs::path rel = p.lexically_relative(cwd);
        if (!rel.empty() && *rel.begin() != "..") return rel.string();
    }
    return p.string();
}

// The program as the player can start it again: "quorvel" when the shell found it on the PATH,
// otherwise where it really is (a fresh build is build/quorvel, not on the PATH).
std::string ProgramAsTyped(const char* argv0) {
    namespace fs = std::filesystem;
    if (argv0 && *argv0 && !std::strchr(argv0, '/')) return argv0;
    std::error_code ec;
    // The link names the running binary whatever argv[0] says. Where it cannot be read, argv[0]
    // taken from the working directory is the next best answer, and the plain name when there is
    // no argv[0].
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) self = fs::absolute(argv0 && *argv0 ? argv0 : "quorvel", ec);
    return Shown(self);
}

// The sample tour shipped with the game: in the source tree beside a build folder, or installed
// beside the assets. Empty when neither is there.
std::string SampleTour() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // Both candidates start one level above the program's folder: /src/q/build/quorvel leads to
    // /src/q/scripts/examples/tour.txt, and /usr/bin/quorvel to
    // /usr/share/quorvel/examples/tour.txt.
    const fs::path dir = exe.parent_path();
    for (const fs::path& p : {dir.parent_path() / "scripts/examples/tour.txt",
                              dir.parent_path() / "share/quorvel/examples/tour.txt"}) {
        // With ec a candidate that is missing or cannot be examined counts as "no", and the next
        // one is tried.
        if (fs::is_regular_file(p, ec)) return Shown(p.lexically_normal());
    }
    return {};
}

// What the parsing loop in main collects; checks that involve more than one option wait until the
// loop is over. An empty string mostly means "not given". The Given flags exist where an empty
// value has to be told from an absent one: "--data-dir=" sets dataDirGiven and is refused, instead
// of quietly meaning the default directory.
struct Options {
    bool headless = false;
    // 0 means no --size. ParseSize accepts nothing below 64, so a typed value cannot be mistaken
    // for it.
    int width = 0, height = 0;
    bool dueReminders = false;
    std::string dataDir, assetsDir, script;
    std::string videoLevel, videoFile;
    // paper stays as typed, in either of its spellings; main maps it to the enum when the sheet is
    // made.
    std::string sheetLevel, sheetFile, paper;
    bool sheetGiven = false, outline = false, paperGiven = false;
    std::string level;  // empty: the gallery
    std::string importFile;  // a photo to make a picture of
    std::string paletteFile;  // its own paints
    bool levelGiven = false, dataDirGiven = false;
};

// A picture id from the command line becomes part of paths and URLs: it must follow the id rule
// before anything starts. Long ids are shown cut short.
bool CheckPictureId(const char* flag, const std::string& id) {
    // Prints the reason itself, so a caller has only to return 2.
    if (Quorvel::Utility::IdRule::IsValid(id)) return true;
    std::string shown;
    // Bytes outside printable ASCII become '?', which keeps control sequences in a mistyped id
    // from reaching the terminal.
    for (char c : id.substr(0, 48)) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
    // An id of 60 characters is shown as its first 48 followed by "... (60 characters)".
    if (id.size() > 48) shown += "... (" + std::to_string(id.size()) + " characters)";
    std::fprintf(stderr,
                 "quorvel: %s wants a picture id of 1 to %zu letters, digits, '_' or '-' (got \"%s\")\n", flag,
                 Quorvel::Utility::IdRule::MaxLength, shown.c_str());
    return false;
}

// The data directory given on the command line must take files; found out by writing one, since
// permissions alone do not tell (a read-only mount, root, access lists).
bool CheckDataDirectory(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Reached by "--data-dir=" or an empty argument. Without this test the empty path would go on
    // to the probe below, which would then be made in the working directory.
    if (dir.empty()) {
        std::fprintf(stderr, "quorvel: --data-dir wants a directory\n");
        return false;
    }
    // Tested apart from creation, so that a plain file in the way gets a message of its own.
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "quorvel: the data directory %s is not a directory\n", dir.c_str());
        return false;
    }
    // Missing parents are made too. This is a lasting effect, which is why main calls the check
    // after its other refusals.
    if (!fs::is_directory(dir, ec) && !fs::create_directories(dir, ec)) {
        std::fprintf(stderr, "quorvel: cannot create the data directory %s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    // The process id keeps two programs that start together on one directory from using the same
    // probe.
    const fs::path probe = fs::path(dir) / (".write-test-" + std::to_string(::getpid()));
    // The "x" asks for a new file: an existing one of that name makes the call fail instead of
    // being emptied.
    std::FILE* f = std::fopen(probe.c_str(), "wbx");
    if (f == nullptr) {
        std::fprintf(stderr, "quorvel: cannot write to the data directory %s: %s\n", dir.c_str(),
                     std::strerror(errno));
        return false;
    }
    std::fclose(f);
    // The outcome is not looked at: the write has already succeeded, which is all the caller
    // asked.
    fs::remove(probe, ec);
    return true;
}

// A script is a regular file of at most ReadCaps::ScriptBytes: never a device (/dev/zero) or a FIFO,
// which could be read for ever or block the start.
bool ReadScriptFile(const std::string& path, std::string* text, std::string* why) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before its type could
    // be seen. O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Asks about the open descriptor, not the path, so the file that is checked is the file that
    // is read even if the name is changed in between.
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) *why = std::strerror(errno);
    // From here on a refusal clears ok and fills *why instead of returning, so every path passes
    // the close below.
    if (ok && !S_ISREG(st.st_mode)) {
        ok = false;
        *why = "not a regular file";
    } else if (ok && std::uint64_t(st.st_size) > Quorvel::Engine::ReadCaps::ScriptBytes) {
        ok = false;
        *why = std::to_string(st.st_size) + " bytes, more than " + std::to_string(Quorvel::Engine::ReadCaps::ScriptBytes);
    }
    // Read to the cap and one byte more: a file that grows meanwhile is refused as well.
    std::string out;
    char buf[65536];
    // Not entered when a check above has failed. It ends at end of file, on an error or past the
    // cap.
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal that interrupted the read is no failure; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            *why = std::strerror(errno);
        } else if (n == 0) {
            break;
        } else {
            out.append(buf, std::size_t(n));
            // Tested after each append, so out can exceed the cap by at most one buffer before the
            // loop ends.
            if (out.size() > Quorvel::Engine::ReadCaps::ScriptBytes) {
                ok = false;
                *why = "more than " + std::to_string(Quorvel::Engine::ReadCaps::ScriptBytes) + " bytes";
            }
        }
    }
    ::close(fd);
    // The caller's text is written on success alone; after a failure it is as it was and *why
    // holds the reason.
    if (ok) *text = std::move(out);
    return ok;
}

// "--flag VALUE" or "--flag=VALUE".
bool TakeValue(int argc, char** argv, int& i, const char* flag, std::string* out) {
    // Returns false and leaves i alone when argv[i] is another option, so calls can be chained
    // with || and else if. On the two-argument form i moves on to the value, and the loop in main
    // then steps past it.
    std::size_t n = std::strlen(flag);
    if (std::strncmp(argv[i], flag, n) != 0) return false;
    if (argv[i][n] == '=') {
        *out = argv[i] + n + 1;
        return true;
    }
    // The comparison above covers the flag's length only. "--levels" agrees with "--level" in its
    // first 7 characters, and the 's' that follows shows it to be another word.
    if (argv[i][n] != '\0') return false;
    // Ends the program here with the usage code, because false would mean "not this flag" and lead
    // to the wrong message. A value that is present is taken as it stands, even when it begins
    // with dashes.
    if (i + 1 >= argc) {
        std::fprintf(stderr, "quorvel: %s needs a value (see --help)\n", flag);
        std::exit(2);
    }
    *out = argv[++i];
    return true;
}

// Reads number, letter, number: "1080x1920" gives 1080, 'x' and 1920. A number too large for int
// fails in the stream. *w and *h may already be changed when the answer is false, so the caller
// must not use them then.
bool ParseSize(const std::string& s, int* w, int* h) {
    char x = 0;
    std::istringstream in(s);
    if (!(in >> *w >> x >> *h) || (x != 'x' && x != 'X')) return false;
    std::string rest;
    // Something left over spoils the size: "1080x1920px" leaves "px" and is refused.
    if (in >> rest) return false;
    // Both sides must lie in 64 to 8192, ends included, which also rules out negative numbers.
    return *w >= 64 && *h >= 64 && *w <= 8192 && *h <= 8192;
}

// The picture named by --level that cannot be loaded ends the program with exit code 1 (scripts
// and launchers see the failure) instead of the gallery's notice. Wraps scene 1's builder.
std::function<void()> ExitWhenCommandLinePictureFails(Quorvel::Engine::App& app, std::function<void()> gallery) {
    // app is held by reference and must outlive the registered scene; gallery is moved in, so the
    // returned function owns it.
    return [&app, gallery = std::move(gallery)] {
        using namespace Quorvel;
        // Only the first entry into the gallery can be the answer to --level. A load that fails
        // later, when the player has picked a picture, goes to the gallery as usual.
        static bool firstEntry = true;
        // The flag is cleared on this first entry whatever the tests below decide.
        const bool first = std::exchange(firstEntry, false);
        auto* game = Module::GameModule::Instance();
        // Without --level the stored id is empty, so a plain launch always reaches the gallery
        // here.
        if (first && game && game->loadError == -1 && !LaunchCtrl::OpenLevel().empty()) {
            std::fprintf(stderr, "quorvel: the picture %s could not be loaded (see the log above)\n",
                         LaunchCtrl::OpenLevel().c_str());
            g_exitCode = 1;
            app.Quit();
            // Returns before gallery(), so no scene is built for a program that is about to end.
            return;
        }
        gallery();
    };
}

// Scene 0 is the launch, scene 1 the gallery, scene 2 the paint screen.
void RegisterScenes(Quorvel::Engine::App& app) {
    using namespace Quorvel;
    // The indices come from LaunchCtrl; main loads scene 0 by number, so they have to stay in
    // agreement.
    app.RegisterScene(LaunchCtrl::LaunchScene, "Launch", [] { BuildLaunchScene(); });
    app.RegisterScene(LaunchCtrl::GalleryScene, "Gallery", ExitWhenCommandLinePictureFails(app, [&app] {
        if (!Gallery::BuildGalleryScene()) {
            Engine::LogError("[main] the gallery scene cannot be built");
            app.Quit();
        }
    }));
    // The gallery's login schedules the daily reminders when the notification service is up.
    GalleryFlowCtrl::ReminderHook() = [] {
        auto& notifications = Engine::Services::Get().Notifications();
        auto* player = Module::PlayerModule::Instance();
        // Looks the service and the player up at each call, not at registration, since the hook
        // runs later. When either is not ready nothing is scheduled.
        if (!notifications.IsInitialized() || !player) return;
        const auto* contents = player->GetNotifyContents();
        std::time_t t = std::time(nullptr);
        std::tm now{};
        // The schedule is given the player's local time, not UTC. localtime_r fills our own struct
        // rather than the shared one of localtime.
        localtime_r(&t, &now);
        // A player without notification texts gives a null pointer, passed on as an empty list.
        // The last argument hands over the translation of text keys, so the scheduler is not tied
        // to the UI here.
        Gallery::ScheduleDailyReminders(notifications, contents ? *contents : std::vector<Module::NotifyContent>{}, now,
                                        [](const std::string& key) { return UI::StringExtension::ToLocale(key); });
    };
    app.RegisterScene(LaunchCtrl::PaintScene, "Paint", [&app] {
        if (!GamePlay::BuildPaintScene()) {
            Engine::LogError("[main] the paint scene cannot be built");
            app.Quit();
        }
    });
}

// --due-reminders: what a desktop timer calls. No window, no modules: the schedule in the data
// directory and the notification service.
int ShowDueReminders(const std::string& dataDirArg) {
    using namespace Quorvel::Engine;
    // An empty argument means that --data-dir was not used, as main has refused an empty value by
    // now. The default can itself be empty, and then there is nowhere to read a schedule from.
    std::string dataDir = dataDirArg.empty() ? DefaultDataDirectory() : dataDirArg;
    if (dataDir.empty()) {
        std::fprintf(stderr, "quorvel: no data directory (use --data-dir DIR)\n");
        return 1;
    }
    DesktopLocalNotifications reminders(ReminderSchedulePath(dataDir), std::make_shared<LibnotifyPresenter>());
    // Returns the reminders it has shown; they are repeated on standard output for whoever runs
    // the command by hand or reads the timer's log. Having none due is a success as well.
    auto shown = reminders.ShowDue();
    for (auto& r : shown) std::printf("%s: %s\n", r.title.c_str(), r.body.c_str());
    std::printf("quorvel: %zu reminder%s shown\n", shown.size(), shown.size() == 1 ? "" : "s");
    return 0;
}

}  // namespace

// The order matters: usage errors first, then the commands that end by themselves, then the game.
// When several such commands are given, the sheet goes before the reminders and the reminders
// before the video.
int main(int argc, char** argv) {
    using namespace Quorvel::Engine;
    Options opt;
    for (int i = 1; i < argc; ++i) {
        std::string v;
        // Answered as soon as it is met: options to the right are not looked at, while a bad one
        // to the left has already ended the program.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", QUORVEL_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintHelp();
            return 0;
        }
        if (std::strcmp(argv[i], "--headless") == 0) {
            opt.headless = true;
        } else if (std::strcmp(argv[i], "--due-reminders") == 0) {
            opt.dueReminders = true;
        } else if (std::strcmp(argv[i], "--export-video") == 0) {
            // Two values must follow. For "quorvel --export-video v01868 v.mp4" argc is 4 and i is
            // 1, so i + 2 is 3 and fits; without the file argc is 3 and the command is refused.
            // This flag has no "=" form.
            if (i + 2 >= argc) {
                std::fprintf(stderr, "quorvel: --export-video needs a picture id and a file (see --help)\n");
                return 2;
            }
            opt.videoLevel = argv[++i];
            opt.videoFile = argv[++i];
        } else if (std::strcmp(argv[i], "--export-sheet") == 0) {
            // Same count as for the video: the id and the file both have to follow as separate
            // arguments.
            if (i + 2 >= argc) {
                std::fprintf(stderr, "quorvel: --export-sheet needs a picture id and a file (see --help)\n");
                return 2;
            }
            opt.sheetGiven = true;
            opt.sheetLevel = argv[++i];
            opt.sheetFile = argv[++i];
        } else if (std::strcmp(argv[i], "--outline") == 0) {
            opt.outline = true;
        } else if (TakeValue(argc, argv, i, "--paper", &opt.paper)) {
            opt.paperGiven = true;
            if (opt.paper != "a4" && opt.paper != "letter" && opt.paper != "A4" && opt.paper != "Letter") {
                std::fprintf(stderr, "quorvel: --paper wants a4 or letter (got \"%s\")\n", opt.paper.c_str());
                return 2;
            }
        } else if (TakeValue(argc, argv, i, "--size", &v)) {
            // v is a scratch string, since the size is kept as two numbers and not as text.
            if (!ParseSize(v, &opt.width, &opt.height)) {
                std::fprintf(stderr, "quorvel: --size wants WIDTHxHEIGHT in pixels, e.g. 1080x1920 (got \"%s\")\n", v.c_str());
                return 2;
            }
        } else if (TakeValue(argc, argv, i, "--data-dir", &opt.dataDir)) {
            opt.dataDirGiven = true;
        } else if (TakeValue(argc, argv, i, "--assets-dir", &opt.assetsDir) ||
                   TakeValue(argc, argv, i, "--script", &opt.script) ||
                   TakeValue(argc, argv, i, "--import", &opt.importFile) ||
                   TakeValue(argc, argv, i, "--palette", &opt.paletteFile)) {
        } else if (TakeValue(argc, argv, i, "--level", &opt.level)) {
            opt.levelGiven = true;
        } else {
            // Also reached by a word without dashes: the program takes no positional arguments.
            std::fprintf(stderr, "quorvel: unknown option %s (see --help)\n", argv[i]);
            return 2;
        }
    }

    if (opt.levelGiven && !CheckPictureId("--level", opt.level)) return 2;
    if (!opt.videoFile.empty() && !CheckPictureId("--export-video", opt.videoLevel)) return 2;
    // A data directory that cannot take files ends the program before anything is written; checked
    // after every other option so that a refused command line leaves no directory behind.
    auto dataDirOk = [&opt] { return !opt.dataDirGiven || CheckDataDirectory(opt.dataDir); };

    // Refused instead of ignored, so that a forgotten --export-sheet does not open the game.
    if ((opt.outline || opt.paperGiven) && !opt.sheetGiven) {
        std::fprintf(stderr, "quorvel: --paper and --outline go with --export-sheet (see --help)\n");
        return 2;
    }
    if (opt.sheetGiven) {
        if (!CheckPictureId("--export-sheet", opt.sheetLevel)) return 2;
        // The format follows from the file name alone, so it can be refused before a directory is
        // made or an App started.
        if (Quorvel::Print::SheetFormatOf(opt.sheetFile) == Quorvel::Print::SheetFormat::None) {
            std::fprintf(stderr, "quorvel: --export-sheet writes PDF or SVG: name the file .pdf or .svg (got %s)\n",
                         opt.sheetFile.c_str());
            return 2;
        }
        if (!dataDirOk()) return 2;
        // No window: the headless app provides the data directory, the shipped files, the fonts and
        // the network for a picture that is not downloaded yet.
        AppConfig cfg;
        cfg.headless = true;
        // Nothing is shown, so the frame is kept small.
        cfg.width = cfg.height = 64;
        cfg.assetsDir = opt.assetsDir;
        cfg.dataDir = opt.dataDir;
        cfg.installServices = true;
        App app(cfg);
        // Tested before Services is used below, because it is this App that installs the services.
        if (!app.ok()) {
            std::fprintf(stderr, "quorvel: cannot start: %s\n", app.error().c_str());
            return 1;
        }
        Quorvel::Print::SheetOptions sheet;
        // Without --paper the string is empty and the choice falls to A4.
        sheet.paper = (opt.paper == "letter" || opt.paper == "Letter") ? Quorvel::Print::Paper::Letter
                                                                       : Quorvel::Print::Paper::A4;
        sheet.outline = opt.outline;
        // Asks the service for the directory because opt.dataDir is empty when the default one is
        // in use. app is still in scope during the call, which the command needs for its services.
        return Quorvel::ExportSheetCommand(Services::Get().System().DataDirectory(), app.assetsDir(), opt.sheetLevel,
                                           opt.sheetFile, sheet);
    }
    if (opt.dueReminders) return dataDirOk() ? ShowDueReminders(opt.dataDir) : 2;
    // A palette that cannot be used is refused before anything starts: nothing is imported or kept.
    std::shared_ptr<const Quorvel::Print::Palette> palette;
    // Stays null without --palette, and that null is what the gallery is given further down.
    if (!opt.paletteFile.empty()) {
        // A palette alone would have nothing to act on, so it is treated as a mistake in the
        // command line.
        if (opt.importFile.empty()) {
            std::fprintf(stderr, "quorvel: --palette goes with --import FILE (see --help)\n");
            return 2;
        }
        std::string why;
        auto p = Quorvel::Print::LoadPaletteFile(opt.paletteFile, &why);
        if (!p) {
            std::fprintf(stderr, "quorvel: %s\n", why.c_str());
            return 2;
        }
        // Shared and const: the gallery gets its own reference to it and nobody can change the
        // colours afterwards.
        palette = std::make_shared<const Quorvel::Print::Palette>(std::move(*p));
    }
    if (!opt.videoFile.empty()) {
        if (!dataDirOk()) return 2;
        // No window: the headless app only provides the data directory, the shipped files and fonts.
        AppConfig cfg;
        cfg.headless = true;
        cfg.width = cfg.height = 64;
        cfg.assetsDir = opt.assetsDir;
        cfg.dataDir = opt.dataDir;
        cfg.installServices = true;
        App app(cfg);
        // As with the sheet, a failed start has to end here, before the services are asked for
        // anything.
        if (!app.ok()) {
            std::fprintf(stderr, "quorvel: cannot start: %s\n", app.error().c_str());
            return 1;
        }
        return Quorvel::GamePlay::ExportVideoCommand(Services::Get().System().DataDirectory(), app.assetsDir(),
                                                     opt.videoLevel, opt.videoFile);
    }

    ParsedScript script;
    // Read and parsed in full before a window opens or the data directory is touched, so a
    // mistyped step costs nothing but the message. Without --script the list of steps stays empty,
    // which later selects the ordinary loop.
    if (!opt.script.empty()) {
        std::string text, why;
        if (!ReadScriptFile(opt.script, &text, &why)) {
            std::fprintf(stderr, "quorvel: cannot read script %s: %s\n", opt.script.c_str(), why.c_str());
            return 2;
        }
        script = ParseScript(text);
        if (!script.ok()) {
            std::fprintf(stderr, "quorvel: %s %s\n", opt.script.c_str(), script.error.c_str());
            return 2;
        }
    }
    // With no window and no script nothing could steer the game or end it.
    if (opt.headless && opt.script.empty()) {
        std::fprintf(stderr, "quorvel: --headless needs --script FILE (see --help)\n");
        return 2;
    }
#if defined(__linux__)
    // A variable that is set but empty counts as unset.
    auto unset = [](const char* name) {
        const char* v = std::getenv(name);
        return v == nullptr || *v == '\0';
    };
    // Tells the player what to do before SDL fails to open a window. A value in SDL_VIDEODRIVER is
    // respected, as the driver it names may need neither of the display variables.
    if (!opt.headless && unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("SDL_VIDEODRIVER")) {
        // argc can be 0 when a program is started by hand through exec, so argv[0] is read only if
        // it is there.
        const std::string self = ProgramAsTyped(argc > 0 ? argv[0] : nullptr);
        const std::string tour = SampleTour();
        // A full command that can be copied is printed when the tour is found; otherwise FILE is
        // left for the player to fill in.
        if (tour.empty()) {
            std::fprintf(stderr,
                         "quorvel: no display found. Without one, run a script headless:\n"
                         "  %s --headless --size 1080x1920 --script FILE\n"
                         "(see %s --help for the script steps)\n",
                         self.c_str(), self.c_str());
        } else {
            std::fprintf(stderr,
                         "quorvel: no display found. Without one, run a script headless, for example the\n"
                         "sample tour from a fresh data directory (library, a picture, some painting;\n"
                         "screenshots in tour-shots/):\n"
                         "  %s --headless --size 1080x1920 --data-dir \"$(mktemp -d)\" --script %s\n"
                         "(see %s --help for the script steps)\n",
                         self.c_str(), tour.c_str(), self.c_str());
        }
        return 1;
    }
#endif
    if (!dataDirOk()) return 2;

    // One game per data directory: a second start raises the first one's window and ends.
    const std::string dataDir = opt.dataDirGiven ? opt.dataDir : DefaultDataDirectory();
    // Declared before the App, so it is destroyed after it: the directory stays locked until the
    // App has finished with it.
    std::unique_ptr<InstanceLock> lock;
    // With no directory there is nothing to share, and the game runs without a lock.
    if (!dataDir.empty()) {
        const DataLayout layout(dataDir);
        InstanceLock::State state = InstanceLock::State::Failed;
        std::string why;
        lock = InstanceLock::Acquire(layout, &state, &why);
        if (state == InstanceLock::State::Busy) {
            // Reaching the running game counts as success, since the player gets the window. Code
            // 1 is for a game that holds the lock but does not answer.
            if (InstanceLock::AskToRaise(layout)) return 0;
            std::fprintf(stderr, "quorvel: the game is already running on the data directory %s\n", dataDir.c_str());
            return 1;
        }
        // Failing for another reason than Busy does not stop the game; it is logged, and lock
        // stays null for all that follows.
        if (!lock) LogWarning("[main] " + why + ": going on without the single-game lock");
        // The folder of earlier versions (the name twice) moves into place once, under the lock.
        if (lock && !opt.dataDirGiven) {
            // Left out for a directory named with --data-dir, which has no earlier place to move
            // from.
            std::string problem;
            const int moved = DataLayout::MoveOldDefault(dataDir, &problem);
            // The count and the problem are tested separately, because some entries may have been
            // moved before one failed.
            if (moved > 0) LogInfo("[main] moved " + std::to_string(moved) + " entries of the data from " +
                                   DataLayout::OldDefaultRoot(dataDir) + " to " + dataDir);
            if (!problem.empty()) LogWarning("[main] moving the earlier data folder: " + problem);
        }
    }

    AppConfig cfg;
    cfg.headless = opt.headless;
    cfg.dataDir = dataDir;
    // A window without --size picks its own (fitted to the display, or as the player left it).
    cfg.width = opt.width ? opt.width : (opt.headless ? 1080 : 0);
    // --size sets both numbers or neither. Headless without it gives 1080x1920; with a window both
    // stay 0, which leaves the choice to the App.
    cfg.height = opt.height ? opt.height : (opt.headless ? 1920 : 0);
    cfg.assetsDir = opt.assetsDir;
    cfg.installServices = true;
    App app(cfg);
    // The listener stops before the App (and SDL) end.
    struct StopListening {
        // Borrowed from the unique_ptr above, and null when the game runs without a lock.
        InstanceLock* lock;
        // A destructor covers each return below, the failed start included. The object is declared
        // after app, so it goes first and no request can reach an App that is being taken down.
        ~StopListening() {
            if (lock) lock->StopListening();
        }
    } stopListening{lock.get()};
    // Listening starts only when the App is up, because the callback asks it for its window.
    if (lock && app.ok()) {
        std::string why;
        if (!lock->Listen(
                [&app] {
                    // A headless run has no window, and a request is then accepted without effect.
                    // Otherwise the window is shown and restored before it is raised, so that a
                    // hidden or minimised one comes up too.
                    if (SDL_Window* w = app.window()) {
                        SDL_ShowWindow(w);
                        SDL_RestoreWindow(w);
                        SDL_RaiseWindow(w);
                    }
                },
                &why))
            LogWarning("[main] a second start cannot reach this one: " + why);
    }
    if (!app.ok()) {
        std::fprintf(stderr, "quorvel: cannot start: %s\n%s", app.error().c_str(),
                     opt.headless ? "" : "Without a display, try --headless --script FILE.\n");
        return 1;
    }
    // This and the settings that follow must be in place before LoadScene below, since the launch
    // and the gallery read them once scenes run.
    Quorvel::LaunchCtrl::OpenLevel() = opt.level;
    Quorvel::Gallery::ImportPalette() = palette;
    // Comes after the palette is stored, so the request cannot be served without it.
    if (!opt.importFile.empty()) Quorvel::Gallery::RequestPhotoImport(opt.importFile);
    // A dropped file takes the same way as --import, including the palette given on the command
    // line.
    app.onDropFile = [](const std::string& path) { Quorvel::Gallery::RequestPhotoImport(path); };
    Quorvel::LaunchCtrl::UnknownLevelHandler() = [&app](const std::string& level) {
        std::fprintf(stderr,
                     "quorvel: there is no picture %s (not among the shipped pictures, the catalogue, the level "
                     "cache or the player's works)\n",
                     level.c_str());
        // Quit ends the loop, not the program, so the code is left here for main to return.
        g_exitCode = 2;
        app.Quit();
    };
    Quorvel::GamePlay::InstallVideoMaker();
    Quorvel::InstallSheetMaker();
    RegisterScenes(app);
    // Scene 0 has to be registered by now; the launch then leads on to the gallery or the paint
    // screen.
    app.LoadScene(0);
    if (opt.headless) {
        int rc = RunScriptHeadless(app, script.steps);
        // The script's own failure goes first: with rc 1 and g_exitCode 2 the program returns 1,
        // with rc 0 it returns 2.
        return rc != 0 ? rc : g_exitCode;
    }
    if (script.steps.empty()) {
        int rc = app.Run();
        return rc != 0 ? rc : g_exitCode;
    }
    // A script with a window: the ordinary loop draws the frames and the runner does its steps
    // between them. It is captured by reference and has to live until Run returns.
    ScriptRunner runner(app, script.steps);
    // Called after a frame is drawn, so a screenshot step finds the picture finished.
    app.afterRender = [&runner] { runner.Tick(); };
    app.Run();
    if (!runner.error().empty()) std::fprintf(stderr, "quorvel: %s\n", runner.error().c_str());
    // The runner knows whether the steps succeeded, so its code is asked before g_exitCode.
    return runner.exitCode() != 0 ? runner.exitCode() : g_exitCode;
}

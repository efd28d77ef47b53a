#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/App.h"
#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Script.h"
#include "frame/GameModule.h"
#include "app/Launch.h"
#include "frame/RuntimeDef.h"
#include "paint/screen/PaintScene.h"

namespace {

int g_exitCode = 0;  // 1 when the picture of --level could not be loaded

void PrintHelp() {
    std::printf(
        "Quorvel %s: a paint-by-number colouring game.\n"
        "\n"
        "Usage: quorvel [options]\n"
        "  --level ID          open picture ID on the paint screen (default: the first picture,\n"
        "                      %s); leaving the picture ends the program\n"
        "  --headless          no window: draw with the software renderer (needs --script)\n"
        "  --size WxH          window or headless screen size in pixels (default 540x960 in a\n"
        "                      window, 1080x1920 headless)\n"
        "  --data-dir DIR      private data directory (default: the per-user directory)\n"
        "  --assets-dir DIR    shipped files (default: the assets folder beside the program)\n"
        "  --script FILE       run a QA script, one step a line:\n"
        "                        wait SECONDS | tap X Y | tap PATH | drag X1 Y1 X2 Y2 SECONDS |\n"
        "                        longpress X Y | key NAME | screenshot FILE | quit\n"
        "                      X, Y in design units (1080 wide, origin top-left)\n"
        "  --help              show this text\n"
        "  --version           print the version\n"
        "\n"
        "Settings (environment variables, defaults built in):\n"
        "  %s, %s, %s, %s,\n"
        "  %s, %s, %s\n",
        QUORVEL_VERSION, Quorvel::Utility::RuntimeDef::FirstLevel, Quorvel::Utility::RuntimeDef::ConfigUrlVar,
        Quorvel::Utility::RuntimeDef::LevelUrlVar, Quorvel::Utility::RuntimeDef::PPUrlVar,
        Quorvel::Utility::RuntimeDef::TOSUrlVar, Quorvel::Utility::RuntimeDef::UnzipInnerPwVar,
        Quorvel::Utility::RuntimeDef::UnzipOutterPwVar,
        Quorvel::Utility::RuntimeDef::ArchivePasswordVar);
}

struct Options {
    bool headless = false;
    int width = 0, height = 0;
    std::string dataDir, assetsDir, script;
    std::string level = Quorvel::Utility::RuntimeDef::FirstLevel;
};

// "--flag VALUE" or "--flag=VALUE".
bool TakeValue(int argc, char** argv, int& i, const char* flag, std::string* out) {
    std::size_t n = std::strlen(flag);
    if (std::strncmp(argv[i], flag, n) != 0) return false;
    if (argv[i][n] == '=') {
        *out = argv[i] + n + 1;
        return true;
    }
    if (argv[i][n] != '\0') return false;
    if (i + 1 >= argc) {
        std::fprintf(stderr, "quorvel: %s needs a value (see --help)\n", flag);
        std::exit(2);
    }
    *out = argv[++i];
    return true;
}

bool ParseSize(const std::string& s, int* w, int* h) {
    char x = 0;
    std::istringstream in(s);
    if (!(in >> *w >> x >> *h) || (x != 'x' && x != 'X')) return false;
    std::string rest;
    if (in >> rest) return false;
    return *w >= 64 && *h >= 64 && *w <= 8192 && *h <= 8192;
}

// Scene 0 starts the modules and opens the picture; the gallery (scene 1) comes later, so leaving
// the picture ends the program; scene 2 is the paint screen.
void RegisterScenes(Quorvel::Engine::App& app) {
    using namespace Quorvel;
    app.RegisterScene(LaunchCtrl::LaunchScene, "Launch", [] { BuildLaunchScene(); });
    app.RegisterScene(LaunchCtrl::GalleryScene, "Quit", [&app] {
        // What the gallery would report with its notice.
        if (auto* game = Module::GameModule::Instance(); game && game->loadError == -1) {
            std::fprintf(stderr, "quorvel: the picture %s could not be loaded (see the log above)\n",
                         LaunchCtrl::OpenLevel().c_str());
            g_exitCode = 1;
        }
        app.Quit();
    });
    app.RegisterScene(LaunchCtrl::PaintScene, "Paint", [&app] {
        if (!GamePlay::BuildPaintScene()) {
            Engine::LogError("[main] the paint scene cannot be built");
            app.Quit();
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    using namespace Quorvel::Engine;
    Options opt;
    for (int i = 1; i < argc; ++i) {
        std::string v;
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
        } else if (TakeValue(argc, argv, i, "--size", &v)) {
            if (!ParseSize(v, &opt.width, &opt.height)) {
                std::fprintf(stderr, "quorvel: --size wants WIDTHxHEIGHT in pixels, e.g. 1080x1920 (got \"%s\")\n", v.c_str());
                return 2;
            }
        } else if (TakeValue(argc, argv, i, "--data-dir", &opt.dataDir) ||
                   TakeValue(argc, argv, i, "--assets-dir", &opt.assetsDir) ||
                   TakeValue(argc, argv, i, "--script", &opt.script) ||
                   TakeValue(argc, argv, i, "--level", &opt.level)) {
        } else {
            std::fprintf(stderr, "quorvel: unknown option %s (see --help)\n", argv[i]);
            return 2;
        }
    }

    ParsedScript script;
    if (!opt.script.empty()) {
        std::ifstream in(opt.script, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "quorvel: cannot read script %s\n", opt.script.c_str());
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        script = ParseScript(text.str());
        if (!script.ok()) {
            std::fprintf(stderr, "quorvel: %s %s\n", opt.script.c_str(), script.error.c_str());
            return 2;
        }
    }
    if (opt.headless && opt.script.empty()) {
        std::fprintf(stderr, "quorvel: --headless needs --script FILE (see --help)\n");
        return 2;
    }
#if defined(__linux__)
    auto unset = [](const char* name) {
        const char* v = std::getenv(name);
        return v == nullptr || *v == '\0';
    };
    if (!opt.headless && unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("SDL_VIDEODRIVER")) {
        std::fprintf(stderr,
                     "quorvel: no display found. Without one, run a script headless:\n"
                     "  quorvel --headless --size 1080x1920 --script steps.txt\n"
                     "(see --help for the script steps)\n");
        return 1;
    }
#endif

    AppConfig cfg;
    cfg.headless = opt.headless;
    cfg.width = opt.width ? opt.width : (opt.headless ? 1080 : 540);
    cfg.height = opt.height ? opt.height : (opt.headless ? 1920 : 960);
    cfg.assetsDir = opt.assetsDir;
    cfg.dataDir = opt.dataDir;
    cfg.installServices = true;
    App app(cfg);
    if (!app.ok()) {
        std::fprintf(stderr, "quorvel: cannot start: %s\n%s", app.error().c_str(),
                     opt.headless ? "" : "Without a display, try --headless --script FILE.\n");
        return 1;
    }
    Quorvel::LaunchCtrl::OpenLevel() = opt.level;
    RegisterScenes(app);
    app.LoadScene(0);
    if (opt.headless) {
        int rc = RunScriptHeadless(app, script.steps);
        return rc != 0 ? rc : g_exitCode;
    }
    if (script.steps.empty()) {
        int rc = app.Run();
        return rc != 0 ? rc : g_exitCode;
    }
    ScriptRunner runner(app, script.steps);
    app.afterRender = [&runner] { runner.Tick(); };
    app.Run();
    if (!runner.error().empty()) std::fprintf(stderr, "quorvel: %s\n", runner.error().c_str());
    return runner.exitCode() != 0 ? runner.exitCode() : g_exitCode;
}

// The template files of the window archive: parsed, built into nodes with every registered
// component (the game's own included) reading its fields, then destroyed.
#include <cstdlib>

#include "FuzzSupport.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Template.h"

using namespace Quorvel::Engine;

namespace {
// Never destroyed: the scene's own statics may go first at exit.
App* g_app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SetLogSink([](LogLevel, std::string_view) {});  // every broken template logs a line
    AppConfig config;
    config.headless = true;
    config.width = 64;
    config.height = 64;
    config.assetsDir = QUORVEL_FUZZ_ASSETS_DIR;
    g_app = new App(config);
    return g_app->ok() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = Template::Parse(QuorvelFuzz::Text(data, size), "fuzz");
    if (!parsed) return 0;
    if (Node* root = parsed->Instantiate()) {
        SerializeNode(root);
        Node::Destroy(root);
    }
    g_app->Step(1.f / 60);
    return 0;
}

/*
 * Keeps the launch-wide state of the game in one module that other code reads through Instance().
 * Init clears where the player was, measures the device, then reads the preferences, and last
 * trims the preview cache. RefreshDeviceClass repeats only the screen test, so the memory class
 * and the settings stay as Init left them. PopConfigError counts failed configuration loads and
 * chooses between Relaunch and the dialog callback.
 */
#include "frame/GameModule.h"

#include <cmath>
#include <filesystem>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/services/Services.h"
#include "frame/RuntimeDef.h"

namespace Quorvel::Module {

using Utility::RuntimeDef;

// The diagonal in inches decides: 1080 x 1920 at 400 dpi gives about 5.5, a phone, while 1536 x
// 2048 at 264 dpi gives about 9.7, a tablet. An unknown density (0 or less) counts as a phone.
bool GameModule::IsTablet(int w, int h, double dpi) {
    if (dpi <= 0) return false;
    double diagonal = std::sqrt(double(w) * w + double(h) * h) / dpi;
    return diagonal > TabletDiagonalInches;
}

bool GameModule::IsLowMemory(int ramMB) { return ramMB < LowMemoryMB; }

// Only regular files directly in the directory are counted, but the deletion takes subdirectories
// too. With a limit of 1000, 1000 files stay and 1001 clear everything.
bool GameModule::EnforceCacheLimit(const std::string& dir, int limit) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return false;
    int files = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code, because an error in `ec` ends the loop and one unreadable entry
        // must not stop the count.
        std::error_code fe;
        if (it->is_regular_file(fe)) ++files;
    }
    if (files <= limit) return false;
    Engine::LogInfo("[GameModule] " + dir + " holds " + std::to_string(files) +
                    " files, over the limit of " + std::to_string(limit) + ": cleared");
    fs::remove_all(dir, ec);
    if (ec) {
        // The directory stays; the launch goes on.
        Engine::LogWarning("[GameModule] cannot delete " + dir + ": " + ec.message());
        return false;
    }
    return true;
}

void GameModule::Init() {
    curSceneIndex = 0;
    curGalleryType = GalleryType::Library;
    curCategoryIndex = 0;
    curLevel.clear();
    curWorkType = WorksType::InProgress;
    configError = false;

    auto& services = Engine::Services::Get();
    Engine::ScreenInfo screen = services.System().Screen();
    double dpi = screen.dpi > 0 ? screen.dpi : 0;
    isThree = IsTablet(screen.width, screen.height, dpi);
    isLow = IsLowMemory(services.System().SystemRamMB());

    auto& prefs = services.Prefs();
    enableSound = prefs.GetInt(RuntimeDef::SoundKey, RuntimeDef::SoundDefault) > 0;
    enbaleVibrate = prefs.GetInt(RuntimeDef::VibrateKey, RuntimeDef::VibrateDefault) > 0;
    // The default depends on isLow, so the memory class has to be known before this read. A stored
    // value wins over either default.
    fillAnim = prefs.GetInt(RuntimeDef::FillKey,
                            isLow ? RuntimeDef::FillDefaultLowMemory : RuntimeDef::FillDefault) > 0;
    highlight = prefs.GetInt(RuntimeDef::HighlightKey, RuntimeDef::HighlightDefault);
    firstEnterLevel =
        prefs.GetInt(RuntimeDef::FirstEnterLevelKey, RuntimeDef::FirstEnterLevelDefault) > 0;

    const std::string data = services.System().DataDirectory();
    // The level cache is pruned by the player data, which knows the pictures in progress.
    EnforceCacheLimit(data + PreviewCacheDir, RuntimeDef::PreviewCacheLimit);
    Engine::LogInfo(std::string("[GameModule] Init: ") + (isThree ? "tablet" : "phone") +
                    (isLow ? ", low memory" : "") + ", highlight " + std::to_string(highlight));
}

void GameModule::RefreshDeviceClass() {
    Engine::ScreenInfo screen = Engine::Services::Get().System().Screen();
    const bool three = IsTablet(screen.width, screen.height, screen.dpi > 0 ? screen.dpi : 0);
    if (three == isThree) return;
    isThree = three;
    Engine::LogInfo(std::string("[GameModule] device class: ") + (isThree ? "tablet" : "phone"));
}

void GameModule::InitGalleryData(int categoryCount) {
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // size.
    curCategoryOffsetY.assign(static_cast<std::size_t>(std::max(0, categoryCount)), 0.f);
    curWorkOffset.assign(3, 0.f);
}

bool GameModule::CheckInScreen(const Engine::Node* go) const {
    if (!go || go->IsDestroyed()) return false;
    auto* app = Engine::App::Instance();
    if (!app) return false;
    Engine::Vec2 screen = app->screenSize();
    Engine::Vec2 corners[4];
    go->GetWorldCorners(corners);
    constexpr float eps = 0.5f;  // rounding of the layout
    for (auto& c : corners)
        if (c.x < -eps || c.y < -eps || c.x > screen.x + eps || c.y > screen.y + eps) return false;
    return true;
}

void GameModule::OnEnterLevel() {
    // The flag in memory is tested first, so the preference is written once and later calls cost
    // nothing.
    if (!firstEnterLevel) return;
    firstEnterLevel = false;
    Engine::Services::Get().Prefs().SetInt(RuntimeDef::FirstEnterLevelKey, 0);
}

void GameModule::PopConfigError() {
    // Further reports are ignored until configError is cleared, as Init does, so one failed load
    // counts once.
    if (configError) return;
    configError = true;
    // failCount is not reset by Init. Reports one to five relaunch; the sixth finds 5, starts the
    // count again at 0 and asks the player.
    if (failCount < 5) {
        ++failCount;
        Engine::LogWarning("[GameModule] configuration error " + std::to_string(failCount) +
                           ": relaunching");
        Relaunch();
        return;
    }
    failCount = 0;
    Engine::LogError("[GameModule] configuration error: asking the player");
    if (showLoadErrorDialog) showLoadErrorDialog();
}

void GameModule::Relaunch() {
    auto* app = Engine::App::Instance();
    if (app && app->HasScene(0)) app->LoadScene(0);
}

}  // namespace Quorvel::Module

/*
 * Builds the desktop services and holds the one installed set for the whole process. CreateDesktop
 * wires the parts together, Install takes the set over, and Get lends a reference that lasts until
 * the next Install or Uninstall.
 */
#include "engine/services/Services.h"

#include <SDL_filesystem.h>

#include "engine/Log.h"

namespace Quorvel::Engine {
namespace {
std::unique_ptr<Services>& Current() {
    static std::unique_ptr<Services> current;
    return current;
}
}  // namespace

std::unique_ptr<Services> Services::CreateDesktop(const ServicesConfig& config) {
    auto s = std::make_unique<Services>();
    // Comes first because prefs and notifications take their folder from system->DataDirectory(),
    // which has already replaced an empty config path by the default.
    auto system = std::make_shared<DesktopSystemInfo>(config.dataDirectory);
    auto decoder = std::make_shared<DesktopImageDecoder>();
    s->system = system;
    s->images = decoder;
    s->files = std::make_shared<DesktopFileReader>();
    s->http = std::make_shared<CurlHttpClient>(config.http, decoder);
    s->prefs = std::make_shared<JsonPreferences>(system->DataDirectory());
    s->assets = std::make_shared<AssetLibrary>(config.assetsDirectory);
    s->notifications = std::make_shared<DesktopLocalNotifications>(
        ReminderSchedulePath(system->DataDirectory()), std::make_shared<LibnotifyPresenter>());
    return s;
}

Services& Services::Get() {
    if (!Current()) {
        LogWarning("[Services] used before Install; installing the desktop defaults");
        ServicesConfig config;
        // SDL's base path ends with a separator, so "assets" is appended directly; on null the
        // assets directory stays empty.
        if (char* base = SDL_GetBasePath()) {
            config.assetsDirectory = std::string(base) + "assets";
            SDL_free(base);
        }
        Install(CreateDesktop(config));
    }
    return *Current();
}

bool Services::Installed() {
    return Current() != nullptr;
}

void Services::Install(std::unique_ptr<Services> services) {
    Current() = std::move(services);
}

void Services::Uninstall() {
    // Must come before reset(), which lets go of the preferences object.
    if (Current() && Current()->prefs) Current()->prefs->Save();
    Current().reset();
}

}  // namespace Quorvel::Engine

#pragma once
// The engine services of one program run, created together. The App makes one at start-up (after
// reading --data-dir and --assets-dir) and installs it; game code reaches it through
// Services::Get().
#include <memory>
#include <string>

#include "engine/services/AssetArchive.h"
#include "engine/services/CurlHttpClient.h"
#include "engine/services/FileReader.h"
#include "engine/services/ImageDecoder.h"
#include "engine/services/LocalNotifications.h"
#include "engine/services/Preferences.h"
#include "engine/services/SystemInfo.h"

namespace Quorvel::Engine {

struct ServicesConfig {
    std::string dataDirectory;    // empty: SDL's pref path
    std::string assetsDirectory;  // where the .bundle files are
    CurlHttpClient::Settings http = CurlHttpClient::SettingsFromEnvironment();
};

class Services {
public:
    static std::unique_ptr<Services> CreateDesktop(const ServicesConfig& config);

    // The installed set. When none was installed, a desktop set with SDL's pref path and the
    // "assets" folder beside the program is installed (and a warning logged).
    static Services& Get();
    static bool Installed();
    static void Install(std::unique_ptr<Services> services);
    // Saves the preferences and destroys the set.
    static void Uninstall();

    IHttpClient& Http() { return *http; }
    IFileReader& Files() { return *files; }
    IImageDecoder& Images() { return *images; }
    IPreferences& Prefs() { return *prefs; }
    IAssetArchives& Assets() { return *assets; }
    ISystemInfo& System() { return *system; }
    // A set made without the service answers "not initialised" and ignores every call.
    ILocalNotifications& Notifications() {
        static NoLocalNotifications none;
        return notifications ? *notifications : none;
    }

    // Declared in dependency order: destroyed in reverse.
    std::shared_ptr<ISystemInfo> system;
    std::shared_ptr<IImageDecoder> images;
    std::shared_ptr<IFileReader> files;
    std::shared_ptr<IHttpClient> http;
    std::shared_ptr<IPreferences> prefs;
    std::shared_ptr<IAssetArchives> assets;
    std::shared_ptr<ILocalNotifications> notifications;
};

}  // namespace Quorvel::Engine

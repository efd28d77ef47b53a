#pragma once
// The application's fixed numbers and names. Endpoints and passwords are settings: built in from the
// CMake cache (QUORVEL_CONFIG_URL, ...) and overridable at run time through environment variables of
// the same names. They are resolved once, on first read, and never change afterwards.
#include <string>

#include "base/PackagePasswords.h"
#include "engine/services/DataLayout.h"

namespace Quorvel::Utility {

class RuntimeDef {
public:
    struct Resolution {
        float x;
        float y;
    };

    // Paint screen camera (orthographic sizes in world units) and images (pixels).
    static constexpr float CameraFar = 2200.0f;
    static constexpr float CameraNear = 200.0f;
    static constexpr float CameraNumberStep1 = 2000.0f;
    static constexpr float CameraNumberStep2 = 1400.0f;
    static constexpr float CameraNumberStep3 = 900.0f;
    static constexpr int NormalPngSize = 400;
    static constexpr int SmallPngSize = 256;
    static constexpr float SketchCellWidth = 120.0f;
    static constexpr float AutoSaveInterval = 60.0f;

    // Gallery geometry, in units of the 1080 x 1920 design canvas.
    static constexpr Resolution StandardResolution{1080.0f, 1920.0f};
    static constexpr int NormalLevelCellNumber = 2;
    static constexpr int BroadLevelCellNumber = 3;
    static constexpr float NormalLevelCellHeight = 480.0f;
    static constexpr float BroadLevelCellHeight = 320.0f;
    static constexpr float LoadCellSize = 500.0f;
    static constexpr float TextCellSize = 100.0f;
    static constexpr float TopBarHeight = 400.0f;
    static constexpr float HomePromSize = 400.0f;
    static constexpr float MoreCellHeight = 350.0f;
    static constexpr float AutoTopScrollInterval = 5.0f;

    // Timers and caches.
    static constexpr float UpdateVersionInterval = 14400.0f;
    static constexpr int ZipCacheLimit = 200;
    static constexpr int PreviewCacheLimit = 1000;

    // Keys of the stored preferences (integers, "Locale" a string).
    static constexpr const char* SoundKey = "sound";
    static constexpr const char* VibrateKey = "vibrate";
    static constexpr const char* FillKey = "fill";
    static constexpr const char* HighlightKey = "highlight";
    static constexpr const char* FirstEnterLevelKey = "firstenterlevel";
    static constexpr const char* RateKey = "rate";
    static constexpr const char* LastRateKey = "lastrate";
    static constexpr const char* GDPRKey = "GDPR";
    static constexpr const char* LocaleKey = "Locale";

    // Defaults of the preferences whose absence is meaningful.
    static constexpr int SoundDefault = 1;
    static constexpr int VibrateDefault = 1;
    static constexpr int FillDefault = 1;
    static constexpr int FillDefaultLowMemory = 0;
    static constexpr int HighlightDefault = 2;
    static constexpr int FirstEnterLevelDefault = 1;
    static constexpr int LastRateDefault = 0;
    static constexpr int GDPRDefault = 0;

    // Catalogue names and the configuration shipped with the application.
    static constexpr const char* ConfigBundlePath = "/a.bundle";
    static constexpr const char* GameConfigAssetName = "gc";
    static constexpr const char* CategoryAssetName = "cc";
    static constexpr const char* TopAssetName = "tc";
    static constexpr const char* PromoteAssetName = "pc";
    static constexpr const char* Latest = "latest";
    static constexpr const char* FirstLevel = "v01868";

    // Directories below the data directory.
    static constexpr const char* ZipCacheDir = Engine::DataLayout::ZipCacheSubDir;
    static constexpr const char* PreviewCacheDir = Engine::DataLayout::ThumbSubDir;

    // Settings. ConfigUrl has no final slash; LevelUrl always ends in one.
    static const std::string& ConfigUrl();
    static const std::string& LevelUrl();
    static const std::string& PPUrl();
    static const std::string& TOSUrl();
    static const std::string& SupportEmail();
    static const std::string& StoreUrl();
    static const std::string& UnzipInnerPw();
    static const std::string& UnzipOutterPw();
    static const std::string& ArchivePassword();
    // The folder an endpoint setting names when it is a file URL (a built site/ tree): the one
    // place its requests may read. Empty for a web endpoint.
    static std::string ConfigFileRoot();
    static std::string LevelFileRoot();
    // Both endpoints are folders on this machine: the catalogue needs no network.
    static bool EndpointsAreLocal();

    // The environment variable that overrides each setting.
    static constexpr const char* ConfigUrlVar = "QUORVEL_CONFIG_URL";
    static constexpr const char* LevelUrlVar = "QUORVEL_LEVEL_URL";
    static constexpr const char* PPUrlVar = "QUORVEL_PP_URL";
    static constexpr const char* TOSUrlVar = "QUORVEL_TOS_URL";
    static constexpr const char* SupportEmailVar = "QUORVEL_SUPPORT_EMAIL";
    static constexpr const char* StoreUrlVar = "QUORVEL_STORE_URL";
    static constexpr const char* UnzipInnerPwVar = PackagePasswords::InnerVar;
    static constexpr const char* UnzipOutterPwVar = PackagePasswords::OutterVar;
    static constexpr const char* ArchivePasswordVar = "QUORVEL_ARCHIVE_PASSWORD";
};

}  // namespace Quorvel::Utility

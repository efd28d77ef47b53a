#pragma once
// The root module: device class, the player's settings, the cache limits enforced at launch, the
// memory of where the player was in the gallery, the picture the paint scene opens and the
// handling of a failed configuration load. All in memory; the settings mirror the preferences.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/services/DataLayout.h"
#include "frame/Singleton.h"

namespace Quorvel::Module {

// Gallery panel shown last.
enum class GalleryType : std::int32_t { Home = 0, Library = 1, Works = 2 };
// Works tab shown last.
enum class WorksType : std::int32_t { InProgress = 0, Finished = 1, Collection = 2 };

class GameModule : public Singleton<GameModule> {
public:
    // Thresholds of the device class.
    static constexpr double TabletDiagonalInches = 6.9;  // strictly above: three cells per row
    static constexpr int LowMemoryMB = 2048;             // strictly below: a low-memory device

    bool isThree = false;
    bool isLow = false;
    int curSceneIndex = 0;
    GalleryType curGalleryType = GalleryType::Library;
    int curCategoryIndex = 0;
    std::vector<float> curCategoryOffsetY;
    float curHomeOffsetY = 0;
    WorksType curWorkType = WorksType::InProgress;
    std::vector<float> curWorkOffset;  // one per works tab
    std::string curCate;
    std::string curCateName;
    float curCateLevelOffsetY = 0;
    std::string curLevel;
    // A finished picture named on the command line: the gallery opens its picture notice (in the
    // finished kind) instead of the paint screen. Cleared by the gallery once shown.
    std::string openNotifyLevel;
    int loadError = 0;
    Engine::Node* uiCanvasTrans = nullptr;
    Engine::Node* canvasTrans = nullptr;
    bool configError = false;
    int failCount = 0;
    bool enableSound = true;
    bool enbaleVibrate = true;
    bool fillAnim = true;
    int highlight = 2;
    bool firstEnterLevel = true;

    // Below the data directory.
    static constexpr const char* ZipCacheDir = Engine::DataLayout::ZipCacheSubDir;
    static constexpr const char* PreviewCacheDir = Engine::DataLayout::ThumbSubDir;

    // Resets the per-launch state, takes the device class from the system, reads the settings and
    // empties an over-full cache directory.
    void Init();
    // The device class again from the system's screen (a desktop window that changed size).
    void RefreshDeviceClass();
    // One 0 per category of the category configuration, and three for the works tabs.
    void InitGalleryData(int categoryCount);
    // Whether the node's rectangle lies fully on screen (false for a missing node).
    bool CheckInScreen(const Engine::Node* go) const;
    // Set-up of a picture finished: the first-start flag is cleared for good.
    void OnEnterLevel();
    // A failed configuration load: five silent relaunches, then the error dialog.
    void PopConfigError();
    void Relaunch();

    // The device class from a screen and a memory size (what Init applies).
    static bool IsTablet(int widthPixels, int heightPixels, double dpi);
    static bool IsLowMemory(int ramMB);
    // Deletes `dir` with its content when more than `limit` files lie directly in it. True when
    // it was deleted.
    static bool EnforceCacheLimit(const std::string& dir, int limit);

    // What PopConfigError shows after the silent relaunches (the window factory's warning dialog
    // with the localised "LOAD_ERROR" in its relaunching form). Installed by the launch.
    std::function<void()> showLoadErrorDialog;
};

}  // namespace Quorvel::Module

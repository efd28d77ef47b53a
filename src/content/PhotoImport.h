#pragma once
// A player's own photo or drawing turned into a picture of the game: the file checked and decoded
// (PNG, JPEG, WebP or SVG, sizes capped from the header before any pixel memory is taken), the
// level built off the main thread at one of three levels of detail, and the package stored among
// the player's own pictures in <data>/data/u/<id>/, outside the download cache, so it is never
// evicted.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pipeline/Level.h"
#include "print/PaletteFile.h"

namespace Quorvel::Utility {

enum class ImportFailure {
    None,
    Unreadable,  // no such file, or it cannot be read
    NotImage,    // none of the four formats
    Damaged,     // truncated or corrupt data
    TooLarge,    // the file or the picture it claims is over the caps
    SideTooLong, // one side of the picture is over the longest a picture may have
    TooSmall,
    UnsafeSvg,   // an SVG that reaches outside itself (files, links, scripts)
    NoZones,     // nothing paintable in it
    Disk,        // storing failed
    Cancelled,
};
// The string-table key of the notice that tells the player what went wrong.
const char* ImportFailureKey(ImportFailure failure);

// Files larger than this are refused before they are read.
inline constexpr std::uint64_t kImportMaxFileBytes = 128ull << 20;
// A photo is worked on at this long side: plenty for the zones a finger can paint on a phone.
inline constexpr int kImportLongSide = 2048;
// The three levels of detail, as colours of the palette.
inline constexpr int kImportDetailColours[3] = {24, 48, 96};
// For photos each step also has its own smallest zone (times the finger-sized minimum the picture
// needs anyway) and most zones, so a simpler step is quicker to paint, not only duller.
struct ImportDetail {
    int colours;
    double areaScale, diameterScale;
    int maxZones;
};
inline constexpr ImportDetail kImportDetails[3] = {{24, 4.0, 1.6, 500}, {48, 2.0, 1.25, 1000}, {96, 1.0, 1.0, 1500}};

struct ImportSource {
    std::string name;  // the file's own name, for the panel
    int fileWidth = 0, fileHeight = 0;
    bool drawing = false;  // an SVG: flat colours and ink lines
    LevelBuilder::Image image;  // RGBA, upright, long side at most kImportLongSide
};

struct ImportLoad {
    std::shared_ptr<const ImportSource> source;  // none on failure
    ImportFailure failure = ImportFailure::None;
    std::string detail;  // for the log
};

// Reads, checks and decodes one file. Thread-safe; runs for tens of milliseconds on a photo.
ImportLoad LoadImportFile(const std::string& path);
ImportLoad LoadImportBytes(const std::vector<std::uint8_t>& bytes, const std::string& name);

// True when an SVG document refers to anything outside itself (a file, a web address, a style
// sheet, an entity) or carries a script or event handler.
bool SvgReachesOutside(const std::string& svgText);

// The level of one source at one detail, made on a worker thread. Progress and the result are
// read from the main thread; a cancelled build stops at its next step and delivers nothing.
class ImportBuild {
public:
    // With `palette`, the photo takes the palette's colours (numbered by their place in it) instead
    // of `colours` of its own.
    static std::shared_ptr<ImportBuild> Start(std::shared_ptr<const ImportSource> source, int colours,
                                              std::string id,
                                              std::shared_ptr<const Print::Palette> palette = nullptr);
    ~ImportBuild();
    ImportBuild(const ImportBuild&) = delete;
    ImportBuild& operator=(const ImportBuild&) = delete;

    float Progress() const { return progress_.load(); }
    bool Done() const { return done_.load(); }
    void Cancel() { cancel_ = true; }
    bool Cancelled() const { return cancel_.load(); }
    // Valid once done.
    ImportFailure Failure() const;
    const std::string& Error() const { return error_; }
    const LevelBuilder::LevelPictures* Level() const;
    int Colours() const { return colours_; }
    // Waits for the worker (tests, the command line).
    void Wait();

private:
    ImportBuild() = default;
    void Run(std::shared_ptr<const ImportSource> source, std::string id);

    int colours_ = 0;
    std::shared_ptr<const Print::Palette> palette_;
    std::atomic<float> progress_{0};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    ImportFailure failure_ = ImportFailure::None;
    std::string error_;
    LevelBuilder::LevelPictures level_;
};

// The player's own pictures on disk.
class MyPictureUtility {
public:
    // The library category that lists them, also the key of its caption in the string tables.
    static constexpr const char* CategoryId = "MY_PICTURES";
    static constexpr const char* IdPrefix = "my_";
    static constexpr const char* ThumbnailFile = "thumbnail.jpg";

    static std::string Dir();  // <data>/data/u/
    static std::string FolderOf(const std::string& id);
    static std::string PackageOf(const std::string& id);    // <folder>/<id>.pdf
    static std::string ThumbnailOf(const std::string& id);  // <folder>/thumbnail.jpg
    static bool IsMine(const std::string& id);
    // Newest first.
    static std::vector<std::string> List();
    // A fresh id: the prefix, the time and a random part, none of which `taken` claims.
    static std::string NewId(const std::function<bool(const std::string&)>& taken = {});
    // Packs the level and writes its folder whole (package and thumbnail) or not at all.
    static bool Store(const LevelBuilder::LevelPictures& level, std::string* error = nullptr);
    // Removes the folder with everything in it; true when nothing of it is left.
    static bool Delete(const std::string& id);
};

}  // namespace Quorvel::Utility

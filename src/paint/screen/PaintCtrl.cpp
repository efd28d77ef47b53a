/*
 * Runs the painting screen from opening a level to the closing replay. Start launches
 * InitPaintCoroutine, whose steps unpack the package, decode the pictures, read the mark file and
 * the saved progress, and report failure through a field on GameModule. Once isInited is set,
 * taps, keys and auto-fill meet in CheckColor, which paints a zone into the engine's buffer,
 * uploads the changed rectangle and hands the zone to UpdateResult. That updates the progress, the
 * palette list and the labels, and goes to FinishPaint when the picture is complete. curSketchList
 * and curSketchIndex name the selected colour for the whole screen, so they must change together.
 * The flags finished_ and exited_ keep late callbacks from turning input back on.
 */
#include "paint/screen/PaintCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>

#include "content/ArchiveUtility.h"
#include "base/AtomicFile.h"
#include "base/IdRule.h"
#include "content/LevelPackage.h"
#include "content/PhotoImport.h"
#include "content/PlayerModule.h"
#include "engine/App.h"
#include "engine/Idle.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/services/DataLayout.h"
#include "engine/services/ReadCaps.h"
#include "engine/services/Services.h"
#include "frame/GameModule.h"
#include "frame/MessageModule.h"
#include "frame/RuntimeDef.h"
#include "content/PngUtility.h"
#include "paint/screen/NumberLabelLayer.h"
#include "paint/screen/PaintDrawLayer.h"
#include "paint/screen/PaintEffectCtrl.h"
#include "paint/screen/PaintFlowCtrl.h"
#include "paint/screen/ReplayVideo.h"
#include "paint/screen/TouchSearch.h"
#include "paint/screen/ui/PaintUICtrl.h"
#include "paint/screen/ui/SketchCellControl.h"
#include "services/AnalyticsModule.h"
#include "services/AudioModule.h"
#include "services/VibrationUtility.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel::GamePlay {

using namespace Engine;
using Module::GameModule;
using Module::MessageModule;
using Module::PlayerModule;
using Utility::ArchiveUtility;
using Utility::PngUtility;
using Utility::RuntimeDef;
namespace fs = std::filesystem;

QUORVEL_REGISTER_COMPONENT(PaintCtrl, "PaintCtrl");

namespace {
// Camera tweens carry these ids so that a new flight, the finishing move or the teardown can
// cancel one still running, instead of two tweens pulling the camera at once.
constexpr const char* kCameraMoveId = "PaintCameraMove";
constexpr const char* kCameraZoomId = "PaintCameraZoom";
constexpr const char* kProgressFile = "pp.sv";
constexpr const char* kPreviewName = "thumbnail.jpg";

// The error_code overload does not throw: a path that cannot be examined counts as missing.
bool Exists(const std::string& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// Both helpers can return null, so callers test the result before using it.
GameModule* Game() { return GameModule::Instance(); }
PlayerModule* Player() { return PlayerModule::Instance(); }
}  // namespace

PaintCtrl::PaintCtrl() : drawLayer_(std::make_unique<PaintDrawLayer>()) {}
// Defined here, where PaintDrawLayer is a complete type, because unique_ptr needs the full type to
// delete it.
PaintCtrl::~PaintCtrl() = default;

// ---------------------------------------------------------------- paths

std::string PaintCtrl::GameDir() const { return Engine::DataLayout::Current().WorkRoot(); }
// The level id is appended without a separator, so WorkRoot has to end in one: "/work/" and "12"
// give "/work/12".
std::string PaintCtrl::ArchiveDir() const { return GameDir() + level; }
std::string PaintCtrl::PreviewFile() const { return ArchiveDir() + "/" + kPreviewName; }
std::string PaintCtrl::CachePreviewFile() const {
    return Engine::DataLayout::Current().ThumbDir() + level + ".jpg";
}
std::string PaintCtrl::ZipCacheDir() const { return Engine::DataLayout::Current().ZipCacheDir(); }
// The package as it was saved, shipped or downloaded. ClearCache leaves it in place, so a later
// visit can unpack it again without a download.
std::string PaintCtrl::ZipOutterFile() const { return ZipCacheDir() + level + ".pdf"; }
std::string PaintCtrl::ZipInnerFile() const { return ZipCacheDir() + level + ".dat"; }
std::string PaintCtrl::LocalZipFile() const {
    // One of the player's own pictures, made from a photo, or one shipped with the game.
    if (Utility::MyPictureUtility::IsMine(level)) return Utility::MyPictureUtility::PackageOf(level);
    std::string assets;
    if (auto* app = App::Instance()) assets = app->assetsDir();
    return assets + "/Levels/" + level + ".pdf";
}
// The four unpacked files share one folder named after the level. It exists between
// UnpackCachedPackageAsync and ClearCache, so these paths are good for reading only while the
// level loads.
std::string PaintCtrl::ColorFile() const { return ZipCacheDir() + level + "/" + level + "_color.jpg"; }
std::string PaintCtrl::ZoneFile() const { return ZipCacheDir() + level + "/" + level + "_zone.jpg"; }
std::string PaintCtrl::GreyFile() const { return ZipCacheDir() + level + "/" + level + "_grey.jpg"; }
std::string PaintCtrl::MarkFile() const { return ZipCacheDir() + level + "/" + level + "_mark.json"; }

// ---------------------------------------------------------------- life cycle

void PaintCtrl::Fields(FieldMap& f) {
    f.Ref("colorImage", colorImage);
    f.Ref("drawImage", drawImage);
    f.Ref("previewImage", previewImage);
    f.Ref("fingerTouch", fingerTouch);
    f.Ref("longPressTouch", longPressTouch);
    f.Ref("numberTemplate", numberTemplate);
    f.Ref("numberContainer1", numberContainer1);
    f.Ref("numberContainer2", numberContainer2);
    f.Ref("numberContainer3", numberContainer3);
    f.Ref("paintEffectCtrl", paintEffectCtrl);
    f.Ref("mainCamera", mainCamera);
    f.Ref("paintFlowCtrl", paintFlowCtrl);
    f.NodeRef("paintCanvasTrans", paintCanvasTrans);
}

void PaintCtrl::Awake() {
    // RefreshHighlight calls Awake again when the list is still empty; the test keeps the themes
    // from being added twice.
    if (drawMaterials.empty()) {
        // One look per highlight theme; the index is the "highlight" setting.
        for (int theme = 0; theme < 5; ++theme)
            drawMaterials.push_back({"DrawTheme" + std::to_string(theme), EvenColorOfTheme(theme),
                                     OddColorOfTheme(theme)});
    }
}

void PaintCtrl::Start() {
    if (auto* bus = MessageModule::Instance()) {
        bus->AddMessageHandler("SketchSelect", this, &PaintCtrl::SketchSelectHandler);
        handlerRegistered_ = true;
    }
    GameModule* game = Game();
    // The level id must be set before the coroutine below starts, since the file paths and the
    // package address are built from it.
    level = game ? game->curLevel : std::string{};
    RefreshHighlight();
    previewSize = (game && game->isLow) ? RuntimeDef::SmallPngSize : RuntimeDef::NormalPngSize;
    // The lambdas hold a bare `this`. The returned ids are kept so that OnDestroy can remove the
    // listeners before the object goes away.
    if (fingerTouch) tapListener_ = fingerTouch->onGesture.AddListener([this](const Gesture& g) { OnTapGesture(g); });
    if (longPressTouch)
        longListener_ = longPressTouch->onGesture.AddListener([this](const Gesture& g) { OnLongTapGesture(g); });
    keyListener_ = EventSystem::Get().AddKeyListener([this](const std::string& k) { OnKey(k); });
    setupId_ = StartCoroutine(InitPaintCoroutine());
}

// Undoes what Start and AutoPaint registered. Each id or flag is tested first, because the screen
// may be destroyed with some of them not set up.
void PaintCtrl::OnDestroy() {
    if (handlerRegistered_)
        if (auto* bus = MessageModule::Instance())
            bus->RemoveEventHandler("SketchSelect", this, &PaintCtrl::SketchSelectHandler);
    handlerRegistered_ = false;
    if (fingerTouch && tapListener_) fingerTouch->onGesture.RemoveListener(tapListener_);
    if (longPressTouch && longListener_) longPressTouch->onGesture.RemoveListener(longListener_);
    if (keyListener_) EventSystem::Get().RemoveKeyListener(keyListener_);
    keyListener_ = 0;
    DetachAutoPaintInput();
    Tweens::Cancel(kCameraMoveId);
    Tweens::Cancel(kCameraZoomId);
}

// Takes the foreground path of WriteProgress, unlike the timed saves in Update, and does nothing
// when no change is waiting.
void PaintCtrl::OnApplicationPause(bool paused) {
    // The system may end a program in the background without notice: keep the work safe.
    if (paused && isInited && !exited_) SaveProgress();
}

// The final call stays outside the test: saves queued in the background may still be pending after
// the screen has been left or when loading did not finish.
void PaintCtrl::OnApplicationQuit() {
    // Closing the window while painting saves what leaving through the controls saves.
    if (isInited && !exited_) {
        SavePreviewPng(false);
        SaveProgress();
    }
    ArchiveUtility::FinishBackgroundSaves();
}

void PaintCtrl::Show() { node()->SetActive(true); }
// Hiding destroys the node, so Show cannot bring the same screen back afterwards.
void PaintCtrl::Hide() { Node::Destroy(node()); }

// The common parent of the images is the frame of picture space: origin in the middle, one unit
// per pixel, y upwards. With neither image bound the result is null, and callers then use picture
// coordinates as world coordinates.
Node* PaintCtrl::PictureNode() const {
    if (colorImage) return colorImage->node()->parent();
    if (drawImage) return drawImage->node()->parent();
    return nullptr;
}

// ---------------------------------------------------------------- touch switches

void PaintCtrl::EnableTouch() {
    // Once the picture is complete input stays off for the rest of the visit.
    if (finished_ || exited_) return;
    // The tap, long-press and key handlers and FlyToRemainingZone test this flag themselves; the
    // components are switched as well, so that zooming stops together with painting.
    touchEnabled_ = true;
    if (fingerTouch) fingerTouch->SetEnabled(true);
    if (longPressTouch) longPressTouch->SetEnabled(true);
    if (paintFlowCtrl) paintFlowCtrl->EnableZoom(true);
}

// A plain switch, not a counter: one EnableTouch undoes several calls of this. Code that needs
// input off for longer has to prevent that call or switch it off again, as the auto-fill loop does
// before each zone.
void PaintCtrl::DisableTouch() {
    touchEnabled_ = false;
    if (fingerTouch) fingerTouch->SetEnabled(false);
    if (longPressTouch) longPressTouch->SetEnabled(false);
    if (paintFlowCtrl) paintFlowCtrl->EnableZoom(false);
}

// ---------------------------------------------------------------- set-up

int PaintCtrl::LoadError() const {
    // The load steps are coroutines without a return value, so they report through this field: 0
    // is no error, -1 makes InitPaintCoroutine stop after the step that set it.
    GameModule* g = Game();
    return g ? g->loadError : 0;
}

void PaintCtrl::SetLoadError() {
    if (GameModule* g = Game()) g->loadError = -1;
}

// The order of the steps matters. The package must be unpacked before a picture is read, the mark
// data must exist before the zone step passes it to the engine, and the zone step sets the picture
// size that the drawing step checks against.
Coroutine PaintCtrl::InitPaintCoroutine() {
    // The field lives in GameModule and outlasts this screen, so a -1 from an earlier visit has to
    // be cleared first.
    if (GameModule* g = Game()) g->loadError = 0;
    const auto start = std::chrono::steady_clock::now();
    auto mark = [start]() {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    BeforeInitPaint();
    // The id becomes part of file paths and of the download address, so it is checked before the
    // first of them is built.
    if (!Utility::IdRule::IsValid(level)) {
        LogError("[PaintCtrl] refusing level id \"" + level + "\"");
        SetLoadError();
        CheckLoadError();
        co_return;
    }
    co_await InitPreviewImageCoroutine();
    co_await InitDataCoroutine();
    if (LoadError() == -1) {
        CheckLoadError();
        co_return;
    }
    const double unpacked = mark();
    // Has to follow InitDataCoroutine, since files that are not unpacked yet would be skipped by
    // its existence checks.
    PrefetchPictures();
    co_await LoadColorTextureCoroutine();
    if (LoadError() == -1) {
        CheckLoadError();
        co_return;
    }
    co_await LoadPaintDataCoroutine();
    if (LoadError() == -1) {
        CheckLoadError();
        co_return;
    }
    co_await LoadZoneTextureCoroutine();
    if (LoadError() == -1) {
        CheckLoadError();
        co_return;
    }
    co_await InitDrawTextureCoroutine();
    if (LoadError() == -1) {
        CheckLoadError();
        co_return;
    }
    const double decoded = mark();
    AfterInitPaint();
    char line[160];
    // The three parts are differences of the same clock. With 300 ms at the end of unpacking, 900
    // ms after decoding and 1000 ms now, the line reads package 300, pictures 600, screen 100.
    std::snprintf(line, sizeof line, "[PaintCtrl] %s open in %.0f ms (package %.0f ms, pictures %.0f ms, screen %.0f ms)",
                  level.c_str(), mark(), unpacked, decoded - unpacked, mark() - decoded);
    LogInfo(line);
}

void PaintCtrl::PrefetchPictures() {
    // The three pictures decode on the worker threads at the same time; each step still takes its
    // own in order. A low-memory device decodes one after another to keep the peak down.
    prefetch_ = {};
    GameModule* g = Game();
    // prefetch_ stays empty here, and PictureLoad then starts each decode at the moment its step
    // asks for it.
    if (g && g->isLow) return;
    auto& images = Services::Get().Images();
    if (Exists(ColorFile())) prefetch_.colour = images.DecodeFile(ColorFile(), kBufferLayout);
    if (Exists(ZoneFile())) {
        // The index object is made before the decode starts because the decode's follow-up step
        // fills it. LoadZoneTextureCoroutine takes both, so they have to be set as a pair.
        prefetch_.zoneRuns = std::make_shared<ZoneRuns>();
        prefetch_.zone = images.DecodeFile(ZoneFile(), kBufferLayout, IndexInto(prefetch_.zoneRuns));
    }
    if (Exists(GreyFile())) prefetch_.grey = images.DecodeFile(GreyFile(), kBufferLayout, ClearMask);
}

// Emptying the slot hands a prefetched load out once and drops this object's hold on it. For a
// prefetched load the path, options and follow-up are ignored, so they must match what
// PrefetchPictures used, or results would differ between devices.
std::shared_ptr<ImageLoad> PaintCtrl::PictureLoad(std::shared_ptr<ImageLoad>& prefetched,
                                                  const std::string& path, DecodeOptions options,
                                                  AfterDecode after) {
    std::shared_ptr<ImageLoad> load = std::exchange(prefetched, nullptr);
    return load ? load : Services::Get().Images().DecodeFile(path, options, std::move(after));
}

// Writes bytes 0, 4, 8 and so on, the first byte of each four-byte pixel, which holds the zone
// mask in the draw buffer. The grey values in the other three bytes stay as they are.
void PaintCtrl::ClearMask(Image& grey) {
    for (std::size_t i = 0; i < grey.pixels.size(); i += 4) grey.pixels[i] = kMaskUnfilled;
}

// The lambda shares ownership of the index, so the index outlives the caller while a decode is
// running. Build uses its default limit of one run in 8 pixels: a 2048 x 2048 map may have up to
// 524,288 runs before the index is given up and left empty.
AfterDecode PaintCtrl::IndexInto(std::shared_ptr<ZoneRuns> runs) {
    return [runs = std::move(runs)](Image& img) { runs->Build(img.pixels.data(), img.width, img.height); };
}

// Input stays off until AfterInitPaint turns it on. The engine must exist before the zone step
// calls Init on it.
void PaintCtrl::BeforeInitPaint() {
    DisableTouch();
    if (!paintEngine) paintEngine = std::make_shared<PaintEngine>();
}

Coroutine PaintCtrl::InitPreviewImageCoroutine() {
    auto& images = Services::Get().Images();
    // The player's own thumbnail comes first, since it shows what was painted; the cached one is
    // the fallback. Having neither is no load error, the screen just opens without a preview.
    std::shared_ptr<ImageLoad> load = images.DecodeFile("file://" + PreviewFile(), kPreviewLayout);
    co_await load;
    if (!load->Succeeded()) {
        load = images.DecodeFile("file://" + CachePreviewFile(), kPreviewLayout);
        co_await load;
    }
    if (!load->Succeeded() || !previewImage) co_return;
    TexturePtr tex = Texture::FromImage(*load->Result());
    if (!tex) co_return;
    tex->SetFilterMode(FilterMode::Bilinear);
    previewImage->texture = tex;
    // Until the picture's size is known the preview takes the place of a square picture (the
    // thumbnails are square), framed as the picture will be, so nothing jumps when it arrives.
    constexpr int kPreviewSide = 2048;
    if (paintFlowCtrl) paintFlowCtrl->FramePicture(kPreviewSide, kPreviewSide);
    // One unit per pixel, as for the real picture. InitDrawTextureCoroutine hides this node once
    // the drawing is in place.
    previewImage->node()->sizeDelta = {float(kPreviewSide), float(kPreviewSide)};
    previewImage->node()->SetActive(true);
}

bool PaintCtrl::PictureFilesExist() const {
    return Exists(ColorFile()) && Exists(ZoneFile()) && Exists(MarkFile()) && Exists(GreyFile());
}

Coroutine PaintCtrl::UnpackCachedPackageAsync(std::shared_ptr<bool> ok) {
    // Decrypting and writing some megabytes would stall the frames: a worker thread does it, with
    // its own copies of the paths.
    struct Job {
        std::string outer, dir, level, outerPw, innerPw;
        std::vector<std::string> files;
    };
    // The paths are built here, before the worker starts, and the job is captured by value, so the
    // worker touches nothing of this object.
    Job job{ZipOutterFile(), ZipCacheDir(), level, RuntimeDef::UnzipOutterPw(), RuntimeDef::UnzipInnerPw(),
            {ColorFile(), ZoneFile(), MarkFile(), GreyFile()}};
    // The future is polled once a frame, so the screen keeps running meanwhile. If the coroutine
    // is dropped midway, destroying the future waits for the worker, as futures from std::async
    // do.
    auto result = std::make_shared<std::future<bool>>(std::async(std::launch::async, [job] {
        if (!Utility::LevelPackage::UnpackInto(job.outer, job.dir, job.level, job.outerPw, job.innerPw)) return false;
        // Success means that the four files are there, not just that unpacking ran through, so the
        // load steps can count on the complete set.
        for (const auto& f : job.files)
            if (!Exists(f)) return false;
        return true;
    }));
    while (result->wait_for(std::chrono::seconds(0)) != std::future_status::ready) co_await NextFrame{};
    *ok = result->get();
}

Coroutine PaintCtrl::InitDataCoroutine() {
    // 1. The level cache.
    auto unpacked = std::make_shared<bool>(false);
    // The sources are tried from cheapest to dearest: cached package, shipped package, download.
    // Each saves under the same name and goes through the same unpacking, so later steps need not
    // know which one delivered.
    if (Exists(ZipOutterFile())) {
        co_await UnpackCachedPackageAsync(unpacked);
        if (*unpacked) {
            PlayerModule::TouchPackage(level);
            co_return;
        }
        LogWarning("[PaintCtrl] cached package of " + level + " does not unpack; trying again");
        // Removes what a failed unpacking left behind but keeps the package itself, which the next
        // source overwrites when it can deliver.
        ClearCache();
    }
    // 2. A package shipped with the game.
    {
        std::shared_ptr<FileRead> read = Services::Get().Files().Read(LocalZipFile());
        co_await read;
        // Most downloaded levels have no such file; a failed or empty read is no error here and
        // falls through to the download.
        if (read->Succeeded() && !read->Bytes().empty()) {
            std::vector<std::uint8_t> bytes(read->Bytes().begin(), read->Bytes().end());
            if (ArchiveUtility::SaveZip(bytes, ZipCacheDir(), level + ".pdf")) {
                co_await UnpackCachedPackageAsync(unpacked);
                if (*unpacked) {
                    if (auto* player = PlayerModule::Instance()) player->PruneLevelCache(level);
                    co_return;
                }
            }
            ClearCache();
        }
    }
    // 3. The level-package endpoint.
    std::string url = ArchiveUtility::LevelDataUrl(level);
    if (url.empty()) {
        SetLoadError();
        co_return;
    }
    std::shared_ptr<HttpRequest> req = Services::Get().Http().Get(url, PlayerModule::PackageOptions());
    co_await req;
    if (!req->Succeeded()) {
        LogWarning("[PaintCtrl] download of " + level + " failed (" +
                   (req->IsNetworkError() ? std::string("network") : "HTTP " + std::to_string(req->ResponseCode())) + ")");
        SetLoadError();
        co_return;
    }
    std::vector<std::uint8_t> bytes(req->Bytes().begin(), req->Bytes().end());
    // `unpacked` is still false when the bytes could not be saved, so the test below covers a
    // failed save as well as a failed unpacking.
    if (ArchiveUtility::SaveZip(bytes, ZipCacheDir(), level + ".pdf")) co_await UnpackCachedPackageAsync(unpacked);
    if (!*unpacked) {
        // Not a package (an error page, a damaged or foreign file): keep no copy of it.
        LogWarning("[PaintCtrl] downloaded package of " + level + " is incomplete");
        // Left in place, this file would be the first thing the next visit tries. The unpacked
        // folder goes with the ClearCache call in CheckLoadError.
        ArchiveUtility::DelArchive(ZipOutterFile());
        SetLoadError();
        co_return;
    }
    if (auto* player = PlayerModule::Instance()) player->PruneLevelCache(level);
}

Coroutine PaintCtrl::LoadColorTextureCoroutine() {
    if (!Exists(ColorFile())) {
        SetLoadError();
        co_return;
    }
    // Decoded in the texture's own layout, so the texture takes the pixels as they are.
    std::shared_ptr<ImageLoad> load = PictureLoad(prefetch_.colour, ColorFile(), kBufferLayout);
    co_await load;
    if (!load->Succeeded()) {
        LogWarning("[PaintCtrl] colour picture: " + load->Error());
        SetLoadError();
        co_return;
    }
    std::optional<Image> img = load->TakeImage();
    TexturePtr tex = Texture::FromImage(std::move(*img));
    if (!tex) {
        SetLoadError();
        co_return;
    }
    tex->SetFilterMode(FilterMode::Bilinear);
    tex->name = level + "_color";
    if (colorImage) {
        colorImage->texture = tex;
        // One unit per pixel: PictureToPixel and the label positions rely on this size.
        colorImage->node()->sizeDelta = {float(tex->width()), float(tex->height())};
    }
    // The finished picture, shrunk to the thumbnail's square. SavePreviewPng stores it unchanged
    // for a completed level and merges it with the drawing for a partly painted one.
    colorPreview = PngUtility::ResizeTexture(tex, previewSize, previewSize);
}

Coroutine PaintCtrl::LoadPaintDataCoroutine() {
    if (!Exists(MarkFile())) {
        SetLoadError();
        co_return;
    }
    std::error_code ec;
    // The size is tested before reading, so an oversized file is not brought into memory. A size
    // that cannot be read counts as a failure too.
    if (const auto size = fs::file_size(MarkFile(), ec); ec || size > ReadCaps::MarkFileBytes) {
        LogWarning("[PaintCtrl] mark file of " + level + " has " + std::to_string(size) + " bytes, more than " +
                   std::to_string(ReadCaps::MarkFileBytes));
        SetLoadError();
        co_return;
    }
    std::shared_ptr<FileRead> read = Services::Get().Files().Read(MarkFile());
    co_await read;
    if (!read->Succeeded()) {
        SetLoadError();
        co_return;
    }
    std::string error;
    std::optional<PaintMarkData> mark = PaintMarkData::FromJson(read->Text(), &error);
    if (!mark) {
        LogWarning("[PaintCtrl] mark file of " + level + ": " + error);
        SetLoadError();
        co_return;
    }
    // The byte limit alone does not bound these counts, because short entries pack many zones into
    // few bytes; the parsed lists therefore have limits of their own.
    if (mark->zones.size() > ReadCaps::MarkZones || mark->sketches.size() > ReadCaps::MarkSketches) {
        LogWarning("[PaintCtrl] mark file of " + level + " has " + std::to_string(mark->zones.size()) + " zones and " +
                   std::to_string(mark->sketches.size()) + " colours, more than " + std::to_string(ReadCaps::MarkZones) +
                   " or " + std::to_string(ReadCaps::MarkSketches));
        SetLoadError();
        co_return;
    }
    // A colour without zones counts as complete below; a mark file with nothing to paint at all is
    // a damaged one, and such a picture must not be recorded as finished.
    const bool nothingToPaint =
        mark->zones.empty() ||
        std::none_of(mark->sketches.begin(), mark->sketches.end(), [](const PaintSketch& s) { return !s.zones.empty(); });
    if (nothingToPaint) {
        LogWarning("[PaintCtrl] mark file of " + level + " has no zones to paint");
        SetLoadError();
        co_return;
    }
    // Shared from here on: the engine receives the same object in Init, so clearing it in
    // ClearBuffer is visible there too.
    paintMarkData = std::make_shared<PaintMarkData>(std::move(*mark));

    Utility::RemoveLeftoverTemporaries(ArchiveDir());
    // No stored archive is the normal case of a first visit and starts an empty progress.
    // progressWasStored_ keeps the difference, which the start report needs later.
    auto stored = ArchiveUtility::LoadPlayerArchive<PaintProgress>(ArchiveDir() + "/" + kProgressFile, true);
    progressWasStored_ = stored.has_value();
    paintProgress = std::make_shared<PaintProgress>(stored ? std::move(*stored) : PaintProgress{});
    paintProgress->ToHash();

    sketchProgressDict.clear();
    curSketchList.clear();
    for (const PaintSketch& s : paintMarkData->sketches) {
        float p = PaintProgressOfSketch(s.id);
        sketchProgressDict[s.id] = p;
        // The dictionary covers the complete colours too, while the palette list takes just the
        // unfinished ones. With progress 1, 0.5 and 0 the list holds the second and third colour,
        // and index 0 selects the second.
        if (p < 1) curSketchList.push_back(s.id);
    }
    // Nothing is left to paint, so the error path is used to close the screen; before that the
    // level is recorded as finished, so the stored progress agrees with the archive.
    if (curSketchList.empty()) {
        LogInfo("[PaintCtrl] " + level + " is already complete: recorded as finished");
        if (PlayerModule* pm = Player()) pm->RepairLevelProgress(level);
        SetLoadError();
        co_return;
    }
    curSketchIndex = 0;
}

// Three of four zones filled give 0.75. A full colour returns exactly 1 without a division, which
// the `p < 1` test in LoadPaintDataCoroutine depends on. A colour without zones also gives 1,
// which avoids dividing by zero; an unknown colour or missing data gives 0.
float PaintCtrl::PaintProgressOfSketch(std::int32_t sketchId) const {
    if (!paintMarkData || !paintProgress) return 0;
    const PaintSketch* s = paintMarkData->GetSketchOfIndex(sketchId);
    if (!s) return 0;
    if (s->zones.empty()) return 1;
    std::size_t n = 0;
    for (std::int32_t z : s->zones)
        if (paintProgress->HasFilled(z)) ++n;
    if (n >= s->zones.size()) return 1;
    return float(n) / float(s->zones.size());
}

Coroutine PaintCtrl::LoadZoneTextureCoroutine() {
    if (!Exists(ZoneFile())) {
        SetLoadError();
        co_return;
    }
    // Must run before PictureLoad, which empties prefetch_.zone. A prefetched decode fills its own
    // index, so that one is taken; otherwise a fresh index goes along with the new decode.
    std::shared_ptr<ZoneRuns> runs =
        prefetch_.zone ? std::exchange(prefetch_.zoneRuns, nullptr) : std::make_shared<ZoneRuns>();
    std::shared_ptr<ImageLoad> load = PictureLoad(prefetch_.zone, ZoneFile(), kBufferLayout, IndexInto(runs));
    co_await load;
    if (!load->Succeeded()) {
        LogWarning("[PaintCtrl] zone image: " + load->Error());
        SetLoadError();
        co_return;
    }
    std::optional<Image> img = load->TakeImage();
    // The zone image decides the picture's size. Pixel indices, label positions and the check on
    // the grey picture are based on these two values.
    texWidth = img->width;
    texHeight = img->height;
    // Init has to come first, and the || skips DecodeZoneMap when it fails. Pixels and index are
    // moved, not copied; the decode has ended, so nothing else is still writing to them.
    if (!paintEngine->Init(paintMarkData, level, texWidth, texHeight) ||
        !paintEngine->DecodeZoneMap(std::move(img->pixels), std::move(*runs))) {
        LogWarning("[PaintCtrl] zone image of " + level + " is unusable");
        SetLoadError();
    }
}

Coroutine PaintCtrl::InitDrawTextureCoroutine() {
    std::shared_ptr<ImageLoad> load = PictureLoad(prefetch_.grey, GreyFile(), kBufferLayout, ClearMask);
    co_await load;
    if (!load->Succeeded()) {
        LogWarning("[PaintCtrl] grey picture: " + load->Error());
        SetLoadError();
        co_return;
    }
    std::optional<Image> img = load->TakeImage();
    // A pixel has the same index, x + y * width, in the zone map and in the draw buffer. With
    // another size a fill would write to the wrong pixels or past the end.
    if (img->width != texWidth || img->height != texHeight) {
        LogWarning("[PaintCtrl] grey picture of " + level + " is not the zone image's size");
        SetLoadError();
        co_return;
    }
    // DecodeDrawBuffer sets up rawDrawBuffer, which Build then reads, so the two cannot be
    // swapped.
    if (!paintEngine->DecodeDrawBuffer(*paintProgress, std::move(img->pixels)) ||
        !drawLayer_->Build(paintEngine->rawDrawBuffer, texWidth, texHeight)) {
        SetLoadError();
        co_return;
    }
    // Build has just taken in the whole buffer. Without this reset the first upload would send the
    // area touched by decoding a second time.
    paintEngine->ResetDirty();
    drawTex = drawLayer_->texture();
    if (!drawTex || drawTex->width() <= 0 || drawTex->height() <= 0) {
        SetLoadError();
        co_return;
    }
    if (drawImage) {
        drawImage->texture = drawTex;
        drawImage->node()->sizeDelta = {float(texWidth), float(texHeight)};
        drawImage->node()->SetActive(true);
    }
    // Hidden after the drawing has been shown, so there is no empty moment between the two.
    if (previewImage) previewImage->node()->SetActive(false);
}

// Runs once everything is loaded and joins the data to the screen. The labels must exist before
// their visibility is set, and the palette before SetHighlightZone selects a cell in it.
void PaintCtrl::AfterInitPaint() {
    if (colorImage) colorImage->node()->SetActive(true);
    for (NumberLabelLayer* layer : {numberContainer1, numberContainer2, numberContainer3})
        if (layer) layer->node()->sizeDelta = {float(texWidth), float(texHeight)};
    if (paintFlowCtrl) paintFlowCtrl->FramePicture(texWidth, texHeight);
    InitNumberLabel();
    UpdateLabelVisibility();
    if (sketchCellControl) sketchCellControl->Init(curSketchList, *paintMarkData, *paintProgress);
    // -1 says there is no earlier colour to un-highlight; the call just marks the zones of the
    // first unfinished one.
    SetHighlightZone(-1);
    // The painting clock starts here, so loading time does not go into usedTime.
    enterTime = std::chrono::steady_clock::now();
    if (PlayerModule* pm = Player()) pm->AddEnterLevelCount();
    if (paintUICtrl) {
        paintUICtrl->Init(paintMarkData->ZoneCount());
        paintUICtrl->UpdateRemaining(paintMarkData->ZoneCount() - int(paintProgress->finishedZones.size()));
    }
    EnableTouch();
    // The pictures and the mark data are in memory now, so the unpacked files can go; the package
    // stays for the next visit.
    ClearCache();
    // Update, the input handlers and the saves on pause, quit and exit wait for this flag, so it
    // is set after the data they use is complete.
    isInited = true;
    int stored = Player() ? Player()->GetLevelProgress(level) : 0;
    // A picture never saved before has no time or hints to tell: -1 says so, where 0 would read as
    // a visit that took no time.
    if (auto* an = Module::AnalyticsModule::Instance())
        an->ReportLevelStart(level, stored, progressWasStored_ ? paintProgress->usedTime : -1,
                             progressWasStored_ ? paintProgress->usedTips : -1);
    if (GameModule* g = Game(); g && g->firstEnterLevel) {
        if (auto* an = Module::AnalyticsModule::Instance()) an->ReportFirstLevelStart(level);
        g->OnEnterLevel();
    }
    LogInfo("[PaintCtrl] " + level + " ready: " + std::to_string(texWidth) + " x " + std::to_string(texHeight) +
            ", " + std::to_string(paintMarkData->ZoneCount()) + " zones, " +
            std::to_string(paintProgress->finishedZones.size()) + " filled");
}

// Makes no check of its own, the callers have done that: it is the common end of a failed load,
// which removes the unpacked files and leaves through the UI.
void PaintCtrl::CheckLoadError() {
    ClearCache();
    if (paintUICtrl) paintUICtrl->QuitByError();
}

void PaintCtrl::ClearCache() {
    // With an empty id the path below would be the cache folder itself and the whole cache would
    // be deleted. An invalid id also arrives here, from the first failure exit of
    // InitPaintCoroutine.
    if (level.empty() || !Utility::IdRule::IsValid(level)) return;
    std::error_code ec;
    if (fs::exists(ZipCacheDir() + level, ec)) ArchiveUtility::DelDir(ZipCacheDir() + level);
    if (fs::exists(ZipInnerFile(), ec)) ArchiveUtility::DelArchive(ZipInnerFile());
}

// ---------------------------------------------------------------- labels

int PaintCtrl::LabelGroupOf(std::int32_t diameter) {
    // The limits belong to the smaller group: 71 gives group 0, 70 and 21 give group 1, 20 gives
    // group 2.
    if (diameter > 70) return 0;
    if (diameter > 20) return 1;
    return 2;
}

// A group shows while the camera's orthographic size is below its threshold. A smaller size means
// closer in, so a low threshold makes a group appear later as the player zooms in.
float PaintCtrl::LabelThreshold(int group) {
    switch (group) {
        case 0: return RuntimeDef::CameraNumberStep1;
        case 1: return RuntimeDef::CameraNumberStep2;
        default: return RuntimeDef::CameraNumberStep3;
    }
}

// Gives a label to each unfilled zone, in the layer of its size group and in numLabelDict. Hints
// and auto-fill look zones up in that dictionary, so it is filled even when a layer is not bound.
void PaintCtrl::InitNumberLabel() {
    numLabelDict.clear();
    NumberLabelLayer* layers[3] = {numberContainer1, numberContainer2, numberContainer3};
    for (NumberLabelLayer* l : layers) {
        if (!l) continue;
        l->Clear();
        if (numberTemplate) {
            l->digitColor = numberTemplate->color;
            l->haloColor = numberTemplate->outlineColor;
            // The layer wants the halo as a share of the font size: an outline of 8 on a font of
            // 100 gives 0.08. A template with font size 0 leaves the layer's own value and avoids
            // the division.
            if (numberTemplate->fontSize > 0)
                l->haloFraction = numberTemplate->outlineWidth / numberTemplate->fontSize;
        }
    }
    const float fontSize = numberTemplate ? numberTemplate->fontSize : 100.f;
    for (const PaintZone& z : paintMarkData->zones) {
        if (paintProgress->HasFilled(z.uid)) continue;
        NumberLabel label;
        label.uid = z.uid;
        label.sketchId = z.sketchId;
        label.text = std::to_string(z.sketchId);
        label.name = std::to_string(z.uid);
        label.group = LabelGroupOf(z.diameter);
        // Zones wider than 250 pixels keep the template's size: a bigger number only shouts.
        label.scale = std::min(1.f, float(z.diameter) / 250.f);
        // The mark file counts y down from the top, picture space counts up from the middle. In a
        // 1000 x 800 picture the centre (300, 100) becomes (300 - 500, 400 - 100), that is (-200,
        // 300).
        label.position = {float(z.centerX - texWidth / 2), float(texHeight / 2 - z.centerY)};
        // A zone 125 pixels wide has scale 0.5, so with a font size of 100 its number is 50 units
        // high.
        if (NumberLabelLayer* l = layers[label.group])
            l->Add(z.uid, label.position, fontSize * label.scale, label.text);
        numLabelDict[z.uid] = std::move(label);
    }
}

// The layer's entry goes first, since the group is read from the dictionary entry that is erased
// after it. A zone without a label is ignored, so calling this twice for one zone is harmless.
void PaintCtrl::UpdateNumberLabel(std::int32_t zoneId) {
    auto it = numLabelDict.find(zoneId);
    if (it == numLabelDict.end()) return;
    NumberLabelLayer* layers[3] = {numberContainer1, numberContainer2, numberContainer3};
    if (NumberLabelLayer* l = layers[it->second.group]) l->Remove(zoneId);
    numLabelDict.erase(it);
}

// Runs each frame once the picture is loaded, so a node is switched only when its state really
// changes.
void PaintCtrl::UpdateLabelVisibility() {
    if (!mainCamera) return;
    float size = mainCamera->orthographicSize;
    NumberLabelLayer* layers[3] = {numberContainer1, numberContainer2, numberContainer3};
    for (int g = 0; g < 3; ++g) {
        if (!layers[g]) continue;
        bool on = size < LabelThreshold(g);
        if (layers[g]->node()->activeSelf() != on) layers[g]->node()->SetActive(on);
    }
}

// ---------------------------------------------------------------- per frame

void PaintCtrl::Update(float dt) {
    if (!isInited) return;
    UpdateLabelVisibility();
    // The periodic save counts down in frame time. WriteProgress returns at once when nothing has
    // changed, so an expired timer costs little.
    if (timer < 0) {
        timer = RuntimeDef::AutoSaveInterval;
        SaveProgressInBackground();
    } else {
        timer -= dt;
    }
    if (isDirty) {
        const double now = Time::unscaledTime();
        if (dirtySince_ < 0) changedAt_ = dirtySince_ = now;  // marked without MarkDirty
        // Saves when the player pauses, but does not wait forever on one who keeps painting. Say
        // the limits are 2 and 10 seconds, the first unsaved change came at 0 and the latest at 9:
        // due is min(11, 10), so the save runs at 10.
        const double due = std::min(changedAt_ + kSettleSeconds, dirtySince_ + kMaxUnsavedSeconds);
        if (now >= due) {
            SaveProgressInBackground();
        } else {
            // An idle window still saves on time.
            Idle::WakeIn(std::min(double(std::max(0.f, timer)), due - now) + 0.01);
        }
    }
    ArchiveUtility::DeliverSaveResults();
}

void PaintCtrl::LateUpdate(float) {}

// ---------------------------------------------------------------- input

Vec2 PaintCtrl::ScreenToPicture(Vec2 screen) const {
    if (!mainCamera) return {};
    Vec2 world = mainCamera->ScreenToWorldPoint(screen);
    Node* pic = PictureNode();
    return pic ? pic->InverseTransformPoint(world) : world;
}

// Moves the origin from the middle to the lower left corner: in a 1000 x 800 picture (-200, 300)
// becomes (300, 700). The default rounds halves to the even neighbour, 10.5 to 10 and 11.5 to 12.
// The result may lie outside the picture; UnfilledZoneAt rejects such points.
IntPoint PaintCtrl::PictureToPixel(Vec2 local, bool truncate) const {
    float nx = local.x + float(texWidth / 2);
    float ny = local.y + float(texHeight / 2);
    if (truncate) return {int(nx), int(ny)};
    return {TouchSearch::RoundHalfEven(nx), TouchSearch::RoundHalfEven(ny)};
}

void PaintCtrl::OnTapGesture(const Gesture& gesture) {
    if (gesture.state != GestureState::Ended || !isInited || !touchEnabled_) return;
    // Filling is tried first, so a quick second tap on another zone still paints it and does not
    // fit the view. The wrong-colour test comes last and is not reached by the second tap of a
    // double tap when the view can be fitted.
    IntPoint p = PictureToPixel(ScreenToPicture(gesture.position));
    auto* audio = Module::AudioModule::Instance();
    if (HandleColor(p.x, p.y, gesture.position)) {
        // HandleColor may have filled the last zone and set finished_; the sounds of the finish
        // then play without this one.
        if (audio && !finished_) audio->PlaySfx("tap_fill");
        return;
    }
    // The second tap of a double tap that fills nothing fits the picture.
    if (gesture.tapCount == 2 && paintFlowCtrl) {
        paintFlowCtrl->FitView();
        return;
    }
    if (WrongColourAt(p.x, p.y)) {
        ++wrongTaps_;
        if (sketchCellControl) sketchCellControl->Shake(curSketchIndex);
        if (audio) audio->PlaySfx("wrong_color");
    }
}

// Uses the same search as a fill, so a near miss is judged as generously as a hit. Filled zones,
// lines and the background give false, because UnfilledZoneAt returns null for them.
bool PaintCtrl::WrongColourAt(int x, int y) const {
    return TouchSearch::Search(x, y, [&](int a, int b) {
               std::int32_t selected = 0;
               const PaintZone* zone = UnfilledZoneAt(a, b, selected);
               return zone && zone->sketchId != selected;
           }).has_value();
}

void PaintCtrl::SelectNextColour(int step) {
    const int n = int(curSketchList.size());
    if (n == 0) return;
    // With no colour selected, counting starts from the first one.
    const int from = curSketchIndex >= 0 && curSketchIndex < n ? curSketchIndex : 0;
    // The remainder of a negative number is negative in C++, so n is added before the second one.
    // With 5 colours, index 0 and step -1 this is (-1 + 5) % 5 = 4, the last colour.
    const std::int32_t id = curSketchList[std::size_t(((from + step) % n + n) % n)];
    if (sketchCellControl) {
        sketchCellControl->OnSketchCellDelegate(id, true);
    } else if (auto* bus = MessageModule::Instance()) {
        bus->PostMessage("SketchSelect", this, Module::OneEventArgs(id));
    }
}

void PaintCtrl::OnKey(const std::string& key) {
    // Only while the picture takes input: not under a panel, during a hint's flight or auto-fill.
    if (!isInited || exited_ || finished_ || !touchEnabled_) return;
    PanZoomCamera* zp = paintFlowCtrl ? paintFlowCtrl->zoomPan : nullptr;
    constexpr float kZoomStep = 1.25f, kPanStep = 0.15f;
    if (key == "+" || key == "=" || key == "Keypad +") {
        // The factor applies to the size of the visible area: 1 / 1.25 = 0.8 shows less of the
        // picture and so zooms in, while 1.25 zooms out.
        if (zp) zp->ZoomBy(1 / kZoomStep);
    } else if (key == "-" || key == "Keypad -") {
        if (zp) zp->ZoomBy(kZoomStep);
    } else if (key == "0" || key == "Keypad 0") {
        if (paintFlowCtrl) paintFlowCtrl->FitView();
    } else if (key == "Left" || key == "Right" || key == "Up" || key == "Down") {
        const Vec2 d = key == "Left" ? Vec2{-kPanStep, 0} : key == "Right" ? Vec2{kPanStep, 0}
                     : key == "Up"   ? Vec2{0, kPanStep}  : Vec2{0, -kPanStep};
        if (zp) zp->PanBy(d);
    } else if (key == "H") {
        DoTips();
    } else if (key == "F") {
        DoFill();
    } else if (key == "Tab") {
        SelectNextColour(1);
    } else if (key == "Shift+Tab") {
        SelectNextColour(-1);
    }
}

void PaintCtrl::OnLongTapGesture(const Gesture& gesture) {
    // Acts when the press is recognised, not when the finger lifts, so the colour changes while
    // the finger is still down. A drag in progress is ignored below, so panning does not switch
    // colours.
    if (gesture.state != GestureState::Started || !isInited || !touchEnabled_) return;
    if (paintFlowCtrl && paintFlowCtrl->IsDragging()) return;
    IntPoint p = PictureToPixel(ScreenToPicture(gesture.position));
    HandleLongColor(p.x, p.y, gesture.position);
}

// CheckColor does the filling itself, so when the search reports a hit the zone has already been
// painted and booked, and the picture may even be finished.
bool PaintCtrl::HandleColor(int x, int y, Vec2 pressPos) {
    return TouchSearch::Search(x, y, [&](int a, int b) { return CheckColor(a, b, pressPos); }).has_value();
}

bool PaintCtrl::HandleLongColor(int x, int y, Vec2 pressPos) {
    return TouchSearch::Search(x, y, [&](int a, int b) { return CheckLongColor(a, b, pressPos); }).has_value();
}

// The shared test behind tap, long press and wrong-colour check. A non-null result promises that
// the pixel lies in the picture, that its zone is unfilled and that `selected` holds the current
// colour. On an early exit `selected` may be unchanged, so callers test the pointer first.
const PaintZone* PaintCtrl::UnfilledZoneAt(int x, int y, std::int32_t& selected) const {
    if (!paintEngine || !paintMarkData || !paintProgress) return nullptr;
    if (x < 0 || x >= texWidth || y < 0 || y >= texHeight) return nullptr;
    // Computed in 64 bits, so the product cannot overflow before it is compared with the buffer's
    // length.
    long long index = (long long)x + (long long)y * texWidth;
    if (index < 0 || index >= paintEngine->IndexLength()) return nullptr;
    if (curSketchIndex < 0 || curSketchIndex >= int(curSketchList.size())) return nullptr;
    selected = curSketchList[std::size_t(curSketchIndex)];
    const std::int32_t zoneId = paintEngine->PointToZoneId(x, y);
    // Id 0 stands for a pixel that belongs to no zone.
    if (zoneId == 0 || paintProgress->HasFilled(zoneId)) return nullptr;
    return paintMarkData->GetZoneInfo(zoneId);
}

// Paints the zone at this pixel if it has the selected colour. The buffer is uploaded before the
// effect starts, and the bookkeeping comes last, because it may remove the colour from the palette
// or end the picture.
bool PaintCtrl::CheckColor(int x, int y, Vec2 pressPos) {
    std::int32_t selected = 0;
    const PaintZone* zone = UnfilledZoneAt(x, y, selected);
    if (!zone || zone->sketchId != selected) return false;
    const std::int32_t zoneId = zone->uid;

    // The box starts inside out, minimum at the far corner and maximum at 0, so the first painted
    // point can set both ends.
    IntPoint minPt{texWidth, texHeight}, maxPt{0, 0};
    std::vector<Point> points = paintEngine->PaintZoneFloodFill(x, y, minPt, maxPt);
    UploadDrawBuffer();
    GameModule* g = Game();
    if (g && g->fillAnim) {
        if (paintUICtrl)
            paintUICtrl->ClickAnimation(pressPos, selected < 1 ? Color::White() : SketchToColor(selected));
        // Shifts `points` in place, so they are no longer picture coordinates after this call.
        PaintEffectCircle(points, minPt, maxPt, x, y);
    }
    UpdateResult(zoneId);
    return true;
}

// The counterpart of CheckColor: it accepts an unfilled zone of another colour and selects that
// colour, without painting. A zone of the selected colour is refused, so the search may go on to a
// neighbour.
bool PaintCtrl::CheckLongColor(int x, int y, Vec2) {
    std::int32_t selected = 0;
    const PaintZone* zone = UnfilledZoneAt(x, y, selected);
    if (!zone || zone->sketchId == selected) return false;
    if (sketchCellControl) {
        sketchCellControl->OnSketchCellDelegate(zone->sketchId, true);
    } else if (auto* bus = MessageModule::Instance()) {
        bus->PostMessage("SketchSelect", this, Module::OneEventArgs(zone->sketchId));
    }
    return true;
}

// The index changes before the redraw, since SetHighlightZone reads the new one from
// curSketchIndex and is given the old one. An id that is not in the list gives -1, which clears
// the highlight and leaves nothing selected.
void PaintCtrl::SketchSelectHandler(const void*, const Module::EventArgs& e) {
    std::int32_t id = e.As<Module::OneEventArgs>().arg.GetInt();
    auto it = std::find(curSketchList.begin(), curSketchList.end(), id);
    int index = it == curSketchList.end() ? -1 : int(it - curSketchList.begin());
    if (index == curSketchIndex) return;
    int previous = curSketchIndex;
    curSketchIndex = index;
    SetHighlightZone(previous);
}

Color PaintCtrl::SketchToColor(std::int32_t sketchId) const {
    const PaintSketch* s = paintMarkData ? paintMarkData->GetSketchOfIndex(sketchId) : nullptr;
    if (!s) return Color::White();
    return PngUtility::RGB2Color(s->r, s->g, s->b);
}

// Drawing calls collect their changes in the engine's dirty rectangle, and this sends that part to
// the texture. Several draws can share one upload.
void PaintCtrl::UploadDrawBuffer() {
    if (!paintEngine || !drawLayer_->texture()) return;
    const PixelRect& r = paintEngine->DirtyRect();
    if (!r.Empty()) drawLayer_->Refresh(paintEngine->rawDrawBuffer, r);
    // `r` refers to the engine's own rectangle, so the reset has to wait until Refresh has used
    // it.
    paintEngine->ResetDirty();
}

// ---------------------------------------------------------------- bookkeeping

void PaintCtrl::StepUsedTime() {
    auto now = std::chrono::steady_clock::now();
    auto s = std::chrono::duration_cast<std::chrono::seconds>(now - enterTime).count();
    // enterTime stays put until a full second has passed, so quick fills are not lost: with fills
    // at 0.6 s and 1.2 s the first adds nothing and the second adds 1.
    if (s >= 1) {
        paintProgress->usedTime += static_cast<std::int32_t>(s);
        enterTime = now;
    }
}

void PaintCtrl::UpdateStoredProgress() {
    int zoneCount = paintMarkData->ZoneCount();
    int filled = int(paintProgress->finishedZones.size());
    // Integer division rounds down, so 399 of 400 zones give 99, and 100 is reached only with the
    // full count. One zone of 400 would give 0; the next line raises it to 1, which sets a started
    // picture apart from an untouched one.
    int p = zoneCount > 0 ? int((100LL * filled) / zoneCount) : 100;
    p = std::max(1, p);
    if (PlayerModule* pm = Player()) {
        pm->UpdateLevelProgress(level, p);
        // Shows the value read back from the player data, not `p`, so the bar agrees with what is
        // stored.
        if (paintUICtrl) paintUICtrl->UpdateProgressBar(pm->GetLevelProgress(level));
    }
    if (paintUICtrl) paintUICtrl->UpdateRemaining(zoneCount - filled);
}

// Takes the finished colour out of the list and lets the palette animate it away, with input off
// until `done` runs. The selection then rests on the colour that moves into the gap.
void PaintCtrl::CompleteColor(std::int32_t key) {
    (void)key;
    const int n = int(curSketchList.size());
    DisableTouch();
    if (GameModule* g = Game(); g && g->enbaleVibrate) Utility::VibrationUtility::Vibrate(200);
    const int previous = curSketchIndex;
    // From [4, 7, 9] with index 1 the list becomes [4, 9] and index 1 now means 9. With index 2,
    // the last one, the index steps back to 1, which means 7. A single colour leaves -1.
    if (previous + 1 >= n) curSketchIndex = previous - 1;
    if (auto* audio = Module::AudioModule::Instance()) audio->PlaySfx("color_complete");
    if (previous >= 0 && previous < n) curSketchList.erase(curSketchList.begin() + previous);
    // The animation may outlive this screen, so the callback holds a Ref and checks it for null
    // instead of keeping a bare `this`.
    Ref<PaintCtrl> self(this);
    auto done = [self, previous](bool) {
        PaintCtrl* me = self.get();
        if (!me || me->exited_) return;
        if (me->sketchCellControl) me->sketchCellControl->DeleteCell(previous, me->curSketchIndex);
        // The finished colour has left the list and its zones are painted, so there is nothing to
        // un-highlight; an old index passed here would hit a neighbour.
        if (me->curSketchIndex >= 0 && me->curSketchIndex < int(me->curSketchList.size())) me->SetHighlightZone(-1);
        me->EnableTouch();
    };
    if (sketchCellControl) {
        sketchCellControl->RemoveSketchCell(previous, done);
    } else {
        done(false);
    }
}

// Books one painted zone. AddFilled comes first because both the colour's progress and the
// completion test read it.
void PaintCtrl::UpdateResult(std::int32_t zoneId) {
    paintProgress->AddFilled(zoneId);
    if (curSketchIndex < 0 || curSketchIndex >= int(curSketchList.size())) return;
    // Copied out, because CompleteColor below removes this entry from the list.
    const std::int32_t key = curSketchList[std::size_t(curSketchIndex)];
    sketchProgressDict[key] = PaintProgressOfSketch(key);
    StepUsedTime();
    MarkDirty();
    needSavePng = true;
    // The last zone skips the palette animation, as there is no next colour to select. FinishPaint
    // records the level itself, so UpdateStoredProgress is not needed on this path.
    if (paintProgress->HasCompleted(paintMarkData.get())) {
        curSketchIndex = -1;
        UpdateNumberLabel(zoneId);
        FinishPaint();
        return;
    }
    if (sketchProgressDict[key] > 0.9999f) {
        CompleteColor(key);
    } else if (sketchCellControl) {
        sketchCellControl->UpdateProgress(curSketchIndex, sketchProgressDict[key]);
    }
    UpdateStoredProgress();
    UpdateNumberLabel(zoneId);
}

// The same bookkeeping as UpdateResult for a whole colour at once. `zones` should not refer into
// the mark data, which may be cleared when the picture ends; DoFill passes a copy.
void PaintCtrl::UpdateSketchResult(const std::vector<std::int32_t>& zones) {
    for (std::int32_t id : zones) {
        paintProgress->AddFilled(id);
        UpdateNumberLabel(id);
    }
    if (curSketchIndex < 0 || curSketchIndex >= int(curSketchList.size())) return;
    const std::int32_t key = curSketchList[std::size_t(curSketchIndex)];
    sketchProgressDict[key] = 1;
    StepUsedTime();
    MarkDirty();
    needSavePng = true;
    if (paintProgress->HasCompleted(paintMarkData.get())) {
        curSketchIndex = -1;
        FinishPaint();
        return;
    }
    CompleteColor(key);
    UpdateStoredProgress();
}

// ---------------------------------------------------------------- highlight, hints, fill

Color PaintCtrl::EvenColorOfTheme(int theme) {
    // Theme 0 and numbers outside 1 to 4 take the default colour.
    switch (theme) {
        case 1: return Color::Rgb(100, 100, 100);
        case 2: return Color::Rgb(112, 150, 206);
        case 3: return Color::Rgb(221, 87, 127);
        case 4: return Color::Rgb(255, 166, 0);
        default: return Color::Rgb(0, 174, 113);
    }
}

Color PaintCtrl::OddColorOfTheme(int theme) {
    // The paler partner of the even colour with the same number, so both switches must be changed
    // together.
    switch (theme) {
        case 1: return Color::Rgb(190, 190, 190);
        case 2: return Color::Rgb(198, 216, 240);
        case 3: return Color::Rgb(254, 190, 209);
        case 4: return Color::Rgb(251, 216, 152);
        default: return Color::Rgb(153, 208, 185);
    }
}

// The argument is an index into the list as it is now, not a colour id. Call it before entries are
// removed, or pass -1. The old colour is cleared before the new one is marked, and both go out in
// one upload.
void PaintCtrl::SetHighlightZone(std::int32_t preSketchIndex) {
    if (!paintEngine || !paintMarkData || !paintProgress) return;
    const int n = int(curSketchList.size());
    if (preSketchIndex >= 0 && preSketchIndex < n)
        paintEngine->DrawZoneList(paintMarkData->GetZonesOfSketch(curSketchList[std::size_t(preSketchIndex)]),
                                  kMaskUnfilled, *paintProgress);
    if (curSketchIndex >= 0 && curSketchIndex < n) {
        paintEngine->DrawZoneList(paintMarkData->GetZonesOfSketch(curSketchList[std::size_t(curSketchIndex)]),
                                  kMaskHighlighted, *paintProgress);
        if (sketchCellControl) sketchCellControl->SetDefaultSelected(curSketchIndex);
    }
    UploadDrawBuffer();
}

// Takes the highlight off without changing the selection, so that a thumbnail does not show it.
// The upload matters, because the thumbnail is made from the texture and not from the buffer.
void PaintCtrl::ResetHighlightZone() {
    if (!paintEngine || !paintMarkData || !paintProgress) return;
    if (curSketchIndex >= 0 && curSketchIndex < int(curSketchList.size())) {
        paintEngine->DrawZoneList(paintMarkData->GetZonesOfSketch(curSketchList[std::size_t(curSketchIndex)]),
                                  kMaskUnfilled, *paintProgress);
        UploadDrawBuffer();
    }
}

void PaintCtrl::RefreshHighlight() {
    GameModule* g = Game();
    int theme = g ? g->highlight : RuntimeDef::HighlightDefault;
    // Makes sure that the themes exist before one is picked; an index outside the list then falls
    // back to the first.
    if (drawMaterials.empty()) Awake();
    const DrawMaterial& m =
        drawMaterials[theme >= 0 && theme < int(drawMaterials.size()) ? std::size_t(theme) : 0];
    drawLayer_->SetColors(m.evenColor, m.oddColor);
    // New colours concern the whole picture, not a dirty rectangle, so the layer is rebuilt in
    // full. Before the drawing exists, setting the colours is enough.
    if (paintEngine && drawLayer_->texture()) drawLayer_->Rebuild(paintEngine->rawDrawBuffer);
}

// Shows the first zone of the selected colour, in the mark file's order, that is unfilled and
// still has a label.
void PaintCtrl::DoTips() {
    if (!isInited || curSketchIndex < 0 || curSketchIndex >= int(curSketchList.size())) return;
    const NumberLabel* target = nullptr;
    for (std::int32_t z : paintMarkData->GetZonesOfSketch(curSketchList[std::size_t(curSketchIndex)])) {
        if (paintProgress->HasFilled(z)) continue;
        auto it = numLabelDict.find(z);
        if (it == numLabelDict.end()) continue;
        target = &it->second;
        break;
    }
    if (!target || !mainCamera) return;
    Node* pic = PictureNode();
    FlyTo(pic ? pic->TransformPoint(target->position) : target->position);
    // Counted after the early returns, so a hint that finds no target is not used up. The progress
    // is written right away and directly, because WriteProgress would skip it when no fill is
    // waiting to be saved.
    paintProgress->usedTips += 1;
    ArchiveUtility::SaveArchive(*paintProgress, ArchiveDir(), kProgressFile, true);
    if (paintUICtrl) paintUICtrl->UpdateTipsNumber();
}

// Centres the camera on a point at the hint zoom, with input off for the flight. Tweens already
// moving the camera, the fit animation included, are cancelled first so that they do not fight
// this one.
void PaintCtrl::FlyTo(Engine::Vec2 world) {
    if (!mainCamera) return;
    DisableTouch();
    Node* cam = mainCamera->node();
    Tweens::Cancel(kCameraMoveId);
    Tweens::Cancel(kCameraZoomId);
    if (paintFlowCtrl) Tweens::Cancel(PaintFlowCtrl::FitTweenId);
    const float size = HintSize();
    Vec3 to = paintFlowCtrl ? paintFlowCtrl->ViewCentreFor(world, size) : Vec3(world, cam->localPosition().z);
    // The depth is kept from the camera; the flight moves it in x and y.
    to.z = cam->localPosition().z;
    Tweens::LocalMove(cam, to, 0.5f).SetEase(Ease::InOutCubic).SetId(kCameraMoveId);
    Ref<PaintCtrl> self(this);
    // Both tweens last half a second, so the end of this one stands for the end of the flight and
    // gives input back. EnableTouch itself refuses if the picture was finished meanwhile.
    Tweens::OrthoSize(mainCamera, size, 0.5f)
        .SetEase(Ease::InOutCubic)
        .SetId(kCameraZoomId)
        .OnComplete([self] {
            if (PaintCtrl* me = self.get(); me && !me->exited_) me->EnableTouch();
        });
}

std::vector<std::int32_t> PaintCtrl::RemainingZones() const {
    std::vector<std::int32_t> out;
    if (!paintMarkData || !paintProgress) return out;
    for (const PaintZone& z : paintMarkData->zones)
        if (!paintProgress->HasFilled(z.uid)) out.push_back(z.uid);
    return out;
}

Engine::Vec2 PaintCtrl::ZoneWorldPosition(std::int32_t zone) const {
    Vec2 local{};
    // The label holds the position ready; a zone without one goes through the same conversion as
    // in InitNumberLabel. An unknown id gives the middle of the picture.
    if (auto it = numLabelDict.find(zone); it != numLabelDict.end()) {
        local = it->second.position;
    } else if (const PaintZone* z = paintMarkData ? paintMarkData->GetZoneInfo(zone) : nullptr) {
        local = {float(z->centerX - texWidth / 2), float(texHeight / 2 - z->centerY)};
    }
    Node* pic = PictureNode();
    return pic ? pic->TransformPoint(local) : local;
}

void PaintCtrl::FlyToRemainingZone() {
    // Available once few enough zones are left, and not during another flight, since FlyTo keeps
    // input off until it lands.
    if (!isInited || exited_ || finished_ || !mainCamera || !TouchEnabled()) return;
    const std::vector<std::int32_t> left = RemainingZones();
    if (left.empty() || int(left.size()) > PaintUICtrl::LastZonesCount) return;
    // Nearest to what the player looks at among those not shown yet; once each was shown, round again.
    const Vec3 c = mainCamera->node()->position();
    // Compares squared distances, which order the zones just as the true ones would. 0 means
    // nothing found, so it relies on zone ids not being 0.
    auto nearest = [&](bool unseenOnly) {
        std::int32_t best = 0;
        float bestD = 0;
        for (std::int32_t z : left) {
            if (unseenOnly && shownRemaining_.count(z)) continue;
            if (!unseenOnly && z == lastRemainingZone && left.size() > 1) continue;
            const Vec2 p = ZoneWorldPosition(z);
            const float d = (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y);
            if (best == 0 || d < bestD) {
                best = z;
                bestD = d;
            }
        }
        return best;
    };
    std::int32_t best = nearest(true);
    if (best == 0) {
        // Starts a new round. With zones 5, 8 and 9 left and 9 shown last, the second search picks
        // the nearer of 5 and 8, so the button does not stay where it is; a single remaining zone
        // may be shown again.
        shownRemaining_.clear();
        best = nearest(false);
    }
    if (best == 0) return;
    lastRemainingZone = best;
    shownRemaining_.insert(best);
    // Its colour selected, so the next tap fills it.
    if (const PaintZone* info = paintMarkData->GetZoneInfo(best); info && sketchCellControl)
        sketchCellControl->OnSketchCellDelegate(info->sketchId, true);
    FlyTo(ZoneWorldPosition(best));
}

float PaintCtrl::HintSize() const {
    // One zoom for every hint, whatever the zone's size: the zone keeps its surroundings and the line
    // art stays sharp.
    const PanZoomCamera* zp = paintFlowCtrl ? paintFlowCtrl->zoomPan : nullptr;
    if (!zp) return RuntimeDef::CameraNear;
    // std::clamp needs an upper bound that is not below the lower one. The inner max keeps that
    // true: limits of 3 and 2 would be used as 3 and 3.
    return std::clamp(RuntimeDef::CameraNear, zp->minSize, std::max(zp->minSize, zp->maxSize));
}

void PaintCtrl::DoFill() {
    if (!isInited || curSketchIndex < 0 || curSketchIndex >= int(curSketchList.size())) return;
    // A copy: the bookkeeping below may end the picture and clear the mark data.
    const std::vector<std::int32_t> zones = paintMarkData->GetZonesOfSketch(curSketchList[std::size_t(curSketchIndex)]);
    // Painted and uploaded before the bookkeeping, which may finish the picture and start the
    // closing sequence.
    paintEngine->DrawZoneList(zones, kMaskFilled, *paintProgress);
    UploadDrawBuffer();
    UpdateSketchResult(zones);
    if (paintUICtrl) paintUICtrl->UpdateFillsNumber();
}

void PaintCtrl::AutoPaint() {
    // A non-zero id means that a run is active, so a second call is ignored and the listeners are
    // not registered twice.
    if (!isInited || autoPaintId_ != 0 || exited_ || finished_) return;
    stopAutoPaint_ = false;
    // Any press, or Escape, ends it (after the zone being filled).
    EventSystem::Get().AddRawListener(this);
    autoListening_ = true;
    // Returning true keeps Escape from going further, so it ends the run without also acting
    // elsewhere; other keys pass through.
    keyFilter_ = EventSystem::Get().AddKeyFilter([this](const std::string& k) {
        if (k != "Escape" || autoPaintId_ == 0) return false;
        StopAutoPaint();
        return true;
    });
    autoPaintId_ = StartCoroutine(AutoPaintCoroutine());
}

// Sets a flag and leaves the coroutine running, which checks it between zones, so a fill and its
// bookkeeping are not cut in half. Later presses change nothing.
void PaintCtrl::StopAutoPaint() {
    if (autoPaintId_ == 0 || stopAutoPaint_) return;
    LogInfo("[PaintCtrl] auto-fill stopped by the player");
    stopAutoPaint_ = true;
}

void PaintCtrl::OnRawPointer(const RawPointerEvent& e) {
    if (e.phase == RawPointerEvent::Phase::Down) StopAutoPaint();
}

// Called from several ends of a run and from the teardown, so it resets its marks and may run
// again without effect.
void PaintCtrl::DetachAutoPaintInput() {
    if (autoListening_) EventSystem::Get().RemoveRawListener(this);
    autoListening_ = false;
    if (keyFilter_) EventSystem::Get().RemoveKeyFilter(keyFilter_);
    keyFilter_ = 0;
}

void PaintCtrl::EndAutoPaint() {
    autoPaintId_ = 0;
    DetachAutoPaintInput();
    // Kept before the flag is cleared, because the decision about input below depends on how the
    // run ended.
    const bool stopped = stopAutoPaint_;
    stopAutoPaint_ = false;
    if (finished_ || exited_) return;
    // Input comes back unless a panel holds it, or a colour still leaving the palette will bring
    // it back itself.
    const bool held = (paintUICtrl && paintUICtrl->ModalOpen()) || (sketchCellControl && sketchCellControl->inAnim);
    if (stopped && !held) EnableTouch();
    if (paintUICtrl) paintUICtrl->AutoPaintEnded();
}

// Each pass paints one colour zone by zone. When the colour is complete, CompleteColor selects the
// next one and a new pass starts with it, until nothing is selected, the player stops it or no
// zone can be reached.
Coroutine PaintCtrl::AutoPaintCoroutine() {
    for (;;) {
        co_await WaitSeconds{0.3f};
        // A completed colour's cell is still leaving the palette: the next colour starts once the
        // strip has settled, so its progress goes to the right cell.
        while (!exited_ && !stopAutoPaint_ && sketchCellControl && sketchCellControl->inAnim) co_await NextFrame{};
        if (stopAutoPaint_ || exited_ || curSketchIndex < 0 || curSketchIndex >= int(curSketchList.size())) break;
        const std::int32_t colour = curSketchList[std::size_t(curSketchIndex)];
        // A copy of the list: the bookkeeping of the last zone may end the picture.
        const std::vector<std::int32_t> zones = paintMarkData->GetZonesOfSketch(colour);
        int filledThisPass = 0;
        for (std::int32_t z : zones) {
            auto it = numLabelDict.find(z);
            if (it == numLabelDict.end()) continue;
            // Repeated for each zone, because the callback at the end of CompleteColor turns input
            // back on between two colours.
            DisableTouch();
            // Copied, because a successful fill erases this label from the dictionary and `it` is
            // no longer valid after that.
            Vec2 labelPos = it->second.position;
            // In a picture 800 high a centre on row 100 from the top has y = 300 and lands on 700,
            // while counting rows from 0 at the bottom gives 799 - 100 = 699. The attempts below
            // make up for such an offset.
            IntPoint p = PictureToPixel(labelPos, true);
            Vec2 press = mainCamera ? mainCamera->WorldToScreenPoint(PictureNode() ? PictureNode()->TransformPoint(labelPos) : labelPos)
                                    : labelPos;
            // The label's pixel may be a row off its zone (even heights) or on a line: the anchor
            // is inside the zone by construction, and a tap's search is the last resort.
            bool ok = CheckColor(p.x, p.y, press);
            if (!ok) {
                IntPoint a = paintMarkData->GetZoneCenterPoint(z, texHeight);
                // A negative x means there is no usable anchor. The id is compared so that this
                // attempt paints zone z and not a neighbour.
                if (a.x >= 0 && paintEngine->PointToZoneId(a.x, a.y) == z) ok = CheckColor(a.x, a.y, press);
            }
            // The search may hit another unfilled zone of the same colour nearby. That counts as
            // progress too, and the zone then drops out of the loop because its label is gone.
            if (!ok) ok = HandleColor(p.x, p.y, press);
            if (ok) ++filledThisPass;
            if (exited_ || paintProgress == nullptr || paintProgress->HasCompleted(paintMarkData.get())) break;
            co_await WaitSeconds{0.1f};
            if (stopAutoPaint_) break;
            // The selection moved on (colour complete): the next pass takes the new colour.
            if (curSketchIndex < 0 || curSketchIndex >= int(curSketchList.size()) ||
                curSketchList[std::size_t(curSketchIndex)] != colour)
                break;
        }
        if (stopAutoPaint_) break;
        if (filledThisPass == 0 && curSketchIndex >= 0 && curSketchIndex < int(curSketchList.size()) &&
            curSketchList[std::size_t(curSketchIndex)] == colour) {
            // Nothing of this colour can be reached: stop instead of spinning with input off.
            LogWarning("[PaintCtrl] auto-fill cannot reach the rest of colour " + std::to_string(colour));
            EnableTouch();
            break;
        }
    }
    EndAutoPaint();
}

// ---------------------------------------------------------------- completion and replay

void PaintCtrl::FinishPaint() {
    DisableTouch();
    // Set before the rest, since EnableTouch refuses from here on and a late tween or palette
    // callback cannot reopen the picture.
    finished_ = true;
    if (autoPaintId_) {
        // The last zone may have come from auto-fill itself. Its coroutine is stopped here without
        // passing through EndAutoPaint, so the listeners are removed here as well.
        StopCoroutine(autoPaintId_);
        autoPaintId_ = 0;
    }
    DetachAutoPaintInput();
    if (paintUICtrl) paintUICtrl->SetFinishBegin();
    // Recorded before SaveProgress, which also writes the player's archive, so the finished state
    // goes into the same save.
    if (PlayerModule* pm = Player()) pm->FinishLevel(level);
    SaveProgress();
    if (PlayerModule* pm = Player()) pm->AddFinishLevelCount();
    SavePreviewPng(true);
    // Keeps OnExit from writing the thumbnail again: during the replay the drawing is partly
    // unpainted, and a merge with it would replace the finished picture.
    needSavePng = false;
    if (paintUICtrl) paintUICtrl->ShowLoading(true);
    finishId_ = StartCoroutine(FinishCoroutine());
}

Coroutine PaintCtrl::FinishCoroutine() {
    co_await WaitSeconds{1.f};
    if (paintUICtrl) paintUICtrl->ShowLoading(false);
    if (!mainCamera) {
        FinishShow();
        co_return;
    }
    Tweens::Cancel(kCameraMoveId);
    Tweens::Cancel(kCameraZoomId);
    Tweens::LocalMove(mainCamera->node(), Vec3(0, -600, -100), 1.f).SetEase(Ease::InOutCubic).SetId(kCameraMoveId);
    // Lasts 1.2 seconds against 1 second for the move, so waiting for the zoom covers both.
    Tween zoom = Tweens::OrthoSize(mainCamera, RuntimeDef::CameraFar, 1.2f).SetEase(Ease::InOutCubic).SetId(kCameraZoomId);
    co_await zoom;
    FinishShow();
}

void PaintCtrl::FinishShow() {
    if (paintUICtrl) paintUICtrl->SetFinishEnd();
    if (auto* audio = Module::AudioModule::Instance()) audio->PlaySfx("fireworks");
    if (auto* prefab = Module::PrefabModule::Instance()) prefab->PopWinfx(paintCanvasTrans);
    RestartReplay();
}

// Fixes the length of the replay rather than its pace: 10 seconds up to 500 zones, 20 up to 1000,
// 40 above. So 400 zones take 0.025 s each and 2000 zones 0.02 s each. No zones give 0, without a
// division.
float PaintCtrl::ReplayInterval(std::size_t zoneCount) {
    if (zoneCount == 0) return 0;
    float n = float(zoneCount);
    if (zoneCount > 1000) return 40.f / n;
    if (zoneCount > 500) return 20.f / n;
    return 10.f / n;
}

void PaintCtrl::RestartReplay() {
    if (!paintEngine || !paintProgress) return;
    // Two replays at once would paint into the same buffer, so the earlier one is stopped first.
    if (replayId_) StopCoroutine(replayId_);
    replayId_ = StartCoroutine(ReplayAnimationCoroutine());
}

Coroutine PaintCtrl::ReplayAnimationCoroutine() {
    paintEngine->DrawAllZoneList(kMaskUnfilled);
    // Rebuild takes the whole buffer, so the dirty rectangle from the clearing is dropped rather
    // than uploaded again.
    paintEngine->ResetDirty();
    drawLayer_->Rebuild(paintEngine->rawDrawBuffer);
    // A copy in the order the player filled the zones, independent of later changes to the
    // progress.
    const std::vector<std::int32_t> order = paintProgress->finishedZones;
    const float interval = ReplayInterval(order.size());
    // Zones are drawn on a schedule of `interval` each, several in a frame when the interval is
    // shorter than a frame, so the replay keeps its length at any frame rate.
    const double start = Time::time();
    // An empty picture has an interval of 0; the lower bound keeps the plan from working with it.
    const ReplayPlan plan{order.size(), std::max(1e-6f, interval)};
    std::size_t next = 0;
    while (next < order.size()) {
        const std::size_t due = plan.DueAt(Time::time() - start);
        while (next < due) paintEngine->DrawZone(order[next++], kMaskFilled);
        // One upload for the zones of this frame, covering their joint rectangle.
        UploadDrawBuffer();
        lastReplayDrawn_ = next;
        if (next < order.size()) co_await NextFrame{};
    }
    replayId_ = 0;
}

// ---------------------------------------------------------------- saving and leaving

void PaintCtrl::MarkDirty() {
    isDirty = true;
    // Moves with each change, while dirtySince_ keeps the time of the first unsaved one. Update
    // needs both, to wait for a pause and still limit the wait.
    changedAt_ = Time::unscaledTime();
    if (dirtySince_ < 0) dirtySince_ = changedAt_;
}

void PaintCtrl::SaveProgress() { WriteProgress(false); }

void PaintCtrl::SaveProgressInBackground() { WriteProgress(true); }

// Writes the player's archive and this level's progress together, so that the two do not drift
// apart. Without an unsaved change it does nothing.
void PaintCtrl::WriteProgress(bool background) {
    if (!isDirty || !paintProgress) return;
    if (PlayerModule* pm = Player()) background ? pm->SaveProgressArchiveInBackground() : pm->SaveProgressArchive();
    if (background) {
        ArchiveUtility::SaveArchiveInBackground(*paintProgress, ArchiveDir(), kProgressFile, true);
    } else {
        ArchiveUtility::SaveArchive(*paintProgress, ArchiveDir(), kProgressFile, true);
    }
    isDirty = false;
    // -1 means no change is waiting, so the next MarkDirty starts both times afresh.
    changedAt_ = dirtySince_ = -1;
}

// Writes a thumbnail only after a fill in this visit. A finished level stores the colour preview
// as it is; otherwise the scaled drawing is merged with it, so that it shows what has been painted
// so far.
void PaintCtrl::SavePreviewPng(bool finish) {
    if (!needSavePng || !colorPreview) return;
    TexturePtr image;
    TexturePtr scaled;
    if (finish) {
        image = colorPreview;
    } else {
        if (!drawTex) return;
        // Has to come before the scaling, or the highlight pattern of the selected colour would
        // end up in the thumbnail.
        ResetHighlightZone();
        scaled = PngUtility::ResizeTexture(drawTex, previewSize, previewSize);
        image = PngUtility::MergePreview(colorPreview, scaled, previewSize, previewSize);
        if (!image) return;
    }
    image->SetFilterMode(FilterMode::Bilinear);
    std::vector<std::uint8_t> png = image->EncodeToPNG();
    if (png.empty() || !ArchiveUtility::SavePng(png, ArchiveDir(), kPreviewName))
        LogWarning("[PaintCtrl] thumbnail of " + level + " not written");
}

void PaintCtrl::OnExit() {
    if (exited_) return;
    DisableTouch();
    // A screen left while still loading has nothing to save. Otherwise both saves must precede
    // BeforeExit, which clears the progress and the textures they read.
    if (isInited) {
        SavePreviewPng(false);
        SaveProgress();
    }
    ArchiveUtility::FinishBackgroundSaves();
    BeforeExit();
}

void PaintCtrl::BeforeExit() {
    bool hadProgress = paintProgress != nullptr;
    // Read before ClearBuffer, which clears the progress; the report is sent afterwards. -1 means
    // the progress was not loaded.
    std::int32_t usedTime = hadProgress ? paintProgress->usedTime : -1;
    std::int32_t usedTips = hadProgress ? paintProgress->usedTips : -1;
    ClearBuffer();
    exited_ = true;
    int stored = Player() ? Player()->GetLevelProgress(level) : 0;
    if (auto* an = Module::AnalyticsModule::Instance()) an->ReportLevelQuit(level, stored, usedTime, usedTips);
}

void PaintCtrl::ClearBuffer() {
    // The coroutines go first, since they use the data cleared below. Their ids are zeroed with
    // them, so that nothing later tries to stop or wait for them.
    StopAllCoroutines();
    setupId_ = autoPaintId_ = finishId_ = replayId_ = 0;
    DetachAutoPaintInput();
    Tweens::Cancel(kCameraMoveId);
    Tweens::Cancel(kCameraZoomId);
    if (paintProgress) paintProgress->Clear();
    if (paintMarkData) paintMarkData->Clear();
    if (paintEngine) paintEngine->Clear();
    for (NumberLabelLayer* l : {numberContainer1, numberContainer2, numberContainer3})
        if (l) l->Clear();
    numLabelDict.clear();
    colorPreview.reset();
    if (drawImage) drawImage->texture.reset();
    if (colorImage) colorImage->texture.reset();
    if (previewImage) previewImage->texture.reset();
    drawLayer_->Release();
    drawTex.reset();
    // Makes Update and the input handlers return early, as their data is gone.
    isInited = false;
}

// Reports the current figures without saving or leaving; as in BeforeExit, -1 stands for progress
// that was not loaded.
void PaintCtrl::Dislike() {
    std::int32_t usedTime = paintProgress ? paintProgress->usedTime : -1;
    std::int32_t usedTips = paintProgress ? paintProgress->usedTips : -1;
    int stored = Player() ? Player()->GetLevelProgress(level) : 0;
    if (auto* an = Module::AnalyticsModule::Instance()) an->ReportDontLike(level, stored, usedTime, usedTips);
}

// ---------------------------------------------------------------- fill effect

Point PaintCtrl::TranslatePointToMin(Point point, IntPoint minPt) {
    // Makes the point relative to the corner of the painted box: (1210, 640) with the corner
    // (1200, 600) becomes (10, 40).
    return Point(static_cast<std::int16_t>(point.x - minPt.x), static_cast<std::int16_t>(point.y - minPt.y));
}

void PaintCtrl::TranslatePointArrayToMin(std::vector<Point>& nodes, IntPoint minPt) {
    for (Point& p : nodes) p = TranslatePointToMin(p, minPt);
}

// Cuts the painted zone out as a texture of its own and plays the effect over its place in the
// picture. It changes pointArray, and onComplete is not called when it returns early.
void PaintCtrl::PaintEffectCircle(std::vector<Point>& pointArray, IntPoint minPt, IntPoint maxPt, int x, int y,
                                  std::function<void()> onComplete) {
    if (pointArray.empty() || !paintEffectCtrl) return;
    TranslatePointArrayToMin(pointArray, minPt);
    IntPoint maxRel{maxPt.x - minPt.x, maxPt.y - minPt.y};
    // Both ends belong to the box, hence the + 1: columns 1200 to 1209 are 10 pixels wide.
    Vec2 rect{float(maxRel.x + 1), float(maxRel.y + 1)};
    // The middle of the box in picture space. For a picture 2000 wide and the box above this is
    // 1200 - 1000 + 5 = 205.
    Vec2 center{minPt.x - 0.5f * texWidth + 0.5f * rect.x, minPt.y - 0.5f * texHeight + 0.5f * rect.y};
    Vec2 clickPt{float(x - minPt.x), float(y - minPt.y)};
    TexturePtr effectTex = PngUtility::GenerateTexutreByPointArray({0, 0}, maxRel, pointArray);
    if (!effectTex) return;
    paintEffectCtrl->PlayEffect(center, clickPt, rect, effectTex, std::move(onComplete));
}

}  // namespace Quorvel::GamePlay

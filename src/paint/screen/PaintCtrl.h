#pragma once
// The controller of the paint screen: loads one picture (cache, shipped package or download),
// shows it as a static colour texture under a draw layer, turns taps into fills, keeps the
// number labels, the highlight, hints, fills, auto-fill, completion with its replay, the saves
// and the thumbnail. The screen controls (PaintUICtrl) and the palette strip (SketchCellControl)
// call the public operations below; they never touch the buffers themselves.
//
// Picture space: origin at the picture's centre, one unit per pixel, y up. Pixel column =
// lx + texWidth / 2, buffer row = ly + texHeight / 2 (rows from the bottom).
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <set>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Gesture.h"
#include "engine/Graphics.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Texture.h"
#include "engine/services/ImageDecoder.h"
#include "paint/model/PaintEngine.h"
#include "paint/model/PaintMarkData.h"
#include "paint/model/PaintProgress.h"
#include "paint/screen/ui/PaintUICtrl.h"

namespace Quorvel::Module {
class EventArgs;
}
namespace Quorvel {
class PaintFlowCtrl;
}

namespace Quorvel::GamePlay {

class SketchCellControl;
class PaintEffectCtrl;
class PaintDrawLayer;
class NumberLabelLayer;

// One number label: a zone not yet filled. Drawn by its group's NumberLabelLayer from a glyph
// atlas; it is a record, not a scene node, so thousands cost one draw call per group.
struct NumberLabel {
    std::int32_t uid = 0;
    std::int32_t sketchId = 0;
    Engine::Vec2 position;  // picture space
    float scale = 1;        // diameter / 250
    int group = 0;          // 0, 1, 2: numberContainer1, 2, 3
    std::string name;       // the uid in decimal
    std::string text;       // the sketchId in decimal
};

// The look of the draw layer for one highlight theme: what mask 255, 100 and 0 show.
struct DrawMaterial {
    std::string name;
    Engine::Color evenColor;  // also the fill effect's colours
    Engine::Color oddColor;
};

class PaintCtrl : public Engine::Component, public IPaintCtrl, public Engine::IRawPointerListener {
public:
    PaintCtrl();
    ~PaintCtrl() override;

    // ---- screen elements (set from the scene template) ----
    Engine::ImageView* colorImage = nullptr;
    Engine::ImageView* drawImage = nullptr;
    Engine::ImageView* previewImage = nullptr;
    Engine::TapRecognizer* fingerTouch = nullptr;
    Engine::LongPressRecognizer* longPressTouch = nullptr;
    Engine::Text* numberTemplate = nullptr;
    NumberLabelLayer* numberContainer1 = nullptr;  // diameter > 70
    NumberLabelLayer* numberContainer2 = nullptr;  // diameter 21..70
    NumberLabelLayer* numberContainer3 = nullptr;  // diameter <= 20
    PaintEffectCtrl* paintEffectCtrl = nullptr;
    std::vector<DrawMaterial> drawMaterials;  // one per highlight theme
    Engine::Camera* mainCamera = nullptr;
    SketchCellControl* sketchCellControl = nullptr;
    PaintUICtrl* paintUICtrl = nullptr;
    PaintFlowCtrl* paintFlowCtrl = nullptr;
    Engine::Node* paintCanvasTrans = nullptr;

    // ---- state ----
    std::string level;
    std::int32_t texWidth = 0;
    std::int32_t texHeight = 0;
    Engine::TexturePtr drawTex;  // what the draw layer shows (computed from the draw buffer)
    std::shared_ptr<PaintEngine> paintEngine;
    std::shared_ptr<PaintMarkData> paintMarkData;
    std::map<std::int32_t, float> sketchProgressDict;
    std::vector<std::int32_t> curSketchList;
    std::shared_ptr<PaintProgress> paintProgress;
    std::int32_t curSketchIndex = -1;
    std::map<std::int32_t, NumberLabel> numLabelDict;
    bool needSavePng = false;
    std::chrono::steady_clock::time_point enterTime;
    bool isDirty = false;
    bool isInited = false;
    Engine::TexturePtr colorPreview;
    std::int32_t previewSize = 400;
    float timer = 0;

    // ---- files of the open picture ----
    std::string GameDir() const;           // <data>/data/g/
    std::string ArchiveDir() const;        // <data>/data/g/<level>
    std::string PreviewFile() const;       // .../<level>/thumbnail.jpg
    std::string CachePreviewFile() const;  // <data>/cache/t/<level>.jpg
    std::string ZipCacheDir() const;       // <data>/cache/l/
    std::string ZipOutterFile() const;     // <data>/cache/l/<level>.pdf
    std::string ZipInnerFile() const;      // <data>/cache/l/<level>.dat
    std::string LocalZipFile() const;      // <assets>/Levels/<level>.pdf
    std::string ColorFile() const;
    std::string ZoneFile() const;
    std::string GreyFile() const;
    std::string MarkFile() const;

    // ---- operations the controls and the palette call ----
    void EnableTouch() override;
    void DisableTouch() override;
    bool TouchEnabled() const { return touchEnabled_; }
    float PaintProgressOfSketch(std::int32_t sketchId) const;
    void Show();
    void Hide();

    void SetHighlightZone(std::int32_t preSketchIndex);
    void ResetHighlightZone();
    void RefreshHighlight();
    void DoTips() override;
    void DoFill() override;
    // The last zones (PaintUICtrl::LastZonesCount or fewer left in the picture): flies to the one
    // nearest the view, another each time, and selects its colour. Free: no hint is counted, and
    // progress and time are untouched.
    void FlyToRemainingZone() override;
    // Zones not yet filled, in the order of the mark data.
    std::vector<std::int32_t> RemainingZones() const;
    // Where a zone's number sits, in world space.
    Engine::Vec2 ZoneWorldPosition(std::int32_t zone) const;
    void AutoPaint() override;
    bool IsAutoPainting() const { return autoPaintId_ != 0; }
    // Ends auto-fill after the zone it is filling, with input back on (Escape, or a tap while it
    // runs). The wand can start it again.
    void StopAutoPaint();
    bool AutoPaintStopping() const { return stopAutoPaint_; }
    // The orthographic size a hint flies to: the near zoom, within the zoom limits.
    float HintSize() const;
    // The camera to a world point at the hint's zoom in 0.5 s, input off meanwhile.
    void FlyTo(Engine::Vec2 world);
    // The zone the last-zones pill flew to last (0: none), and those it showed in this round.
    std::int32_t lastRemainingZone = 0;
    std::set<std::int32_t> shownRemaining_;
    // Keys while painting: + - = zoom, 0 fits, arrows pan, H hint, F fill, Tab / Shift+Tab colour.
    void OnKey(const std::string& key);
    // Moves the selection to the next (+1) or previous (-1) colour of the palette.
    void SelectNextColour(int step);
    // Taps on zones of another colour (each shakes the swatch and plays a soft sound).
    int WrongTaps() const { return wrongTaps_; }
    void OnRawPointer(const Engine::RawPointerEvent& e) override;

    void FinishPaint();
    bool IsFinished() const { return finished_; }
    void RestartReplay() override;
    // Seconds between two zones of the replay: 10, 20 or 40 s in all by the number of zones.
    static float ReplayInterval(std::size_t zoneCount);
    bool IsReplaying() const { return replayId_ != 0; }
    // Zones the running (or last) replay has drawn so far.
    std::size_t ReplayDrawn() const { return lastReplayDrawn_; }
    void SaveProgress();
    // What the per-frame saves call: the records are made now and written off the main thread.
    void SaveProgressInBackground();
    // A change of the progress record: written once the player pauses a moment, and while the
    // player keeps painting at least every kMaxUnsavedSeconds.
    void MarkDirty();
    static constexpr double kSettleSeconds = 0.75;
    // 1.5 s: with the write itself and the moment of a kill, what a power loss costs stays under 3 s.
    static constexpr double kMaxUnsavedSeconds = 1.5;
    void SavePreviewPng(bool finish = false);
    void OnExit() override;
    void BeforeExit();
    void ClearBuffer();
    void Dislike() override;

    // ---- input ----
    void OnTapGesture(const Engine::Gesture& gesture);
    void OnLongTapGesture(const Engine::Gesture& gesture);
    void SketchSelectHandler(const void* sender, const Module::EventArgs& e);
    // Screen pixel (y-up) -> rounded pixel of the picture (half to even), as a tap converts it.
    Engine::Vec2 ScreenToPicture(Engine::Vec2 screen) const;
    IntPoint PictureToPixel(Engine::Vec2 local, bool truncate = false) const;
    // The ring search around (x, y): radius 0, then 1..8; the first point whose test passes.
    bool HandleColor(int x, int y, Engine::Vec2 pressPos);
    bool HandleLongColor(int x, int y, Engine::Vec2 pressPos);
    // The zone under a pixel if it is still unfilled and a colour is selected (that colour in
    // `selected`); nullptr otherwise.
    const PaintZone* UnfilledZoneAt(int x, int y, std::int32_t& selected) const;
    bool CheckColor(int x, int y, Engine::Vec2 pressPos);
    bool CheckLongColor(int x, int y, Engine::Vec2 pressPos);

    // ---- bookkeeping ----
    void UpdateResult(std::int32_t zoneId);
    void UpdateSketchResult(const std::vector<std::int32_t>& zones);
    void UpdateNumberLabel(std::int32_t zoneId);
    Engine::Color SketchToColor(std::int32_t sketchId) const;
    // Labels and the groups they belong to.
    static int LabelGroupOf(std::int32_t diameter);
    static float LabelThreshold(int group);
    void UpdateLabelVisibility();

    // ---- fill effect geometry ----
    void PaintEffectCircle(std::vector<Point>& pointArray, IntPoint minPt, IntPoint maxPt, int x,
                           int y, std::function<void()> onComplete = {});
    static void TranslatePointArrayToMin(std::vector<Point>& nodes, IntPoint minPt);
    static Point TranslatePointToMin(Point point, IntPoint minPt);

    // The colours the fill effect and the draw layer use for a highlight theme.
    static Engine::Color EvenColorOfTheme(int theme);
    static Engine::Color OddColorOfTheme(int theme);

    // Picture-space rectangle the camera sees (for tests and the label layers).
    Engine::Rect VisiblePictureRect() const;
    // The node that holds the picture (colour and draw layers, labels, effects).
    Engine::Node* PictureNode() const;

    // Engine.
    void Awake() override;
    void Start() override;
    void Update(float dt) override;
    void LateUpdate(float dt) override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void Fields(Engine::FieldMap& f) override;

    // Set-up sequence (public for tests that drive it step by step).
    Engine::Coroutine InitPaintCoroutine();

private:
    void BeforeInitPaint();
    Engine::Coroutine InitPreviewImageCoroutine();
    Engine::Coroutine InitDataCoroutine();
    Engine::Coroutine LoadColorTextureCoroutine();
    Engine::Coroutine LoadPaintDataCoroutine();
    Engine::Coroutine LoadZoneTextureCoroutine();
    Engine::Coroutine InitDrawTextureCoroutine();
    void AfterInitPaint();
    void CheckLoadError();
    void ClearCache();
    Engine::Coroutine UnpackCachedPackageAsync(std::shared_ptr<bool> ok);
    void PrefetchPictures();
    bool PictureFilesExist() const;

    void InitNumberLabel();
    void UploadDrawBuffer();
    Engine::Coroutine AutoPaintCoroutine();
    Engine::Coroutine FinishCoroutine();
    Engine::Coroutine ReplayAnimationCoroutine();
    void FinishShow();
    void StepUsedTime();
    void CompleteColor(std::int32_t key);
    void UpdateStoredProgress();
    bool RingSearch(int x, int y, const std::function<bool(int, int)>& test) const;
    int LoadError() const;
    void SetLoadError();

    bool touchEnabled_ = false;
    bool stopAutoPaint_ = false;
    bool autoListening_ = false;
    int keyListener_ = 0, keyFilter_ = 0;
    int wrongTaps_ = 0;
    void EndAutoPaint();
    void DetachAutoPaintInput();
    bool WrongColourAt(int x, int y) const;
    Engine::CoroutineId setupId_ = 0;
    Engine::CoroutineId autoPaintId_ = 0;
    Engine::CoroutineId finishId_ = 0;
    Engine::CoroutineId replayId_ = 0;
    int tapListener_ = 0;
    int longListener_ = 0;
    bool handlerRegistered_ = false;
    bool exited_ = false;
    bool progressWasStored_ = false;  // "pp.sv" held a record when the picture opened
    bool finished_ = false;
    void WriteProgress(bool background);
    double changedAt_ = -1;   // unscaled time of the last unsaved change
    double dirtySince_ = -1;  // and of the first one
    std::size_t lastReplayDrawn_ = 0;
    std::unique_ptr<PaintDrawLayer> drawLayer_;
    struct Prefetch {
        std::shared_ptr<Engine::ImageLoad> colour, zone, grey;
        std::shared_ptr<ZoneRuns> zoneRuns;  // filled by the zone decode, on its thread
    } prefetch_;
    // A package's pictures are 2048 x 2048; a header claiming more than twice that a side is refused.
    static constexpr std::uint64_t kPictureMaxPixels = 4096ull * 4096;
    // Previews (the player's thumbnail, the catalogue's) are 400 x 400.
    static constexpr std::uint64_t kPreviewMaxPixels = 1024ull * 1024;
    // The engine's buffers: A, R, G, B bytes, bottom row first.
    static constexpr Engine::DecodeOptions kBufferLayout{Engine::PixelLayout::ARGB, true, kPictureMaxPixels};
    static constexpr Engine::DecodeOptions kPreviewLayout{Engine::PixelLayout::RGBA, false, kPreviewMaxPixels};
    // The decode started ahead for a picture, or a new one.
    static std::shared_ptr<Engine::ImageLoad> PictureLoad(std::shared_ptr<Engine::ImageLoad>& prefetched,
                                                          const std::string& path,
                                                          Engine::DecodeOptions options,
                                                          Engine::AfterDecode after = {});
    // The grey picture's own alpha is no mask: every pixel starts unfilled. Run where it is decoded.
    static void ClearMask(Engine::Image& grey);
    // Indexes the zone map where it was decoded, so the main thread only takes the result.
    static Engine::AfterDecode IndexInto(std::shared_ptr<ZoneRuns> runs);
};

}  // namespace Quorvel::GamePlay

#pragma once
// The timelapse video of a painted picture: the replay of the paint screen (the fills in the order
// they were painted), then the colour picture, then a short title card, encoded as H.264 in MP4.
// The frames are composed by the draw layer's own code (PaintDrawLayer::ComposeRows over the
// paint engine's buffer), so the video shows what the replay shows. Nothing here needs a window or
// the main thread except MakeTitleImage (fonts).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Math.h"
#include "base/Image.h"
#include "engine/services/VideoEncoder.h"
#include "paint/model/PaintMarkData.h"
#include "ui/popup/UIVideoExport.h"

namespace Quorvel::GamePlay {

// When each zone of a replay is due: the first at once, then one every `interval` seconds.
struct ReplayPlan {
    std::size_t count = 0;
    float interval = 0;
    // How many zones are drawn `elapsed` seconds after the start.
    std::size_t DueAt(double elapsed) const;
};

// What a replay needs, decoded as the paint screen takes it: A, R, G, B bytes, bottom row first,
// the grey picture's own alpha replaced by the unfilled mask.
struct ReplaySource {
    std::string level;
    Engine::Image colour, zone, grey;
    std::shared_ptr<const PaintMarkData> mark;
    std::vector<std::int32_t> order;  // the progress record's zones, in the order they were filled
};

// Reads the picture's package (the level cache, else the shipped Levels folder) and its progress
// record. Nothing, and `error` set to a sentence for the player or the command line, when the id
// is not a picture id, nothing of it has been painted, or the package is missing or damaged.
std::optional<ReplaySource> LoadReplaySource(const std::string& dataDir, const std::string& assetsDir,
                                             const std::string& level, std::string* error);

struct ReplayVideoOptions {
    Engine::VideoSettings video;  // 1080 x 1080, 30 frames a second
    float replaySeconds = 8.f;    // the fills
    float holdSeconds = 1.5f;     // the finished colour picture
    float fadeSeconds = 0.5f;     // from the picture to the title card
    float titleSeconds = 2.f;     // the title card
    // The game's name (white glyphs with alpha, A, R, G, B bottom row first), drawn on the card at
    // its size in video pixels; an empty image leaves the card with the picture alone.
    Engine::Image title;
    Engine::Color background{0.965f, 0.969f, 0.984f, 1};  // the game's near-white ground
    Engine::Color titleColor{0.424f, 0.361f, 0.906f, 1};  // the accent

    int TotalFrames() const;
};

// The card's text and its size in video pixels.
inline constexpr const char* kVideoTitle = "Quorvel";
inline constexpr int kVideoTitleSize = 96;

// The game's name laid out for the card (main thread: it uses the fonts).
Engine::Image MakeTitleImage(const std::string& text, int pixelSize);

// Reports the share of frames done, 0..1; returning false cancels.
using VideoProgress = std::function<bool(float)>;

// Renders and encodes into `path` directly. False and `error` set on failure or cancel (the file
// may then be partial: ExportReplayVideo is what callers use).
bool RenderReplayVideo(const ReplaySource& source, const ReplayVideoOptions& options, const std::string& path,
                       const VideoProgress& progress, std::string* error);

// Writes `file` through a temporary file beside it, renamed at the end: on failure or cancel no
// file (and no temporary file) is left, and an earlier `file` stays as it was.
bool ExportReplayVideo(const ReplaySource& source, const ReplayVideoOptions& options, const std::string& file,
                       const VideoProgress& progress, std::string* error);

// The command line's export: prints what went wrong to stderr; 0 when `file` was written.
int ExportVideoCommand(const std::string& dataDir, const std::string& assetsDir, const std::string& level,
                       const std::string& file);

// Lets the video window make videos with this renderer, from the game's data and shipped files.
void InstallVideoMaker();

// One export on a worker thread: loading, rendering and writing. Progress() and Done() may be read
// from any thread; the result fields are valid once Done() is true.
class ReplayVideoJob : public UI::IVideoTask {
public:
    ReplayVideoJob(std::string dataDir, std::string assetsDir, std::string level, std::string file,
                   ReplayVideoOptions options);
    ~ReplayVideoJob() override;  // cancels and waits
    ReplayVideoJob(const ReplayVideoJob&) = delete;
    ReplayVideoJob& operator=(const ReplayVideoJob&) = delete;

    float Progress() const override { return progress_.load(); }
    void Cancel() override { cancel_ = true; }
    bool Done() const override { return done_.load(); }
    bool Succeeded() const override { return Done() && ok_; }
    std::string Error() const override { return Done() ? error_ : std::string(); }
    bool Unsupported() const override { return Done() && unsupported_; }
    const std::string& File() const { return file_; }

private:
    std::string file_;
    std::atomic<float> progress_{0};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    bool ok_ = false;
    bool unsupported_ = false;
    std::string error_;
    std::thread thread_;
};

}  // namespace Quorvel::GamePlay

// The timelapse video over real files: a real level package and progress record in a temp dir,
// the real encoder, and ffprobe / ffmpeg (Debian's ffmpeg package) reading the MP4 back.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <thread>

#include "LevelFactory.h"
#include "PaintTestKit.h"
#include "content/ArchiveUtility.h"
#include "engine/services/VideoEncoder.h"
#include "paint/model/PaintProgress.h"
#include "paint/screen/ReplayVideo.h"

namespace {

using namespace PaintTest;
using Quorvel::GamePlay::ExportReplayVideo;
using Quorvel::GamePlay::ExportVideoCommand;
using Quorvel::GamePlay::LoadReplaySource;
using Quorvel::GamePlay::ReplayPlan;
using Quorvel::GamePlay::ReplayVideoJob;
using Quorvel::GamePlay::ReplayVideoOptions;

// Runs the command through a shell and returns what it prints on standard output. The exit status
// is dropped, so callers judge by the text; error output is included when the command itself adds
// 2>&1. A pipe that cannot be opened gives an empty string, the same as a command that prints
// nothing.
std::string Shell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), int(buf.size()), p)) out += buf.data();
    pclose(p);
    return out;
}

// key=value lines of ffprobe for the first video stream.
std::map<std::string, std::string> Probe(const std::string& file) {
    // With -count_frames ffprobe decodes the stream and counts, so nb_read_frames reflects frames
    // that really decode, not a number from the container header. nw=1 drops the section wrappers
    // and leaves bare key=value lines.
    std::string text = Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                           "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" +
                           file + "' 2>&1");
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        // Splits at the first '='; error text without one is skipped. A key that never arrived
        // reads as an empty string through operator[], so the caller's comparison fails instead of
        // crashing.
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// Frame `n` of the video as an RGBA image, top row first.
std::optional<Quorvel::Engine::Image> Frame(const std::string& file, int n, const std::string& png) {
    // The comma inside eq() is escaped because a bare one would end the filter; the single quotes
    // keep the shell from eating the backslash. Frame numbers count from 0.
    Shell("ffmpeg -v error -y -i '" + file + "' -vf 'select=eq(n\\," + std::to_string(n) + ")' -vframes 1 '" + png +
        "' 2>&1");
    return Quorvel::Engine::LoadImageFile(png);
}

class ReplayVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // "command -v" prints nothing when the tool is not found. A fatal failure in SetUp keeps
        // the test body from running, so the cause shows up once instead of as a string of odd
        // mismatches.
        ASSERT_FALSE(Shell("command -v ffprobe").empty()) << "ffprobe missing: run scripts/deps.sh";
        fs::create_directories(data());
        fs::create_directories(assets());
    }
    std::string data() const { return (dir.Path() / "data").string(); }
    std::string assets() const { return (dir.Path() / "assets").string(); }
    // The package in the level cache and, unless `order` is empty, a progress record with it.
    BuiltLevel Install(const std::string& id, const LevelPlan& plan, const std::vector<std::int32_t>& order) {
        BuiltLevel lv = BuildLevel(id, plan);
        WriteFile(dir.Path() / "data/cache/l" / (id + ".pdf"), PackageBytes(lv));
        // An empty order writes no record at all. That differs from calling SaveProgress with an
        // empty list, which stores a record without zones; the bad input test needs both.
        if (!order.empty()) SaveProgress(id, order);
        return lv;
    }
    void SaveProgress(const std::string& id, const std::vector<std::int32_t>& order) {
        Quorvel::GamePlay::PaintProgress p;
        p.finishedZones = order;
        // data() already ends in "data", so the record lands in data/data/g/<id>/pp.sv below the
        // temp directory.
        EXPECT_TRUE(Quorvel::Utility::ArchiveUtility::SaveArchive(p, data() + "/data/g/" + id, "pp.sv", true));
    }
    // A short, small video: 1 s of replay, 0.2 s of picture, 0.2 s fade, 0.4 s card (54 frames).
    static ReplayVideoOptions Short() {
        // The frame rate keeps its default, which the frame counts in these tests rely on: at 30
        // fps the four parts are 30, 6, 6 and 12 frames.
        ReplayVideoOptions o;
        o.video.width = o.video.height = 160;
        o.replaySeconds = 1.f;
        o.holdSeconds = 0.2f;
        o.fadeSeconds = 0.2f;
        o.titleSeconds = 0.4f;
        return o;
    }
    // Files in the output folder: the video and nothing beside it.
    int FilesIn(const fs::path& d) const { return CountFiles(d); }
    // A fresh directory for each test, deleted with the fixture, so packages and records cannot
    // leak from one test into the next.
    TempDir dir;
};

TEST_F(ReplayVideoTest, DebianOffersAnH264Encoder) {
    EXPECT_EQ(Quorvel::Engine::VideoEncoder::H264EncoderName(), "libx264");
}

TEST_F(ReplayVideoTest, DefaultsAreSquareFullHdAt30FpsLastingEightToFifteenSeconds) {
    ReplayVideoOptions o;
    EXPECT_EQ(o.video.width, 1080);
    EXPECT_EQ(o.video.height, 1080);
    EXPECT_EQ(o.video.fps, 30);
    // At 30 fps this allows 240 to 450 frames.
    EXPECT_GE(o.TotalFrames(), 8 * 30);
    EXPECT_LE(o.TotalFrames(), 15 * 30);
}

TEST_F(ReplayVideoTest, ReplayPlanDrawsTheFirstZoneAtOnceAndTheRestOnSchedule) {
    // The expected values follow 1 + floor(t / interval), held between 1 and count: at t = 0.25
    // with interval 0.1 that is 1 + 2 = 3. An interval of 0 makes all zones due at once, a
    // negative time still shows the first zone, and a count of 0 stays 0.
    struct Case {
        std::size_t count;
        float interval;
        double t;
        std::size_t due;
    } cases[] = {{0, 0.1f, 5, 0},  {10, 0.1f, 0, 1},   {10, 0.1f, 0.05, 1}, {10, 0.1f, 0.25, 3},
                 {10, 0.1f, 99, 10}, {10, 0.f, 0, 10}, {10, 0.1f, -1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ((ReplayPlan{c.count, c.interval}.DueAt(c.t)), c.due) << c.count << " " << c.interval << " " << c.t;
}

TEST_F(ReplayVideoTest, TinyPictureBecomesAnMp4ThatFfprobeReadsBack) {
    // 4 x 3 cells on a 64 x 48 picture, painted in a scrambled order.
    const std::vector<std::int32_t> order = {7, 2, 11, 4, 9, 1, 12, 3, 6, 10, 5, 8};
    BuiltLevel lv = Install("tiny01", GridPlan(64, 48, 4, 3, 3), order);
    const std::string out = (dir.Path() / "out").string();
    fs::create_directories(out);
    const std::string file = out + "/tiny01.mp4";

    std::string error;
    auto src = LoadReplaySource(data(), assets(), "tiny01", &error);
    ASSERT_TRUE(src) << error;
    EXPECT_EQ(src->order, order);
    float last = 0;
    int reports = 0;
    ReplayVideoOptions o = Short();
    // The callback must return true for the export to go on; returning false cancels it. Progress
    // may repeat a value but must not fall, and it is reported once per frame, 54 times here.
    ASSERT_TRUE(ExportReplayVideo(*src, o, file, [&](float p) {
        EXPECT_GE(p, last);
        last = p;
        ++reports;
        return true;
    }, &error)) << error;
    EXPECT_FLOAT_EQ(last, 1.f);
    EXPECT_EQ(reports, o.TotalFrames());
    EXPECT_EQ(FilesIn(out), 1);  // no temporary file left beside it

    auto info = Probe(file);
    EXPECT_EQ(info["codec_name"], "h264");
    EXPECT_EQ(info["width"], "160");
    EXPECT_EQ(info["height"], "160");
    EXPECT_EQ(info["r_frame_rate"], "30/1");
    EXPECT_EQ(info["nb_read_frames"], std::to_string(o.TotalFrames()));
    EXPECT_EQ(o.TotalFrames(), 30 + 6 + 6 + 12);

    // Where zone k's anchor lands in the video (the 64 x 48 picture centred on a 64 x 64 canvas).
    const float scale = 160.f / 64.f;
    // Zone uids start at 1, hence uid - 1 as index. The 8 is the empty band above the picture, (64
    // - 48) / 2, and 0.5 aims at the middle of the pixel. A centre at (8, 8) lands at x = int(8.5
    // * 2.5) = 21 and y = int(16.5 * 2.5) = 41.
    auto pixel = [&](const Quorvel::Engine::Image& img, int uid) {
        const auto& z = lv.mark.zones[std::size_t(uid - 1)];
        int x = int((z.centerX + 0.5f) * scale), y = int((8 + z.centerY + 0.5f) * scale);
        const std::uint8_t* p = img.At(x, y);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // H.264 is lossy and converts colours, so exact equality would fail; each channel may be off
    // by up to 23.
    auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
        return std::abs(a[0] - b[0]) < 24 && std::abs(a[1] - b[1]) < 24 && std::abs(a[2] - b[2]) < 24;
    };
    auto colourOf = [&](int uid) {
        const auto& z = lv.mark.zones[std::size_t(uid - 1)];
        for (const auto& s : lv.mark.sketches)
            if (s.id == z.sketchId) return std::array<int, 3>{s.r, s.g, s.b};
        return std::array<int, 3>{};
    };
    // First frame: the first zone painted is in colour, the last one still grey.
    auto first = Frame(file, 0, out + "/../f0.png");
    // At time 0 the first zone is already due, so even frame 0 has one coloured zone.
    ASSERT_TRUE(first);
    EXPECT_TRUE(near(pixel(*first, order.front()), colourOf(order.front())));
    EXPECT_FALSE(near(pixel(*first, order.back()), colourOf(order.back())));
    // Midway through the replay about half is coloured, in the painted order.
    auto mid = Frame(file, 15, out + "/../f15.png");
    // Frame 15 is 0.5 s into the 1 s replay. The fifth and tenth of the 12 zones are tested
    // because they lie well to either side of the halfway point, so the check does not hang on the
    // exact frame a zone appears in.
    ASSERT_TRUE(mid);
    EXPECT_TRUE(near(pixel(*mid, order[4]), colourOf(order[4])));
    EXPECT_FALSE(near(pixel(*mid, order[9]), colourOf(order[9])));
    // The held picture: every zone in its colour.
    auto held = Frame(file, 33, out + "/../f33.png");
    // The replay takes frames 0 to 29, the held picture 30 to 35, the fade 36 to 41 and the card
    // 42 to 53, so 33 lies inside the hold.
    ASSERT_TRUE(held);
    for (std::int32_t uid : order) EXPECT_TRUE(near(pixel(*held, uid), colourOf(uid))) << uid;
    // The card: the near-white ground in its corner.
    auto card = Frame(file, o.TotalFrames() - 1, out + "/../fend.png");
    ASSERT_TRUE(card);
    EXPECT_TRUE(near({card->At(2, 2)[0], card->At(2, 2)[1], card->At(2, 2)[2]}, {246, 247, 251}));
}

TEST_F(ReplayVideoTest, BadInputIsAClearErrorAndLeavesNoFile) {
    // Each id breaks one thing: nopp01 has a package but no record, empty01 a record without
    // zones, nopkg01 a record without a package, and broken01 has both until its package is
    // overwritten with plain text.
    Install("nopp01", GridPlan(32, 32, 2, 2, 2), {});
    Install("empty01", GridPlan(32, 32, 2, 2, 2), {});
    SaveProgress("empty01", {});
    SaveProgress("nopkg01", {1, 2});
    Install("broken01", GridPlan(32, 32, 2, 2, 2), {1, 2});
    WriteFile(dir.Path() / "data/cache/l/broken01.pdf", "not a zip at all");
    struct Case {
        std::string id;
        std::string says;
    } cases[] = {{"../etc", "not a picture id"},
                 {"", "not a picture id"},
                 {"nopp01", "nothing of nopp01 has been painted"},
                 {"empty01", "nothing of empty01 has been painted"},
                 {"nopkg01", "neither downloaded nor shipped"},
                 {"broken01", "does not open"}};
    const fs::path out = dir.Path() / "out";
    fs::create_directories(out);
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(LoadReplaySource(data(), assets(), c.id, &error)) << c.id;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.id << ": " << error;
        // The command must report the same failure as a non-zero result and leave the output
        // folder empty, temporary files included.
        EXPECT_NE(ExportVideoCommand(data(), assets(), c.id, (out / "v.mp4").string()), 0) << c.id;
        EXPECT_EQ(FilesIn(out), 0) << c.id;
    }
    // The package's work folder is gone after the failed opening too.
    EXPECT_EQ(FilesIn(dir.Path() / "data/cache/l"), 3);
    // FilesIn skips directories, so this second count of all entries is what would reveal a
    // leftover work folder. The three are nopp01, empty01 and broken01; nopkg01 never had a
    // package.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "data/cache/l"), fs::directory_iterator{}), 3);
}

TEST_F(ReplayVideoTest, CancelOrAMissingFolderLeavesNoFileAndKeepsAnEarlierOne) {
    Install("cancel01", GridPlan(64, 64, 4, 4, 3), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    std::string error;
    auto src = LoadReplaySource(data(), assets(), "cancel01", &error);
    ASSERT_TRUE(src) << error;
    const fs::path out = dir.Path() / "out";
    fs::create_directories(out);
    WriteFile(out / "v.mp4", "earlier video");
    int frames = 0;
    // The fifth call returns false, and no further call may follow it, so frames stays at 5.
    EXPECT_FALSE(ExportReplayVideo(*src, Short(), (out / "v.mp4").string(), [&](float) { return ++frames < 5; },
                                   &error));
    EXPECT_EQ(error, "cancelled");
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(FilesIn(out), 1);
    // The earlier video must survive a cancelled export byte for byte, so the target may not be
    // opened for writing before the new video is complete.
    EXPECT_EQ(ReadFile(out / "v.mp4"), "earlier video");

    // An empty callback is allowed. The export reports the absent folder and does not create it.
    EXPECT_FALSE(ExportReplayVideo(*src, Short(), (out / "missing/v.mp4").string(), {}, &error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(out / "missing"));
}

TEST_F(ReplayVideoTest, JobRunsOnAWorkerAndReportsProgressToTheEnd) {
    // Just 8 of the 16 zones are painted: a partly finished picture can be exported as well.
    Install("job01", GridPlan(64, 64, 4, 4, 3), {16, 15, 14, 13, 1, 2, 3, 4});
    const fs::path out = dir.Path() / "out";
    fs::create_directories(out);
    ReplayVideoJob job(data(), assets(), "job01", (out / "job01.mp4").string(), Short());
    // Polls for at most about 60 s (6000 times 10 ms), so a worker that never finishes turns into
    // a failed assertion below.
    for (int i = 0; i < 6000 && !job.Done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(job.Done());
    EXPECT_TRUE(job.Succeeded()) << job.Error();
    EXPECT_FLOAT_EQ(job.Progress(), 1.f);
    EXPECT_EQ(Probe(job.File())["nb_read_frames"], std::to_string(Short().TotalFrames()));

    ReplayVideoJob bad(data(), assets(), "nothing", (out / "bad.mp4").string(), Short());
    for (int i = 0; i < 6000 && !bad.Done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(bad.Done());
    EXPECT_FALSE(bad.Succeeded());
    // "nothing" is a well-formed id without a record, so the second "nothing" in the message is
    // the id itself. The worker's error has to reach the job's owner as text.
    EXPECT_NE(bad.Error().find("nothing of nothing"), std::string::npos) << bad.Error();
    EXPECT_FALSE(fs::exists(out / "bad.mp4"));
}

}  // namespace

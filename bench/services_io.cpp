// Engine services: decode and encode of level-sized pictures, HTTP over loopback, the per-frame
// poll cost with requests in flight, and an atomic preference write.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <filesystem>
#include <thread>

#include "engine/services/CurlHttpClient.h"
#include "base/Image.h"
#include "engine/services/ImageDecoder.h"
#include "engine/services/Preferences.h"
#include "engine/services/ServicePoll.h"

using namespace Quorvel::Engine;
using namespace std::chrono_literals;

namespace {

// A zone-map-like picture: flat regions with hard edges, as the level builder makes them.
Image ZoneLike(int side) {
    Image image;
    image.width = image.height = side;
    image.pixels.resize(image.Stride() * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Integer division gives blocks of 37 x 29 pixels, and the last term cuts them along
            // arcs around the origin. At (100, 60) this is 2 * 131 + 2 * 17 + 1 = 297.
            const int zone = (x / 37) * 131 + (y / 29) * 17 + ((x * x + y * y) / 9000);
            // Spreads neighbouring numbers over the colour bytes: 297 becomes 891,000 = 0x0D9878,
            // stored as 78 98 0D FF. On large pictures the code can exceed 24 bits, and the masks
            // below drop the excess.
            const int code = zone * 3000;
            std::uint8_t* p = image.At(x, y);
            p[0] = code & 0xFF, p[1] = (code >> 8) & 0xFF, p[2] = (code >> 16) & 0xFF, p[3] = 255;
        }
    }
    return image;
}

// Encodes each combination of format and side once and keeps the bytes, so the decode benchmarks
// don't pay for encoding. The returned reference stays valid when other entries are added, because
// std::map does not move its elements.
const std::vector<std::uint8_t>& Encoded(bool png, int side) {
    static std::map<std::pair<bool, int>, std::vector<std::uint8_t>> cache;
    auto& slot = cache[{png, side}];
    if (slot.empty()) slot = png ? *EncodePng(ZoneLike(side)) : *EncodeJpeg(ZoneLike(side), 90);
    return slot;
}

void BM_DecodePng(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const auto& bytes = Encoded(true, side);
    const DecodeOptions options{PixelLayout::ARGB, true};  // the paint engine's layout
    for (auto _ : state) benchmark::DoNotOptimize(DecodeImage(bytes, options));
    state.SetLabel(std::to_string(bytes.size() / 1024) + " KiB PNG, ARGB bottom-first");
}
BENCHMARK(BM_DecodePng)->Arg(400)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const auto& bytes = Encoded(false, side);
    for (auto _ : state) benchmark::DoNotOptimize(DecodeImage(bytes));
    state.SetLabel(std::to_string(bytes.size() / 1024) + " KiB JPEG, RGBA");
}
BENCHMARK(BM_DecodeJpeg)->Arg(400)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_EncodeThumbnail(benchmark::State& state) {
    // Made before the loop, so only the encoding is timed. Argument 1 selects PNG and 0 selects
    // JPEG.
    const Image image = ZoneLike(400);
    const bool png = state.range(0) == 1;
    for (auto _ : state) benchmark::DoNotOptimize(png ? EncodePng(image) : EncodeJpeg(image, 90));
    state.SetLabel(png ? "400x400 PNG" : "400x400 JPEG q90");
}
BENCHMARK(BM_EncodeThumbnail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Ten thumbnails decoded on the service's workers, measured until the last is delivered.
void BM_DecoderTenThumbnails(benchmark::State& state) {
    DesktopImageDecoder decoder;
    const auto& bytes = Encoded(false, 400);
    for (auto _ : state) {
        std::vector<std::shared_ptr<ImageLoad>> loads;
        for (int i = 0; i < 10; ++i) loads.push_back(decoder.Decode(bytes));
        // Keeps pumping on this thread until the decoder reports nothing outstanding; loads holds
        // the ten handles until then.
        PumpUntil([&] { return decoder.Outstanding() == 0; });
    }
}
// Real time, because decoding on other threads would not show in this thread's CPU time.
BENCHMARK(BM_DecoderTenThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

// A small HTTP server on its own thread, for as long as the object lives. The constructor returns
// only once the server is running, so a benchmark can send requests straight away.
class LoopbackServer {
public:
    LoopbackServer() {
        // Answers with n bytes of 'x', so the caller picks the size of the reply in the URL.
        server_.Get("/blob", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'),
                            "application/octet-stream");
        });
        // Holds the reply back for 3 seconds, which keeps a request in flight while the client is
        // polled.
        server_.Get("/hang", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(3s);
            res.set_content("late", "text/plain");
        });
        server_.set_tcp_nodelay(
            true);  // as a production server has it; else small replies wait for ACKs
        // Binding happens before the thread starts, so port_ is already set when Url is first
        // called; the system picks a free port.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~LoopbackServer() {
        // Must come before the join: the thread sits in listen_after_bind until the server is
        // stopped.
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// One GET, polled as the frame loop would (as fast as possible here), until it is delivered.
void BM_HttpGet(benchmark::State& state) {
    // Declared before the client, so the client is destroyed first, while the server is still up.
    LoopbackServer server;
    CurlHttpClient client(CurlHttpClient::Settings{});
    const std::string url = server.Url("/blob?n=" + std::to_string(state.range(0)));
    for (auto _ : state) {
        auto request = client.Get(url);
        while (!request->IsDone()) client.Poll();
        if (!request->Succeeded()) state.SkipWithError(request->Error().c_str());
    }
    // Counts the bytes of the reply bodies only, not the headers.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HttpGet)->Arg(1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// What one frame pays for the HTTP client while requests wait on a slow server.
void BM_PollWithRequestsInFlight(benchmark::State& state) {
    LoopbackServer server;
    CurlHttpClient client(CurlHttpClient::Settings{});
    std::vector<std::shared_ptr<HttpRequest>> waiting;
    // Keeps the handles so that the requests can be cancelled at the end. With argument 0 the list
    // stays empty, which gives the cost of an idle poll for comparison.
    for (int i = 0; i < state.range(0); ++i) waiting.push_back(client.Get(server.Url("/hang")));
    for (int i = 0; i < 50; ++i) client.Poll();  // connections set up
    // The requests count as waiting only during the 3-second sleep of /hang, so this loop has to
    // finish within it.
    for (auto _ : state) client.Poll();
    for (auto& r : waiting) r->Cancel();
    // One more poll after cancelling, so the client can deal with the cancelled requests before it
    // is destroyed.
    client.Poll();
}
BENCHMARK(BM_PollWithRequestsInFlight)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_PreferencesSave(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "quorvel-bench-prefs";
    std::filesystem::create_directories(dir);
    JsonPreferences prefs(dir.string());
    int i = 0;
    for (auto _ : state) {
        // The counter changes the value on each pass, so no two saves in a run write the same
        // data.
        prefs.SetInt("sound", ++i);
        prefs.SetString("Locale", "en");
        prefs.Save();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PreferencesSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

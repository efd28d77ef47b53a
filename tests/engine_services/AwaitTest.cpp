// The services' operations awaited from engine coroutines, driven the way the frame loop drives
// them: the poll list, then the coroutine phase.
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "TestSupport.h"
#include "engine/Coroutine.h"
#include "engine/services/CurlHttpClient.h"
#include "engine/services/FileReader.h"
#include "base/FileSystem.h"
#include "engine/services/ImageDecoder.h"

using namespace Quorvel::Engine;
using namespace std::chrono_literals;
using QuorvelTest::DataFile;

namespace {

// What a routine has done so far. Test and routine share ownership, so it stays valid whichever of
// them ends first.
struct Outcome {
    std::vector<std::string> steps;
    bool finished = false;
};

// Like a picture set-up: the package bytes from disk, then the zone picture, then a download.
Coroutine LoadSequence(std::shared_ptr<Outcome> out, IFileReader* files, IImageDecoder* images,
                       IHttpClient* http, std::string file, std::string url) {
    // The strings are taken by value because the routine's frame must own them across suspensions.
    // The three services are plain pointers, so they have to outlive the routine.
    auto read = files->Read(file);
    co_await read;
    out->steps.push_back("read " + std::to_string(read->Bytes().size()));
    // The bytes are handed on to the decoder here, which is why their size was noted one step
    // earlier.
    auto load = images->Decode(read->TakeBytes(), {PixelLayout::ARGB, true});
    co_await load;
    // The await also returns after a failed decode; -1 then stands in for the width, so the result
    // is not touched.
    out->steps.push_back("image " + std::to_string(load->Succeeded() ? load->Result()->width : -1));
    auto request = http->Get(url);
    co_await request;
    out->steps.push_back("http " + request->Text());
    // Set last, so a test that waits for it finds all three steps recorded.
    out->finished = true;
}

// Both shared pointers are copied into the routine's frame, so they hold for as long as it is
// suspended.
Coroutine WaitForever(std::shared_ptr<Outcome> out, std::shared_ptr<HttpRequest> request) {
    co_await request;
    out->finished = true;
}

void Frame() {
    // Polling goes first, so that what a poll completes is already there when the routines tick in
    // the same frame.
    RunPollers();
    Coroutines::Tick();
}

bool RunFramesUntil(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        Frame();
        std::this_thread::sleep_for(1ms);
    }
    // The condition is asked once more, so success on the very last frame still counts. It may
    // therefore be called again after it was true and should have no side effects.
    return done();
}

}  // namespace

TEST(Await, ARoutineAwaitsFileImageAndHttpInTurn) {
    httplib::Server server;
    server.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("fine", "application/octet-stream");
    });
    server.set_tcp_nodelay(true);
    // Binding before the thread starts gives the port number at once, with the system choosing a
    // free one. Listening then blocks until stop is called, hence the separate thread.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);

    {
        DesktopFileReader files;
        DesktopImageDecoder images;
        CurlHttpClient http(CurlHttpClient::Settings{});
        auto out = std::make_shared<Outcome>();
        Coroutines::Start(
            nullptr, LoadSequence(out, &files, &images, &http, DataFile("quadrants_png_named.jpg"),
                                  "http://127.0.0.1:" + std::to_string(port) + "/ok"));
        EXPECT_FALSE(out->finished);  // suspended on the file read
        ASSERT_TRUE(RunFramesUntil([&] { return out->finished; }));
        // The fixture is 290 bytes long and 8 pixels wide; the exact list also proves that the
        // steps ran in order.
        EXPECT_EQ(out->steps, (std::vector<std::string>{"read 290", "image 8", "http fine"}));
        EXPECT_EQ(Coroutines::Count(), 0u);
    }
    // Stopping makes the listen call return, so the join can finish; a thread object destroyed
    // while still joinable would end the process.
    server.stop();
    serving.join();
}

TEST(Await, StoppingTheRoutineWhileARequestWaitsIsSafe) {
    // A server that answers only after the routine has been stopped.
    httplib::Server server;
    server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        // Sleeps on a server thread, far longer than the five frames below take, so the request is
        // still open when the routine is stopped.
        std::this_thread::sleep_for(300ms);
        res.set_content("late", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);
    {
        CurlHttpClient http(CurlHttpClient::Settings{});
        auto out = std::make_shared<Outcome>();
        // The test keeps its own pointer to the request, so it can watch it after the routine and
        // the routine's copy are gone.
        auto request = http.Get("http://127.0.0.1:" + std::to_string(port) + "/slow");
        const CoroutineId id = Coroutines::Start(nullptr, WaitForever(out, request));
        for (int i = 0; i < 5; ++i) Frame();
        ASSERT_TRUE(Coroutines::IsRunning(id));
        Coroutines::Stop(id);
        // The request still ends, and its callback must not resume the destroyed routine.
        ASSERT_TRUE(RunFramesUntil([&] { return request->IsDone(); }));
        // One more frame gives a wrongly resumed routine the chance to run before the flag is
        // checked.
        Frame();
        // Stopping the routine does not cancel its request, which runs to its normal end.
        EXPECT_TRUE(request->Succeeded());
        EXPECT_FALSE(out->finished);
    }
    server.stop();
    serving.join();
}

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "TestSupport.h"
#include "engine/Log.h"
#include "engine/services/CurlHttpClient.h"
#include "base/FileSystem.h"
#include "engine/services/ServicePoll.h"

using namespace Quorvel::Engine;
using namespace std::chrono_literals;
using QuorvelTest::DataFile;
using QuorvelTest::RunCommand;
using QuorvelTest::TempDir;

namespace {

std::string Gzip(const std::string& text) {
    z_stream z{};
    // Adding 16 to the window size of 15 bits asks zlib for a gzip header and trailer instead of
    // its own format.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The bound is taken after initialisation, as it depends on the chosen settings. It leaves
    // room for a single deflate call to finish the stream.
    std::string out(deflateBound(&z, text.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string Gunzip(const std::vector<std::uint8_t>& bytes) {
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    // One mebibyte is ample for the catalogue of about 18 KB. Larger output would not reach the
    // end of the stream and would give an empty string.
    std::string out(1 << 20, '\0');
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    // An incomplete or damaged stream gives an empty string, so partial output cannot match the
    // expected text.
    out.resize(rc == Z_STREAM_END ? z.total_out : 0);
    inflateEnd(&z);
    return out;
}

std::string CatalogueText() {
    std::string s = "{\"cid\":\"daily\",\"levels\":[";
    // The first level has no leading comma; the list runs "v01000","v01001" up to "v02999".
    for (int i = 0; i < 2000; ++i) s += (i ? ",\"v0" : "\"v0") + std::to_string(1000 + i) + "\"";
    return s + "]}";
}

// A cpp-httplib server on 127.0.0.1 with an ephemeral port, run on its own thread.
class TestServer {
public:
    // Takes ownership of the server, which lets the HTTPS tests pass in an SSL one and reuse the
    // same routes. The routes are all registered before the listening thread starts.
    explicit TestServer(
        std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : server_(std::move(server)) {
        auto& s = *server_;
        s.Get("/plain", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Test", "yes");
            res.set_content("hello quorvel", "text/plain");
        });
        s.Get("/gz", [](const httplib::Request&, httplib::Response& res) {
            // The body is compressed here and labelled by hand, so the client receives gzip
            // whatever it asked for.
            res.set_header("Content-Encoding", "gzip");
            res.set_content(Gzip(CatalogueText()), "application/octet-stream");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        s.Get("/image.jpg", [](const httplib::Request&, httplib::Response& res) {
            const auto png = FileSystem::ReadText(DataFile("quadrants.png")).value();
            res.set_content(png, "image/jpeg");  // PNG bytes under a JPEG name and type
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            // Content set in one piece is sent with its length, which lets the client judge the
            // size before the body arrives.
            res.set_content(std::string(100000, 'b'), "application/octet-stream");
        });
        s.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t offset, httplib::DataSink& sink) {
                                                 // Ten chunks go out, at offsets 0 to 90000; the call
                                                 // at 100000 closes the body. No total length is
                                                 // announced.
                                                 if (offset >= 100000) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 const std::string chunk(10000, 'c');
                                                 return sink.write(chunk.data(), chunk.size());
                                             });
        });
        // Announces 1000 bytes, sends 500, then drops the connection.
        s.Get("/truncated", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The first call sends 500 bytes and reports success. The
                                         // next one comes with offset 500 and returns false, which
                                         // breaks off the response.
                                         if (offset > 0) return false;
                                         const std::string half(500, 't');
                                         sink.write(half.data(), half.size());
                                         return true;
                                     });
        });
        s.Get("/redirect",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/plain"); });
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        // Sends the headers and 100 bytes of 1000, then nothing for 3 s.
        s.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0) {
                                             const std::string first(100, 's');
                                             return sink.write(first.data(), first.size());
                                         }
                                         // Called again at offset 100, the provider stays quiet
                                         // for 3 s and then gives up, which sets the upper limit
                                         // for the stall test.
                                         std::this_thread::sleep_for(3s);
                                         return false;
                                     });
        });
        s.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // The reply is the three header values joined by bars, with nothing in place of an
            // absent one: "Quorvel||" means just a User-Agent came.
            res.set_content(req.get_header_value("User-Agent") + "|" +
                                req.get_header_value("X-Quorvel") + "|" +
                                req.get_header_value("Accept-Encoding"),
                            "application/octet-stream");  // a type the server never compresses
        });
        s.set_tcp_nodelay(true);  // small replies would otherwise wait for delayed ACKs
        // The system picks a free port, and binding here rather than on the thread means Url() is
        // valid as soon as the constructor returns.
        port_ = s.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // Waits up to 500 times 2 ms, about a second, for the listener to be running.
        for (int i = 0; i < 500 && !s.is_running(); ++i) std::this_thread::sleep_for(2ms);
    }
    ~TestServer() {
        // The stop must come before the join, as the thread stays in its listening call until
        // then.
        server_->stop();
        thread_.join();
    }
    int Port() const { return port_; }
    std::string Url(const std::string& path, const std::string& scheme = "http",
                    const std::string& host = "127.0.0.1") const {
        return scheme + "://" + host + ":" + std::to_string(port_) + path;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;
};

// A listening socket that never accepts and never answers.
class SilentServer {
public:
    explicit SilentServer(int backlog = 16) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // The kernel completes handshakes for a listening socket by itself, so a client connects,
        // sends its request and then waits for a reply that does not come.
        listen(fd_, backlog);
        socklen_t len = sizeof addr;
        // The socket was bound with port 0, so the port the system chose has to be read back.
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~SilentServer() {
        // The filler descriptor stays -1 unless FillBacklog has run.
        if (filler_ >= 0) close(filler_);
        close(fd_);
    }
    // With a backlog of 0, one connection fills the accept queue; later handshakes then get no
    // answer at all, which is what a host that drops packets looks like.
    void FillBacklog() {
        filler_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        connect(filler_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/never"; }

private:
    int fd_ = -1;
    int filler_ = -1;
    int port_ = 0;
};

// Settings without the CA file of the environment, so a test sees the system store.
CurlHttpClient::Settings SystemStore() {
    // Passing settings explicitly matters: a client constructed without them takes its CA file
    // from the environment, as a test further down shows.
    return CurlHttpClient::Settings{};
}

std::shared_ptr<HttpRequest> Fetch(CurlHttpClient& client, const std::string& url,
                                   HttpOptions options = {}) {
    // Pumps until the request ends or 20 s pass. The check is not fatal, so the request is
    // returned even after a time-out and callers still test its outcome.
    auto request = client.Get(url, std::move(options));
    EXPECT_TRUE(PumpUntilDone(*request, 20s)) << url;
    return request;
}

}  // namespace

TEST(Http, PlainGetGivesBodyHeadersAndCode) {
    TestServer server;
    CurlHttpClient client(SystemStore());
    auto request = Fetch(client, server.Url("/plain"));
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Text(), "hello quorvel");
    // The server sent "X-Test", so this lookup also shows that header names match regardless of
    // case.
    EXPECT_EQ(request->ResponseHeader("x-test").value_or(""), "yes");
    EXPECT_EQ(request->ResponseHeader("Content-Length").value_or(""), "13");
    EXPECT_FALSE(request->ResponseHeader("X-Absent"));
    EXPECT_EQ(request->ExpectedBytes(), 13u);
    EXPECT_EQ(client.Active(), 0u);

    // Redirects are followed; the headers are the final response's.
    auto redirected = Fetch(client, server.Url("/redirect"));
    ASSERT_TRUE(redirected->Succeeded()) << redirected->Error();
    EXPECT_EQ(redirected->Text(), "hello quorvel");
    // Location belonged to the intermediate response and must not leak into the final one.
    EXPECT_FALSE(redirected->ResponseHeader("Location"));
}

TEST(Http, RequestHeadersAreSentAsGiven) {
    TestServer server;
    CurlHttpClient client(SystemStore());
    HttpOptions options;
    options.headers = {{"user-agent", "gzip"}, {"X-Quorvel", "42"}, {"accept-encoding", "gzip"}};
    auto request = Fetch(client, server.Url("/echo"), options);
    ASSERT_TRUE(request->Succeeded());
    // The given User-Agent replaces the client's default, in spite of the lower-case name.
    EXPECT_EQ(request->Text(), "gzip|42|gzip");
    auto plain = Fetch(client, server.Url("/echo"));
    EXPECT_EQ(plain->Text(), "Quorvel||");  // no Accept-Encoding unless asked

    // Headers that would smuggle in more lines are refused before anything is sent.
    const std::vector<std::pair<std::string, std::string>> bad[] = {
        {{"X-Quorvel", "1\r\nX-Injected: yes"}},
        {{"X-Quorvel\nX-Injected", "yes"}},
        {{"", "empty name"}},
        {{"X-A: b", "c"}},
    };
    for (const auto& headers : bad) {
        HttpOptions o;
        o.headers = headers;
        auto refused = Fetch(client, server.Url("/echo"), o);
        EXPECT_TRUE(refused->IsNetworkError()) << headers[0].first;
        // Had the request gone out, the echo route would have returned a body.
        EXPECT_TRUE(refused->Bytes().empty());
    }
}

TEST(Http, GzipBodyArrivesRawUnlessDecodingIsAsked) {
    TestServer server;
    CurlHttpClient client(SystemStore());
    HttpOptions raw;
    // Asking through a plain header leaves the body as sent, while the acceptEncoding option used
    // below also has the client unpack it.
    raw.headers = {{"accept-encoding", "gzip"}};
    auto request = Fetch(client, server.Url("/gz"), raw);
    ASSERT_TRUE(request->Succeeded());
    ASSERT_GT(request->Bytes().size(), 2u);
    // 1F 8B are the two bytes that open a gzip stream.
    EXPECT_EQ(request->Bytes()[0], 0x1F);
    EXPECT_EQ(request->Bytes()[1], 0x8B);
    EXPECT_EQ(Gunzip(request->Bytes()), CatalogueText());

    HttpOptions decoded;
    decoded.acceptEncoding = "gzip";
    auto unpacked = Fetch(client, server.Url("/gz"), decoded);
    ASSERT_TRUE(unpacked->Succeeded()) << unpacked->Error();
    EXPECT_EQ(unpacked->Text(), CatalogueText());
}

TEST(Http, ErrorsAreClassified) {
    TestServer server;
    CurlHttpClient client(SystemStore());

    auto missing = Fetch(client, server.Url("/missing"));
    EXPECT_TRUE(missing->IsHttpError());
    EXPECT_FALSE(missing->IsNetworkError());
    EXPECT_FALSE(missing->Succeeded());
    EXPECT_EQ(missing->ResponseCode(), 404);
    // An error status still carries its body, since the transfer itself was complete.
    EXPECT_EQ(missing->Text(), "not here");

    // A body cut short is a network error, not a short success.
    auto truncated = Fetch(client, server.Url("/truncated"));
    EXPECT_TRUE(truncated->IsNetworkError());
    EXPECT_FALSE(truncated->Succeeded());
    EXPECT_LE(truncated->Bytes().size(), 500u);

    // Nobody listening.
    int port;
    {
        // Borrows a free port from the system and releases it at the end of the block, leaving a
        // port where nobody listens.
        SilentServer probe;
        // Cuts off the prefix and lets the conversion stop at the slash: "40123/never" gives
        // 40123.
        port = std::stoi(probe.Url().substr(std::string("http://127.0.0.1:").size()));
    }
    auto refused = Fetch(client, "http://127.0.0.1:" + std::to_string(port) + "/x");
    EXPECT_TRUE(refused->IsNetworkError());
    EXPECT_FALSE(refused->IsHttpError());
    EXPECT_FALSE(refused->Error().empty());

    // Only http and https are fetched.
    for (const char* url :
         {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "not a url"}) {
        // Uses Get directly instead of Fetch, which would pump before the unfinished state could
        // be seen.
        auto refusedScheme = client.Get(url);
        EXPECT_FALSE(refusedScheme->IsDone());  // ends at the next poll, like every request
        ASSERT_TRUE(PumpUntilDone(*refusedScheme, 5s));
        EXPECT_TRUE(refusedScheme->IsNetworkError()) << url;
        EXPECT_TRUE(refusedScheme->Bytes().empty());
    }
}

TEST(Http, SizeCapEndsOversizedDownloads) {
    TestServer server;
    CurlHttpClient client(SystemStore());
    struct Case {
        const char* path;
        std::uint64_t cap;
        bool ok;
    };
    const Case cases[] = {
        {"/big", 10000, false},                             // refused from Content-Length
        {"/big-chunked", 10000, false},                     // no length: refused while receiving
        {"/big", 100000, true},                             // exactly at the cap
        {"/big-chunked", 100000, true}, {"/big", 0, true},  // no cap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " cap " + std::to_string(c.cap));
        HttpOptions options;
        options.maxBytes = c.cap;
        auto request = Fetch(client, server.Url(c.path), options);
        EXPECT_EQ(request->Succeeded(), c.ok) << request->Error();
        // TooLarge tells a refusal by size from other network errors, which the Succeeded check
        // alone would not.
        EXPECT_EQ(request->TooLarge(), !c.ok);
        if (c.ok) {
            EXPECT_EQ(request->Bytes().size(), 100000u);
        } else {
            EXPECT_TRUE(request->IsNetworkError());
            // A refused download may keep part of its body, but not more than the cap.
            EXPECT_LE(request->Bytes().size(), c.cap);
        }
    }
}

TEST(Http, TimeoutEndsTheWaitOnAServerThatNeverAnswers) {
    SilentServer silent;
    CurlHttpClient client(SystemStore());
    HttpOptions options;
    options.totalTimeout = 300ms;
    const auto start = std::chrono::steady_clock::now();
    auto request = client.Get(silent.Url(), options);
    ASSERT_TRUE(PumpUntilDone(*request, 20s));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_TRUE(request->TimedOut());
    // The lower bound sits a little under the 300 ms time-out to allow for timer rounding, yet
    // still rules out an immediate failure.
    EXPECT_GE(waited, 250ms);
}

TEST(Http, ConnectTimeoutEndsAHandshakeThatIsNeverAnswered) {
    SilentServer full(0);
    // The queue must be full before the client connects, or its handshake would be completed and
    // the connect time-out would not apply.
    full.FillBacklog();
    CurlHttpClient client(SystemStore());
    HttpOptions options;
    options.connectTimeout = 300ms;
    // The total allowance exceeds the 30 s pump limit, so a request that ends in time cannot have
    // been ended by it.
    options.totalTimeout = 60s;
    const auto start = std::chrono::steady_clock::now();
    auto request = client.Get(full.Url(), options);
    ASSERT_TRUE(PumpUntilDone(*request, 30s));
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_TRUE(request->TimedOut()) << request->Error();
    // Ended by the connect time-out, long before the total one.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST(Http, CancelEndsTheRequestAtTheNextPoll) {
    SilentServer silent;
    CurlHttpClient client(SystemStore());
    auto request = client.Get(silent.Url());
    int calls = 0;
    request->OnDone([&] { ++calls; });
    // A few polls get the request under way, so the cancel hits a running transfer and not one
    // that has yet to start.
    for (int i = 0; i < 5; ++i) {
        PollServices();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_FALSE(request->IsDone());
    // Cancel leaves the state and callbacks alone; both change in the following Poll. Callbacks
    // therefore do not run inside the caller's own call to Cancel.
    request->Cancel();
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(calls, 0);
    client.Poll();
    EXPECT_TRUE(request->IsDone());
    EXPECT_TRUE(request->Canceled());
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(client.Active(), 0u);
    request->Cancel();  // after the end: nothing
    client.Poll();
    EXPECT_EQ(calls, 1);
}

TEST(Http, ImageResultIsDecodedByContent) {
    TestServer server;
    CurlHttpClient client(SystemStore());
    HttpOptions options;
    options.decodeImage = true;
    options.imageOptions = {PixelLayout::ARGB, true};
    auto request = Fetch(client, server.Url("/image.jpg"), options);
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    ASSERT_TRUE(request->ResultImage()) << request->ImageError();
    EXPECT_EQ(request->ResultImage()->width, 8);
    EXPECT_EQ(request->ResultImage()->layout, PixelLayout::ARGB);
    // Bottom row first: the first pixel is the bottom-left blue one (A, R, G, B).
    const auto* p = request->ResultImage()->pixels.data();
    EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_FALSE(request->Bytes().empty());  // the bytes stay, for the thumbnail cache

    auto notImage = Fetch(client, server.Url("/plain"), options);
    // A body that is no picture does not fail the request: the decoding error is kept apart in
    // ImageError, so callers have to check both.
    EXPECT_TRUE(notImage->Succeeded());  // the transfer worked
    EXPECT_FALSE(notImage->ResultImage());
    EXPECT_FALSE(notImage->ImageError().empty());

    auto missing = Fetch(client, server.Url("/missing"), options);
    EXPECT_TRUE(missing->IsHttpError());
    EXPECT_FALSE(missing->ResultImage());
}

TEST(Http, ManyRequestsRunTogether) {
    TestServer server;
    CurlHttpClient client(SystemStore());
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (int i = 0; i < 24; ++i)
        requests.push_back(client.Get(server.Url(i % 2 ? "/plain" : "/big")));
    // Requests count as active from Get on, before the first poll.
    EXPECT_EQ(client.Active(), 24u);
    ASSERT_TRUE(PumpUntil([&] { return client.Active() == 0; }, 30s));
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_TRUE(requests[i]->Succeeded()) << i << ": " << requests[i]->Error();
        // Odd indexes fetched the 13 byte text and even ones the 100000 byte body, so a mix-up
        // between transfers would show in the sizes.
        EXPECT_EQ(requests[i]->Bytes().size(), i % 2 ? 13u : 100000u);
    }
}

TEST(Http, ClientDestroyedWithRequestsRunningDropsThemQuietly) {
    SilentServer silent;
    std::shared_ptr<HttpRequest> request;
    bool called = false;
    {
        CurlHttpClient client(SystemStore());
        // The request is held outside the block, so it outlives its client, which is destroyed
        // while the transfer is waiting.
        request = client.Get(silent.Url());
        request->OnDone([&] { called = true; });
        client.Poll();
    }
    PollServices();
    // Such a request stays unfinished and its callbacks do not run, so code that waits on one must
    // not count on an end after destroying the client.
    EXPECT_FALSE(request->IsDone());
    EXPECT_FALSE(called);
}

// TLS with a CA made here: trusted through the CA file setting, refused by the system store.
class HttpsTest : public ::testing::Test {
protected:
    // Makes a CA and a server certificate signed by it, once for the whole suite. The order is
    // fixed: the CA and the signing request must exist before the last command joins them.
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        const std::string d = dir_->Path().string();
        // The -nodes option leaves the keys without a passphrase, so neither openssl nor the
        // server stops to ask for one.
        const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        RunCommand("cd '" + d + "' && openssl req -x509 " + ec +
                   " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Quorvel Test CA'"
                   " -addext 'basicConstraints=critical,CA:TRUE' -addext "
                   "'keyUsage=critical,keyCertSign,cRLSign'");
        RunCommand("cd '" + d + "' && openssl req " + ec +
                   " -keyout server.key -out server.csr -subj '/CN=localhost'");
        ASSERT_TRUE(FileSystem::WriteTextAtomic(
            d + "/ext.cnf",
            "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:"
            "FALSE\nextendedKeyUsage=serverAuth\n"));
        RunCommand("cd '" + d +
                   "' && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
                   " -out server.pem -days 2 -extfile ext.cnf");
    }
    static void TearDownTestSuite() {
        // The directory is owned by the suite through a raw pointer and is valid between set-up
        // and this point.
        delete dir_;
        dir_ = nullptr;
    }
    static std::string CaFile() { return *dir_ / "ca.pem"; }
    static std::unique_ptr<httplib::Server> MakeServer() {
        return std::make_unique<httplib::SSLServer>((*dir_ / "server.pem").c_str(),
                                                    (*dir_ / "server.key").c_str());
    }
    static TempDir* dir_;
};
TempDir* HttpsTest::dir_ = nullptr;

TEST_F(HttpsTest, TrustedThroughTheCaFileForBothNames) {
    TestServer server(MakeServer());
    CurlHttpClient::Settings settings;
    settings.caFile = CaFile();
    CurlHttpClient client(settings);
    for (const char* host : {"localhost", "127.0.0.1"}) {
        auto request = Fetch(client, server.Url("/plain", "https", host));
        EXPECT_TRUE(request->Succeeded()) << host << ": " << request->Error();
        EXPECT_EQ(request->Text(), "hello quorvel");
    }
}

TEST_F(HttpsTest, CaFileComesFromTheEnvironment) {
    TestServer server(MakeServer());
    setenv("QUORVEL_CA_FILE", CaFile().c_str(), 1);
    CurlHttpClient client;  // settings from the environment
    // Removed as soon as the client exists, because the variable is visible to the whole process
    // and would reach later tests. The client must therefore have stored the path at construction.
    unsetenv("QUORVEL_CA_FILE");
    EXPECT_EQ(client.GetSettings().caFile, CaFile());
    auto request = Fetch(client, server.Url("/plain", "https", "localhost"));
    EXPECT_TRUE(request->Succeeded()) << request->Error();
}

TEST_F(HttpsTest, UnknownCaIsRefused) {
    TestServer server(MakeServer());
    CurlHttpClient systemStore(SystemStore());
    auto request = Fetch(systemStore, server.Url("/plain", "https", "localhost"));
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_TRUE(request->Bytes().empty());
    // The text check makes sure the failure came from verifying the certificate and not from, say,
    // a refused connection.
    EXPECT_NE(request->Error().find("certificate"), std::string::npos) << request->Error();

    // A CA file that is not the issuer trusts nothing else either.
    TempDir other;
    RunCommand("cd '" + other.Path().string() +
               "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
               "-keyout k -out other.pem"
               " -days 2 -subj '/CN=Other CA' -addext 'basicConstraints=critical,CA:TRUE'");
    CurlHttpClient::Settings settings;
    settings.caFile = other / "other.pem";
    // The file holds a proper CA, but not the one that signed the server's certificate.
    CurlHttpClient wrongCa(settings);
    auto refused = Fetch(wrongCa, server.Url("/plain", "https", "localhost"));
    EXPECT_TRUE(refused->IsNetworkError());
}

TEST(Http, AStallEndsTheTransferLongBeforeItsTotalAllowance) {
    TestServer server;
    CurlHttpClient client(SystemStore());
    HttpOptions options;
    options.totalTimeout = 20s;
    // The stall limit of 1 s lies well below both the server's 3 s of silence and the total of 20
    // s, so the elapsed time shows which one ended the transfer.
    options.stallTimeout = 1s;
    const auto start = std::chrono::steady_clock::now();
    auto request = Fetch(client, server.Url("/stall"), options);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_TRUE(request->TimedOut());
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 2900ms) << "ended by the stall, not by the server giving up";
}

// File URLs: only under the folder the caller names, after links and dot segments are resolved,
// with the same caps as any body.
TEST(Http, FileUrlsAreReadOnlyInsideTheirEndpointFolder) {
    TempDir tmp;
    const auto site = tmp.Path() / "site";
    std::filesystem::create_directories(site / "i/gc");
    std::filesystem::create_directories(site / "my dir");
    FileSystem::WriteTextAtomic((site / "i/gc/gc.ck").string(), "0123456789abcdef0123456789abcdef");
    FileSystem::WriteTextAtomic((site / "my dir/a b.txt").string(), "spaced");
    FileSystem::WriteTextAtomic((tmp.Path() / "outside.txt").string(), "secret");
    FileSystem::WriteTextAtomic((site / "big").string(), std::string(5000, 'b'));
    std::filesystem::create_symlink(tmp.Path() / "outside.txt", site / "link.txt");
    std::filesystem::create_symlink(tmp.Path(), site / "up");
    const std::string root = site.string();
    const std::string url = "file://" + root;

    struct Case {
        std::string url;
        std::string fileRoot;
        std::string body;  // empty: refused or failed
    } cases[] = {
        {url + "/i/gc/gc.ck", root, "0123456789abcdef0123456789abcdef"},
        {"file://localhost" + root + "/i/gc/gc.ck", root, "0123456789abcdef0123456789abcdef"},
        {"FILE://" + root + "/i/./gc/../gc/gc.ck", root + "/", "0123456789abcdef0123456789abcdef"},
        {url + "/my%20dir/a%20b.txt", root, "spaced"},
        {url + "/i/gc/gc.ck", "", ""},                 // no endpoint folder: never a file
        {"file:///etc/passwd", root, ""},              // elsewhere
        {url + "/../outside.txt", root, ""},           // ".." out of the folder
        {url + "/i/%2e%2e/%2E%2E/outside.txt", root, ""},
        {url + "/link.txt", root, ""},                 // a link out of the folder
        {url + "/up/outside.txt", root, ""},
        {url + "/i/gc/missing.ck", root, ""},          // inside, but not there
        {url + "/i/gc/gc.ck?x=1", root, ""},           // no queries, fragments, hosts, NULs
        {url + "/i/gc/gc.ck#x", root, ""},
        {"file://example.org" + root + "/i/gc/gc.ck", root, ""},
        {url + "/i/gc/gc.ck%00.txt", root, ""},
        {url + "/i/gc/gc.ck", root + "/missing-root", ""},
        {"file:" + root + "/i/gc/gc.ck", root, ""},
    };
    CurlHttpClient client(SystemStore());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " under \"" + c.fileRoot + "\"");
        HttpOptions options;
        options.fileRoot = c.fileRoot;
        auto request = Fetch(client, c.url, options);
        EXPECT_EQ(request->Succeeded(), !c.body.empty()) << request->Error();
        EXPECT_EQ(request->Text(), c.body);
        if (c.body.empty()) {
            EXPECT_TRUE(request->IsNetworkError());
        }
    }

    // The size cap holds for files as for any body.
    HttpOptions capped;
    capped.fileRoot = root;
    capped.maxBytes = 1000;
    auto big = Fetch(client, url + "/big", capped);
    EXPECT_FALSE(big->Succeeded());
    EXPECT_TRUE(big->TooLarge());
    capped.maxBytes = 5000;
    EXPECT_EQ(Fetch(client, url + "/big", capped)->Bytes().size(), 5000u);

    // A web server cannot send the client to a file, with or without an endpoint folder.
    TestServer server;
    HttpOptions withRoot;
    withRoot.fileRoot = "/etc";
    auto redirected = Fetch(client, server.Url("/to-file"), withRoot);
    EXPECT_TRUE(redirected->IsNetworkError());
    EXPECT_EQ(redirected->Text().find("root:"), std::string::npos);
}

// A user name and password in an endpoint setting: shown as "***" in every log line, and never sent
// over plain HTTP, where anyone on the way could read them.
TEST(Http, CredentialsInAUrlAreNeverLoggedAndNeverSentInTheClear) {
    struct Case {
        const char* url;
        const char* shown;
    };
    const Case cases[] = {
        {"https://user:secret@example.org/i/gc", "https://***@example.org/i/gc"},
        {"https://token@example.org", "https://***@example.org"},
        {"http://a:b@example.org:8080/x?y=z@w", "http://***@example.org:8080/x?y=z@w"},
        {"https://a:b@c@example.org/", "https://***@example.org/"},
        {"https://example.org/path@not-a-user", "https://example.org/path@not-a-user"},
        {"https://example.org/?q=a@b#c@d", "https://example.org/?q=a@b#c@d"},
        {"https://example.org", "https://example.org"},
        {"not a url @ all", "not a url @ all"},
    };
    for (const Case& c : cases) EXPECT_EQ(RedactUrl(c.url), c.shown) << c.url;

    TestServer server;
    std::vector<std::string> lines;
    SetLogSink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
    CurlHttpClient client(SystemStore());
    const std::string plain = server.Url("/plain");
    const std::string withUser = "http://player:s3cret@" + plain.substr(std::string("http://").size());
    auto refused = Fetch(client, withUser);
    EXPECT_FALSE(refused->Succeeded());
    EXPECT_TRUE(refused->Bytes().empty());
    EXPECT_NE(refused->Error().find("plain HTTP"), std::string::npos) << refused->Error();
    // Over HTTPS they may go (the connection fails here: nothing listens on port 1).
    auto failed = Fetch(client, "https://player:s3cret@127.0.0.1:1/i/gc/gc.ck");
    EXPECT_FALSE(failed->Succeeded());
    // Without credentials the same server answers: the refusal was the credentials' alone.
    EXPECT_TRUE(Fetch(client, plain)->Succeeded());
    SetLogSink({});
    bool redacted = false;
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("s3cret"), std::string::npos) << l;
        EXPECT_EQ(l.find("player"), std::string::npos) << l;
        redacted = redacted || l.find("https://***@127.0.0.1:1/i/gc/gc.ck") != std::string::npos;
    }
    EXPECT_TRUE(redacted) << "the failed request is logged, redacted";
}

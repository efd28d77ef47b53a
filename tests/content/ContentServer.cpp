/*
 * Answers the content tests' requests from a table of routes that the tests edit while two servers
 * run on loopback, one plain and one with TLS. Both servers hand each GET to the same handler,
 * which logs the path, copies the route and answers from the copy. Routes, hits and a generation
 * counter live in one shared state behind one mutex, since requests come in on server threads
 * while the test thread edits. The GoogleTest environment makes the certificates, binds the ports
 * and publishes the URLs before the first test, and after the last one releases waiting answers
 * before it stops and joins the servers.
 */
#include "ContentServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "TestSupport.h"

namespace ContentTest {
namespace {

struct State {
    mutable std::mutex mutex;
    std::condition_variable released;
    std::map<std::string, Route> routes;
    std::vector<std::string> hits;
    std::uint64_t generation = 0;  // bumped by Reset: hanging answers give up
};

State& Shared() {
    static State s;
    return s;
}

void Serve(const httplib::Request& req, httplib::Response& res) {
    State& s = Shared();
    Route route;
    std::uint64_t generation;
    {
        std::lock_guard lock(s.mutex);
        // Logged before the lookup, so requests that end in 404 count as hits too.
        s.hits.push_back(req.path);
        auto it = s.routes.find(req.path);
        if (it == s.routes.end()) {
            res.status = 404;
            return;
        }
        // The copy lets the answer go on without the lock, and taking the generation in the same
        // locked block ties the wait below to the Reset that follows this lookup.
        route = it->second;
        generation = s.generation;
    }
    if (route.delay.count() > 0) {
        std::unique_lock lock(s.mutex);
        // The predicate guards against spurious wakeups. After an early release the copied route
        // is still sent, although Reset has dropped it from the table.
        s.released.wait_for(lock, route.delay, [&] { return s.generation != generation; });
    }
    res.status = route.status;
    if (route.truncate) {
        std::string body = route.body;
        // A 20-byte body is announced as 1020 bytes. The client gets the whole body and then a
        // closed connection, so the length alone shows the loss.
        res.set_content_provider(body.size() + 1000, "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 0) sink.write(body.data(), body.size());
                                     return false;  // close before the announced end
                                 });
        return;
    }
    res.set_content(route.body, "application/octet-stream");
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = std::make_unique<TempDir>();
        const std::string d = Quote(dir_->Str());
        const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        // The order matters: the CA first, then the server's key and request, then the CA's
        // signature on it. Each command changes directory itself because the file names are
        // relative.
        for (const std::string& cmd :
             {"cd " + d + " && openssl req -x509 " + ec +
                  " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Quorvel Content Test CA'"
                  " -addext 'basicConstraints=critical,CA:TRUE'"
                  " -addext 'keyUsage=critical,keyCertSign,cRLSign'",
              "cd " + d + " && openssl req " + ec +
                  " -keyout server.key -out server.csr -subj '/CN=localhost'",
              "cd " + d +
                  " && printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n"
                  "extendedKeyUsage=serverAuth\\n' > ext.cnf && openssl x509 -req -in server.csr"
                  " -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile ext.cnf"}) {
            auto r = Shell(cmd);
            ASSERT_EQ(r.exitCode, 0) << cmd << "\n" << r.output;
        }
        ContentServer::Get().caFile = *dir_ / "ca.pem";

        plain_ = std::make_unique<httplib::Server>();
        tls_ = std::make_unique<httplib::SSLServer>((*dir_ / "server.pem").c_str(),
                                                    (*dir_ / "server.key").c_str());
        for (httplib::Server* s : {plain_.get(), static_cast<httplib::Server*>(tls_.get())}) {
            s->Get(".*", Serve);
            s->set_tcp_nodelay(true);
        }
        // Binding apart from listening makes the port numbers known here; listening blocks, so
        // each server gets its own thread.
        int plainPort = plain_->bind_to_any_port("127.0.0.1");
        int tlsPort = tls_->bind_to_any_port("127.0.0.1");
        ASSERT_GT(plainPort, 0);
        ASSERT_GT(tlsPort, 0);
        threads_.emplace_back([this] { plain_->listen_after_bind(); });
        threads_.emplace_back([this] { tls_->listen_after_bind(); });
        while (!plain_->is_running() || !tls_->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Read once by the settings, before any test asks for them.
        setenv("QUORVEL_CONFIG_URL", ("http://127.0.0.1:" + std::to_string(plainPort) + "/i").c_str(), 1);
        setenv("QUORVEL_LEVEL_URL", ("https://localhost:" + std::to_string(tlsPort) + "/pdf/").c_str(), 1);
    }
    void TearDown() override {
        // Must come first: a handler still waiting out its delay would hold up the joins below.
        ContentServer::Get().Reset();
        plain_->stop();
        tls_->stop();
        for (auto& t : threads_) t.join();
    }

private:
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<httplib::Server> plain_;
    std::unique_ptr<httplib::SSLServer> tls_;
    std::vector<std::thread> threads_;
};

// Registered during static initialisation, before the tests run; GoogleTest owns and deletes the
// object.
[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new Environment());

}  // namespace

ContentServer& ContentServer::Get() {
    static ContentServer server;
    return server;
}

void ContentServer::Set(const std::string& path, Route route) {
    std::lock_guard lock(Shared().mutex);
    Shared().routes[path] = std::move(route);
}

void ContentServer::Remove(const std::string& path) {
    std::lock_guard lock(Shared().mutex);
    Shared().routes.erase(path);
}

void ContentServer::Reset() {
    State& s = Shared();
    {
        std::lock_guard lock(s.mutex);
        s.routes.clear();
        s.hits.clear();
        // Changed under the mutex, so a waiting handler cannot miss it between testing its
        // predicate and going to sleep.
        ++s.generation;
    }
    s.released.notify_all();
}

std::vector<std::string> ContentServer::Hits() const {
    std::lock_guard lock(Shared().mutex);
    return Shared().hits;
}

int ContentServer::HitCount(const std::string& path) const {
    std::lock_guard lock(Shared().mutex);
    int n = 0;
    // The comparison adds 0 or 1, so a path requested twice among other hits gives 2.
    for (const auto& h : Shared().hits) n += h == path;
    return n;
}

}  // namespace ContentTest

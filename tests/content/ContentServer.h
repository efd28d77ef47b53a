#pragma once
// One loopback server pair for the whole content test program: the configuration endpoint over
// plain HTTP and the level-package endpoint over HTTPS with a CA made for the run. The endpoint
// settings are read once per process, so the servers start before the first test and the tests
// change what each path answers.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ContentTest {

struct Route {
    int status = 200;
    std::string body;
    // Answer only after this long (a server that hangs); the wait ends early when the test ends.
    std::chrono::milliseconds delay{0};
    // Announce more bytes than are sent, then close the connection.
    bool truncate = false;
};

class ContentServer {
public:
    static ContentServer& Get();

    // Paths as requested, e.g. "/i/gc/gc.ck" or "/pdf/v1/v1.pdf". Unknown paths answer 404.
    void Set(const std::string& path, Route route);
    void Remove(const std::string& path);
    void Reset();  // no routes, no hits, hanging answers released
    std::vector<std::string> Hits() const;
    int HitCount(const std::string& path) const;

    std::string configPath = "/i";  // ConfigUrl is http://127.0.0.1:<port>/i
    std::string levelPath = "/pdf/";
    std::string caFile;
};

}  // namespace ContentTest

// Usage reports: dropped until the service's check succeeds (its completion comes from another
// thread), then sent with the service's predefined names; the desktop sink's JSON lines on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "../ui_locale/TestKit.h"
#include "services/AnalyticsModule.h"

using Quorvel::Engine::LogLevel;
using Quorvel::Module::AnalyticsModule;
using Quorvel::Module::AnalyticsParameter;
using Quorvel::Module::DependencyStatus;
using Quorvel::Module::FileAnalyticsService;
using Quorvel::Module::IAnalyticsService;
using Json = nlohmann::ordered_json;

namespace {

// A service whose check completes when the test says so, on a thread of its own.
class ControlledService : public IAnalyticsService {
public:
    // Joining a thread that was never started, or was already joined, throws, and destroying one
    // that is still joinable ends the program. The test covers both.
    ~ControlledService() override {
        if (worker.joinable()) worker.join();
    }
    // Only keeps the callback, so the check stays pending until the test calls Complete. This is
    // what lets a test report events while the module is still waiting.
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> d) override {
        ++checks;
        done = std::move(d);
    }
    // Runs the callback on another thread and waits for it to end, so the module's new state can
    // be checked right after the call without polling. The check must have been requested first,
    // because calling an empty std::function throws.
    void Complete(DependencyStatus s) {
        worker = std::thread([this, s] { done(s); });
        worker.join();
    }
    // Formats with the desktop sink's own function, so the tests see the names and parameters as
    // they would stand in the file.
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& params) override {
        events.push_back(Quorvel::Module::FileAnalyticsService::FormatLine(name, params));
    }
    // Events as JSON without their time.
    std::vector<Json> Events() const {
        std::vector<Json> out;
        for (const auto& line : events) {
            Json j = Json::parse(line);
            // The time differs from run to run and would defeat the comparison.
            j.erase("time");
            out.push_back(j);
        }
        return out;
    }
    int checks = 0;
    std::function<void(DependencyStatus)> done;
    std::thread worker;
    std::vector<std::string> events;
};

// Builds the expected event and fixes which value goes under which predefined name: progress under
// level, time under flight_number, tips under coupon. A quit at 40 with time 140 and 4 tips is
// therefore level 40, flight_number 140, coupon 4.
Json Level(const char* event, const char* level, int progress, int time, int tips) {
    return Json{{"event", event},
                {"params", {{"level_name", level}, {"level", progress}, {"flight_number", time}, {"coupon", tips}}}};
}

}  // namespace

TEST(Analytics, ReportsBeforeTheCheckCompletesAreLostLaterOnesAreSent) {
    auto service = std::make_shared<ControlledService>();
    AnalyticsModule m;
    m.SetService(service);
    m.Init();
    EXPECT_EQ(service->checks, 1);
    m.ReportLogin();
    m.ReportLevelStart("v01868", 0, -1, -1);
    // These two reports are dropped, not queued: the expected list below has a single start for
    // v01868, the one made after the check.
    EXPECT_TRUE(service->events.empty());
    EXPECT_FALSE(m.isInited);

    service->Complete(DependencyStatus::Available);
    EXPECT_TRUE(m.isInited);
    m.Init();  // already ready: no second check
    EXPECT_EQ(service->checks, 1);

    // A first picture ever: level start, then tutorial begin with the same id; the next picture
    // only starts. Then a dislike, a quit, and a login.
    m.ReportLevelStart("v01868", 0, -1, -1);
    // Sends only the tutorial event. The level start is a report of its own, so a first picture
    // takes both calls, in this order.
    m.ReportFirstLevelStart("v01868");
    m.ReportLevelStart("v00042", 37, 125, 3);
    m.ReportDontLike("v00042", 37, 125, 3);
    m.ReportLevelQuit("v00042", 40, 140, 4);
    m.ReportLogin();
    const std::vector<Json> expected{
        Level("level_start", "v01868", 0, -1, -1),
        Json{{"event", "tutorial_begin"}, {"params", {{"level_name", "v01868"}}}},
        Level("level_start", "v00042", 37, 125, 3),
        Level("add_to_wishlist", "v00042", 37, 125, 3),
        Level("level_end", "v00042", 40, 140, 4),
        Json{{"event", "login"}, {"params", Json::object()}},
    };
    const auto got = service->Events();
    ASSERT_EQ(got.size(), expected.size());
    // Comparing the dumped text also fixes the order of the keys, which ordered_json keeps as
    // inserted.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].dump(), expected[i].dump()) << i;
}

TEST(Analytics, UnavailableServiceSendsNothingAndIsNotRetried) {
    QuorvelTest::LogCapture log;
    auto service = std::make_shared<ControlledService>();
    AnalyticsModule m;
    m.SetService(service);
    m.Init();
    service->Complete(DependencyStatus::UnavailableUpdating);
    EXPECT_FALSE(m.isInited);
    // The status is named in the message, and the failure is logged exactly once.
    EXPECT_EQ(log.Count(LogLevel::Error, "[AnalyticsModule] Could not resolve all dependencies: UnavailableUpdating"), 1);
    m.Init();  // a relaunch in the same process does not try again
    EXPECT_EQ(service->checks, 1);
    m.ReportLogin();
    m.ReportLevelStart("v01868", 10, 5, 0);
    m.ReportLevelQuit("v01868", 10, 5, 0);
    EXPECT_TRUE(service->events.empty());
}

namespace {
// Looks at the flag every 2 ms for at most 5 seconds, as the check may finish on another thread.
// The flag is read once more at the end, so the result is false only if the module is still not
// ready.
bool WaitReady(const AnalyticsModule& m) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!m.isInited && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return m.isInited;
}
// A file that cannot be opened gives an empty list, so callers check the number of lines before
// they index them.
std::vector<std::string> Lines(const std::filesystem::path& p) {
    std::vector<std::string> out;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}
}  // namespace

TEST(AnalyticsFileSink, WritesOneJsonLinePerEventInTheDataDirectory) {
    QuorvelTest::TempDir dir;
    // Has to exist before Init: no service is set on the module here, so it falls back to the file
    // sink in the installed data directory.
    QuorvelTest::InstalledServices services{dir};
    {
        // The block ends this module before the file is read, and the second run below starts with
        // a new one.
        AnalyticsModule m;
        m.Init();  // the desktop sink over the installed data directory
        ASSERT_TRUE(WaitReady(m));
        m.ReportLevelStart("v01868", 0, -1, -1);
        m.ReportFirstLevelStart("v01868");
        m.ReportDontLike("v01868", 12, 30, 1);
    }
    const auto path = dir.Path() / "data" / FileAnalyticsService::FileName;
    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 3u);
    const Json first = Json::parse(lines[0]);
    // Keys in this order, the time in UTC with milliseconds.
    std::vector<std::string> keys;
    for (auto& [k, v] : first.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"time", "event", "params"}));
    // Only the form is checked: 24 characters with three digits of milliseconds, ending in Z. The
    // year in the sample has no meaning.
    EXPECT_EQ(first["time"].get<std::string>().size(), std::string("2026-01-01T00:00:00.000Z").size());
    EXPECT_EQ(first["time"].get<std::string>().back(), 'Z');
    // The value -1 is written as it is; the parameter is not left out.
    EXPECT_EQ(first["params"].dump(), R"({"level_name":"v01868","level":0,"flight_number":-1,"coupon":-1})");
    EXPECT_TRUE(first["params"]["level"].is_number_integer());
    EXPECT_EQ(Json::parse(lines[1])["event"], "tutorial_begin");
    EXPECT_EQ(Json::parse(lines[2])["event"], "add_to_wishlist");

    // A second run appends to the same file.
    AnalyticsModule again;
    again.Init();
    ASSERT_TRUE(WaitReady(again));
    again.ReportLogin();
    // Three lines from the first run and one from this login, so opening the file again did not
    // empty it.
    EXPECT_EQ(Lines(path).size(), 4u);
}

TEST(AnalyticsFileSink, UnwritableDataDirectoryTurnsReportingOff) {
    QuorvelTest::TempDir dir;
    QuorvelTest::LogCapture log;
    // The "directory" is a regular file: nothing can be created below it.
    std::ofstream(dir / "blocked") << "x";
    auto service = std::make_shared<FileAnalyticsService>(dir / "blocked");
    AnalyticsModule m;
    m.SetService(service);
    m.Init();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits for the error and not for isInited, which stays false when the check fails, so
    // WaitReady would use up its whole 5 seconds.
    while (log.CountContaining(LogLevel::Error, "[AnalyticsModule]") == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(log.Count(LogLevel::Error, "[AnalyticsModule] Could not resolve all dependencies: UnavailablePermission"), 1);
    EXPECT_FALSE(m.isInited);
    m.ReportLogin();  // dropped, nothing shown, nothing written
    // A report made after the failed check is dropped before it reaches the file, so it does not
    // add a warning of its own.
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "[AnalyticsModule]"), 0);
}

TEST(AnalyticsFileSink, BigLogIsMovedAsideBeforeTheNextLine) {
    QuorvelTest::TempDir dir;
    FileAnalyticsService s(dir.Path().string());
    {
        std::ofstream big(dir / FileAnalyticsService::FileName);
        // With the newline the file is 11 bytes over the limit, so the very next event has to move
        // it.
        big << std::string(FileAnalyticsService::MaxFileBytes + 10, 'x') << "\n";
    }
    s.LogEvent("login", {});
    const auto lines = Lines(dir / FileAnalyticsService::FileName);
    // The new file holds just the login line; the old content is found whole under OldFileName,
    // still larger than the limit.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Json::parse(lines[0])["event"], "login");
    EXPECT_GT(std::filesystem::file_size(dir / FileAnalyticsService::OldFileName), FileAnalyticsService::MaxFileBytes);
}

TEST(AnalyticsFileSink, LineStaysValidJsonWhateverTheTextHolds) {
    // A quote, a backslash, a newline and the byte 0xff, which is not valid UTF-8 and would make
    // the JSON library's default dump throw.
    const std::string line = FileAnalyticsService::FormatLine("level_start", {{"level_name", std::string("a\"b\\c\n\xff")}, {"level", std::int64_t{5}}});
    const Json j = Json::parse(line);
    // The newline in the text must be escaped, otherwise one event would take up two lines of the
    // file.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // The first six characters are a, the quote, b, the backslash, c and the newline. What becomes
    // of the invalid byte after them is left open.
    EXPECT_EQ(j["params"]["level_name"].get<std::string>().substr(0, 6), "a\"b\\c\n");
    EXPECT_EQ(j["params"]["level"], 5);
}

// The events file is the data directory's own: a link in its place (to a file outside) is never
// written through, neither by the check nor by an event.
TEST(AnalyticsFileSink, ALinkInPlaceOfTheFileIsNeverWrittenThrough) {
    QuorvelTest::TempDir dir;
    std::filesystem::create_directories(dir / "data");
    { std::ofstream(dir / "outside.txt") << "untouched\n"; }
    std::filesystem::create_symlink(dir / "outside.txt", dir / ("data/" + std::string(FileAnalyticsService::FileName)));
    QuorvelTest::LogCapture log;
    auto service = std::make_shared<FileAnalyticsService>(dir / "data");
    // Called before any check has run, so the write path has to refuse the link by itself, with
    // one warning.
    service->LogEvent("login", {});
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "cannot write"), 1);
    AnalyticsModule m;
    m.SetService(service);
    // Now the check meets the same link and must end in the permission status, which keeps the
    // module from sending at all.
    m.Init();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (log.CountContaining(LogLevel::Error, "[AnalyticsModule]") == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(log.Count(LogLevel::Error, "[AnalyticsModule] Could not resolve all dependencies: UnavailablePermission"), 1);
    // Read last, after both the event and the check had their chance to write through the link.
    EXPECT_EQ(Lines(dir / "outside.txt"), std::vector<std::string>{"untouched"});
}

// The desktop reminder service on a real schedule file: firing at its time from the poll, the
// schedule kept for a later process, daily repeats at the same wall time, cancel and clear, and
// libnotify without a session bus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Log.h"
#include "base/FileSystem.h"
#include "engine/services/LocalNotifications.h"

using namespace Quorvel::Engine;
using QuorvelTest::TempDir;

namespace {

struct RecordingPresenter : INotificationPresenter {
    std::vector<std::string> shown;
    std::vector<std::uint32_t> closed;
    std::uint32_t nextId = 41;
    bool available = true;
    std::uint32_t Show(const std::string& title, const std::string& body) override {
        shown.push_back(title + "|" + body);
        return available ? ++nextId : 0;
    }
    void Close(std::uint32_t id) override { closed.push_back(id); }
};

// Local time in a fixed zone for the length of a test.
struct ScopedTimeZone {
    std::string old;
    bool had;
    explicit ScopedTimeZone(const char* tz) {
        const char* o = std::getenv("TZ");
        had = o != nullptr;
        if (had) old = o;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (had) setenv("TZ", old.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
};

std::int64_t Local(int y, int mo, int d, int h, int mi, int s = 0) {
    std::tm t{};
    t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

class LocalNotificationsTest : public ::testing::Test {
protected:
    ScopedTimeZone tz{"UTC"};
    TempDir dir;
    std::int64_t now = Local(2026, 12, 24, 19, 59);
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    std::string path = ReminderSchedulePath(dir.Path().string());
    DesktopLocalNotifications::Clock clock = [this] { return now; };
};

TEST_F(LocalNotificationsTest, FiresAtItsTimeFromThePollAndRepeatsDaily) {
    DesktopLocalNotifications service(path, presenter, clock);
    EXPECT_TRUE(service.IsInitialized());
    service.Schedule("Title", "Body", 60, true);
    ASSERT_TRUE(FileSystem::FileExists(path));  // <data>/data/n/reminders.json
    now += 59;
    service.Poll();
    EXPECT_TRUE(presenter->shown.empty());
    now += 1;  // 20:00:00
    service.Poll();
    service.Poll();  // the same second again: nothing more
    EXPECT_EQ(presenter->shown, std::vector<std::string>{"Title|Body"});
    auto pending = service.Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].due, Local(2026, 12, 25, 20, 0));
    EXPECT_TRUE(pending[0].daily);
    // A one-off is dropped once shown.
    service.Schedule("Once", "now", 0, false);
    now += 1;
    service.Poll();
    EXPECT_EQ(presenter->shown.back(), "Once|now");
    EXPECT_EQ(service.Pending().size(), 1u);
}

TEST_F(LocalNotificationsTest, ALaterProcessShowsWhatFellDueWhileTheGameWasClosed) {
    {
        DesktopLocalNotifications game(path, presenter, clock);
        game.Schedule("Noon", "a", 3600, true);    // 20:59
        game.Schedule("Later", "b", 7200, false);  // 21:59
    }
    now = Local(2026, 12, 24, 21, 0);
    auto timer = std::make_shared<RecordingPresenter>();
    DesktopLocalNotifications due(path, timer, clock);
    auto shown = due.ShowDue();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Noon");
    EXPECT_EQ(timer->shown, std::vector<std::string>{"Noon|a"});
    EXPECT_TRUE(due.ShowDue().empty());  // marked shown: a second run shows nothing
    // Away for five days: the daily one shows once and moves to its next time after now.
    now = Local(2026, 12, 29, 22, 30);
    shown = due.ShowDue();
    ASSERT_EQ(shown.size(), 2u);
    auto pending = due.Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].due, Local(2026, 12, 30, 20, 59));
}

TEST_F(LocalNotificationsTest, CancelAllAndClearDeliveredAcrossProcesses) {
    {
        DesktopLocalNotifications first(path, presenter, clock);
        first.Schedule("A", "a", 0, true);
        first.Schedule("B", "b", 100, true);
        first.ShowDue();  // A shown as id 42
    }
    auto second = std::make_shared<RecordingPresenter>();
    DesktopLocalNotifications game(path, second, clock);
    game.CancelAll();
    EXPECT_TRUE(game.Pending().empty());
    game.ClearDelivered();
    EXPECT_EQ(second->closed, std::vector<std::uint32_t>{42});
    game.ClearDelivered();  // closed once only
    EXPECT_EQ(second->closed.size(), 1u);
    now += 1000;
    game.Poll();
    EXPECT_TRUE(second->shown.empty());
}

TEST_F(LocalNotificationsTest, ABrokenScheduleFileCountsAsEmptyAndIsReplaced) {
    ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "{not json"));
    DesktopLocalNotifications service(path, presenter, clock);
    EXPECT_TRUE(service.Pending().empty());
    service.Poll();
    service.Schedule("T", "B", 5, false);
    EXPECT_EQ(service.Pending().size(), 1u);
    // A reminder that cannot be shown (no notification daemon) is still moved on, not retried.
    presenter->available = false;
    now += 5;
    service.Poll();
    now += 1;
    service.Poll();
    EXPECT_EQ(presenter->shown.size(), 1u);
    EXPECT_TRUE(service.Pending().empty());
}

TEST(LocalNotificationsDaily, NextDayKeepsTheWallTimeAcrossDaylightSaving) {
    ScopedTimeZone tz("Europe/Berlin");
    // 29 March 2026: clocks go forward; the day has 23 hours.
    std::int64_t due = Local(2026, 3, 28, 20, 0);
    std::int64_t next = DesktopLocalNotifications::NextDaily(due, due);
    EXPECT_EQ(next, Local(2026, 3, 29, 20, 0));
    EXPECT_EQ(next - due, 23 * 3600);
    // Long past: the first time after now.
    EXPECT_EQ(DesktopLocalNotifications::NextDaily(due, Local(2026, 4, 10, 21, 0)), Local(2026, 4, 11, 20, 0));
    EXPECT_EQ(DesktopLocalNotifications::NextDaily(due, Local(2026, 4, 10, 19, 0)), Local(2026, 4, 10, 20, 0));
}

TEST(LibnotifyPresenter, WithoutASessionBusLogsOnceAndShowsNothing) {
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string saved = old ? old : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-test-bus", 1);
    std::vector<std::string> warnings;
    SetLogSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Warning && line.find("[LocalNotifications]") != std::string_view::npos)
            warnings.emplace_back(line);
    });
    {
        LibnotifyPresenter presenter("QuorvelTest");
        EXPECT_EQ(presenter.Show("a", "b"), 0u);
        EXPECT_EQ(presenter.Show("c", "d"), 0u);
        presenter.Close(7);
    }
    SetLogSink(nullptr);
    if (old) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace

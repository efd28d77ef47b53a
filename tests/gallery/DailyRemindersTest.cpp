// The gallery's daily reminders: the first firing by the hour rule, titles and bodies from the
// string keys, earlier reminders cancelled; end to end through the desktop service with its clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/LocalNotifications.h"
#include "gallery/DailyReminders.h"

using namespace Quorvel;
using Gallery::FirstReminderDelay;
using Gallery::ScheduleDailyReminders;
using Module::NotifyContent;
namespace fs = std::filesystem;

namespace {

// Makes a broken-down time on one fixed day, so the cases differ in time of day alone; tm_year
// counts from 1900 and tm_mon from zero.
std::tm At(int h, int m, int s = 0) {
    std::tm t{};
    t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 24;
    t.tm_hour = h, t.tm_min = m, t.tm_sec = s;
    return t;
}

// Notes each call as one string in a single list, so a test can compare the calls and their order
// at once.
struct Recorder : Engine::ILocalNotifications {
    std::vector<std::string> calls;
    bool IsInitialized() const override { return true; }
    void CancelAll() override { calls.push_back("cancel"); }
    void ClearDelivered() override { calls.push_back("clear"); }
    void Schedule(const std::string& t, const std::string& b, std::int64_t delay, bool daily) override {
        calls.push_back(t + "|" + b + "|" + std::to_string(delay) + (daily ? "|daily" : "|once"));
    }
};

// Marks a key instead of translating it, so a text that skipped localisation stands out in the
// comparison.
std::string Localize(const std::string& key) { return "<" + key + ">"; }

// A reminder falls today only if the current hour is below its hour; minutes and seconds just set
// the length of the delay. At 20:10 a reminder for 20:30 has an equal hour, so it waits a day and
// 20 minutes, 86400 + 1200 seconds.
TEST(DailyReminders, FirstFiringComparesTheHourOnly) {
    struct Case {
        std::tm now;
        int h, m;
        std::int64_t delay;
    } cases[] = {
        {At(19, 59), 20, 0, 60},                       // today, in one minute
        {At(19, 59, 30), 20, 0, 30},
        {At(20, 0), 20, 0, 86400},                     // the hour has come: tomorrow
        {At(20, 30), 20, 0, 86400 - 1800},             // tomorrow at 20:00
        {At(20, 10), 20, 30, 86400 + 1200},            // same hour, later minute: still tomorrow
        {At(12, 0), 12, 30, 86400 + 1800},
        {At(0, 0), 0, 0, 86400},
        {At(23, 59, 59), 8, 15, 8 * 3600 + 15 * 60 + 1},
        {At(7, 5), 19, 0, 11 * 3600 + 55 * 60},
    };
    for (auto& c : cases)
        EXPECT_EQ(FirstReminderDelay(c.now, c.h, c.m), c.delay)
            << c.now.tm_hour << ":" << c.now.tm_min << ":" << c.now.tm_sec << " for " << c.h << ":" << c.m;
}

TEST(DailyReminders, CancelsFirstThenSchedulesEachEntryInOrder) {
    Recorder r;
    std::vector<NotifyContent> nc = {{20, 0, "T1", "B1"}, {12, 30, "T2", "B2"}};
    ScheduleDailyReminders(r, nc, At(19, 59), Localize);
    // At 19:59 the 12:30 entry is over for today: 4 h 1 min to midnight plus 12 h 30 min makes 16
    // h 31 min.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"cancel", "clear", "<T1>|<B1>|60|daily",
                                                 "<T2>|<B2>|" + std::to_string(16 * 3600 + 31 * 60) + "|daily"}));
    Recorder none;
    ScheduleDailyReminders(none, {}, At(19, 59), Localize);
    // An empty list still cancels, which is how earlier reminders are switched off.
    EXPECT_EQ(none.calls, (std::vector<std::string>{"cancel", "clear"}));
}

// Through the desktop service: 19:59 with a reminder at 20:00 shows it a minute later; a schedule
// without entries leaves the earlier reminders cancelled.
TEST(DailyReminders, TheDesktopServiceShowsTheReminderAMinuteLater) {
    fs::path dir = fs::temp_directory_path() / ("quorvel-reminders-" + std::to_string(::getpid()));
    // Drops any schedule left behind by a run that had the same process id.
    fs::remove_all(dir);
    struct Presenter : Engine::INotificationPresenter {
        std::vector<std::string> shown;
        std::uint32_t Show(const std::string& t, const std::string& b) override {
            shown.push_back(t + ": " + b);
            return static_cast<std::uint32_t>(shown.size());
        }
        void Close(std::uint32_t) override {}
    };
    auto presenter = std::make_shared<Presenter>();
    // The service reads this variable by reference, so the test moves time by adding to it. The
    // 19:59 passed below serves only to work out the 60 second delay, and the two clocks need not
    // agree.
    std::int64_t now = 1'800'000'000;
    Engine::DesktopLocalNotifications service(Engine::ReminderSchedulePath(dir.string()), presenter,
                                              [&now] { return now; });
    ScheduleDailyReminders(service, {{20, 0, "NOTIFY_TITLE_1", "NOTIFY_BODY_1"}}, At(19, 59), Localize);
    now += 59;
    service.Poll();
    // At 59 seconds the reminder is still one second short.
    EXPECT_TRUE(presenter->shown.empty());
    now += 1;
    service.Poll();
    EXPECT_EQ(presenter->shown, std::vector<std::string>{"<NOTIFY_TITLE_1>: <NOTIFY_BODY_1>"});
    // A daily reminder stays pending after it has been shown, ready for the next day.
    ASSERT_EQ(service.Pending().size(), 1u);
    ScheduleDailyReminders(service, {}, At(20, 1), Localize);
    EXPECT_TRUE(service.Pending().empty());
    fs::remove_all(dir);
}

}  // namespace

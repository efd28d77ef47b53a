/*
 * Stores reminders in a JSON file and shows them as desktop notifications once they are due. The
 * file is the source of truth: each operation loads it, changes the State and saves it, so
 * reminders outlast the process and another process may work on the same schedule. Only the
 * earliest due time is cached, in nextDue_, so that Poll need not read the file every frame.
 * ShowDue presents what is due, moves daily reminders on with NextDaily and records the ids of
 * shown notifications, which ClearDelivered later closes.
 */
#include "engine/services/LocalNotifications.h"

#include "engine/services/DataLayout.h"

#include <libnotify/notify.h>

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/Idle.h"
#include "engine/Log.h"
#include "base/FileSystem.h"

namespace Quorvel::Engine {

// ---- libnotify

LibnotifyPresenter::LibnotifyPresenter(std::string appName) : appName_(std::move(appName)) {}

LibnotifyPresenter::~LibnotifyPresenter() {
    if (ready_) notify_uninit();
}

// Only the first failure is logged; with no notification service, each later reminder would repeat
// the warning.
void LibnotifyPresenter::FailOnce(const std::string& why) {
    if (failed_) return;
    failed_ = true;
    LogWarning("[LocalNotifications] reminders cannot be shown: " + why);
}

// Starts libnotify on first use and remembers the outcome, so a failed start is not tried again.
bool LibnotifyPresenter::Ready() {
    if (!tried_) {
        tried_ = true;
        ready_ = notify_init(appName_.c_str());
        if (!ready_) FailOnce("libnotify did not start");
    }
    return ready_;
}

// Returns the id needed to close the notification later, or 0 when it was not shown or has no
// usable id; ShowDue does not store a 0.
std::uint32_t LibnotifyPresenter::Show(const std::string& title, const std::string& body) {
    if (!Ready()) return 0;
    NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(), nullptr);
    if (!n) return 0;
    GError* error = nullptr;
    std::uint32_t id = 0;
    if (notify_notification_show(n, &error)) {
        gint raw = 0;
        g_object_get(G_OBJECT(n), "id", &raw, nullptr);
        id = raw > 0 ? static_cast<std::uint32_t>(raw) : 0;
    } else {
        FailOnce(error && error->message ? error->message : "no notification service");
    }
    if (error) g_error_free(error);
    g_object_unref(G_OBJECT(n));
    return id;
}

void LibnotifyPresenter::Close(std::uint32_t id) {
    if (id == 0 || !Ready()) return;
    // A notification shown by an earlier run is closed through its id alone.
    NotifyNotification* n = notify_notification_new("", nullptr, nullptr);
    if (!n) return;
    g_object_set(G_OBJECT(n), "id", static_cast<gint>(id), nullptr);
    GError* error = nullptr;
    if (!notify_notification_close(n, &error)) FailOnce(error && error->message ? error->message : "close failed");
    if (error) g_error_free(error);
    g_object_unref(G_OBJECT(n));
}

// ---- the stored schedule

std::string ReminderSchedulePath(const std::string& dataDirectory) {
    return DataLayout(dataDirectory).ReminderSchedule();
}

DesktopLocalNotifications::Clock DesktopLocalNotifications::SystemClock() {
    return [] {
        using namespace std::chrono;
        return static_cast<std::int64_t>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
    };
}

DesktopLocalNotifications::DesktopLocalNotifications(std::string schedulePath,
                                                     std::shared_ptr<INotificationPresenter> presenter,
                                                     Clock clock)
    : path_(std::move(schedulePath)), presenter_(std::move(presenter)), clock_(std::move(clock)) {}

// A missing file gives an empty state. A reminder without "due" reads as 0 and so counts as long
// overdue.
DesktopLocalNotifications::State DesktopLocalNotifications::Load() const {
    State s;
    auto text = FileSystem::ReadText(path_);
    if (!text) return s;
    try {
        auto j = nlohmann::json::parse(*text);
        for (auto& r : j.value("reminders", nlohmann::json::array())) {
            StoredReminder m;
            m.title = r.value("title", "");
            m.body = r.value("body", "");
            m.due = r.value("due", std::int64_t{0});
            m.daily = r.value("daily", false);
            s.reminders.push_back(std::move(m));
        }
        for (auto& id : j.value("shown", nlohmann::json::array()))
            if (id.is_number_unsigned()) s.shown.push_back(id.get<std::uint32_t>());
    } catch (const std::exception& e) {
        LogWarning("[LocalNotifications] " + path_ + " is not a schedule (" + e.what() + "): ignored");
        // Returns a fresh state and not s, which may already hold some of the entries read before
        // the error.
        return {};
    }
    return s;
}

void DesktopLocalNotifications::Save(const State& s) {
    nlohmann::json list = nlohmann::json::array();
    for (auto& r : s.reminders)
        list.push_back({{"title", r.title}, {"body", r.body}, {"due", r.due}, {"daily", r.daily}});
    nlohmann::json j = {{"reminders", list}, {"shown", s.shown}};
    std::string error;
    if (!FileSystem::WriteTextAtomic(path_, j.dump(1), &error))
        LogWarning("[LocalNotifications] cannot write " + path_ + ": " + error);
    NoteNextDue(s);
}

// Finds the smallest due time, with -1 for an empty list: dues of 500 and 300 give 300.
void DesktopLocalNotifications::NoteNextDue(const State& s) {
    nextDue_ = -1;
    for (auto& r : s.reminders)
        if (nextDue_ < 0 || r.due < nextDue_) nextDue_ = r.due;
    nextDueKnown_ = true;
}

void DesktopLocalNotifications::CancelAll() {
    State s = Load();
    s.reminders.clear();
    Save(s);
}

void DesktopLocalNotifications::ClearDelivered() {
    State s = Load();
    if (s.shown.empty()) return;
    // The ids come from the file, so notifications from an earlier run are closed too. Without a
    // presenter the ids are just forgotten.
    for (std::uint32_t id : s.shown)
        if (presenter_) presenter_->Close(id);
    s.shown.clear();
    Save(s);
}

void DesktopLocalNotifications::Schedule(const std::string& title, const std::string& body,
                                         std::int64_t firstDelaySeconds, bool repeatDaily) {
    State s = Load();
    // A negative delay counts as 0, which makes the reminder due at once.
    s.reminders.push_back({title, body, clock_() + std::max<std::int64_t>(0, firstDelaySeconds), repeatDaily});
    Save(s);
}

// Returns the first later day's occurrence after now at the same local time as due; a due still
// ahead is returned unchanged.
std::int64_t DesktopLocalNotifications::NextDaily(std::int64_t due, std::int64_t now) {
    std::time_t t = static_cast<std::time_t>(due);
    std::tm local{};
    localtime_r(&t, &local);
    const int hour = local.tm_hour, minute = local.tm_min, second = local.tm_sec;
    std::int64_t next = due;
    // A day at a time keeps the wall time across a daylight-saving change; a long absence is
    // skipped over in one go first.
    if (now - due > 2 * 86400) local.tm_mday += static_cast<int>((now - due) / 86400) - 1;
    // For a due 10 days and 3 hours ago, the jump above adds 9 days; the first step reaches day
    // 10, still 3 hours past, and the second returns day 11. The guard bounds the loop.
    for (int guard = 0; next <= now && guard < 100000; ++guard) {
        local.tm_mday += 1;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        // Lets mktime work out whether daylight saving applies on the new day; keeping the old
        // flag could shift the reminder by an hour.
        local.tm_isdst = -1;
        std::tm copy = local;
        std::time_t n = std::mktime(&copy);
        if (n == static_cast<std::time_t>(-1)) return now + 86400;
        next = n;
    }
    return next;
}

std::vector<StoredReminder> DesktopLocalNotifications::ShowDue() {
    State s = Load();
    const std::int64_t now = clock_();
    std::vector<StoredReminder> shown;
    std::vector<StoredReminder> keep;
    for (auto& r : s.reminders) {
        if (r.due > now) {
            keep.push_back(r);
            continue;
        }
        shown.push_back(r);
        // A reminder that cannot be shown is still moved on: no retry every second.
        if (std::uint32_t id = presenter_ ? presenter_->Show(r.title, r.body) : 0) s.shown.push_back(id);
        LogInfo("[LocalNotifications] reminder: " + r.title);
        // A one-time reminder is not kept, so it leaves the schedule here whether or not it could
        // be shown.
        if (r.daily) {
            StoredReminder next = r;
            next.due = NextDaily(r.due, now);
            keep.push_back(std::move(next));
        }
    }
    // Nothing was due, so the file is not rewritten; only the cached time is refreshed from what
    // was just read.
    if (shown.empty()) {
        NoteNextDue(s);
        return shown;
    }
    s.reminders = std::move(keep);
    Save(s);
    return shown;
}

std::vector<StoredReminder> DesktopLocalNotifications::Pending() const { return Load().reminders; }

void DesktopLocalNotifications::Poll() {
    const std::int64_t now = clock_();
    // The clock counts whole seconds, so polls within the same second end here.
    if (now == lastPoll_) return;
    lastPoll_ = now;
    if (!nextDueKnown_) NoteNextDue(Load());
    if (nextDue_ < 0) return;
    if (now < nextDue_) {
        Idle::WakeIn(double(nextDue_ - now));  // an idle window still shows it on time
        return;
    }
    ShowDue();  // reads the file again: a desktop timer may have shown them meanwhile
}

}  // namespace Quorvel::Engine

#pragma once
// Local notifications (the daily reminders). A desktop program does not run all day, so the
// desktop service keeps its schedule in a small JSON file of the data directory: a reminder that
// falls due while the program runs is shown at its time (Poll, once a second), and
// `quorvel --due-reminders`, run by a desktop timer, shows the ones due when the program is closed.
// The notifications themselves go through a presenter (libnotify, the freedesktop notification
// interface); without a notification daemon the reminders are logged once and nothing else.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/ServicePoll.h"

namespace Quorvel::Engine {

class ILocalNotifications {
public:
    virtual ~ILocalNotifications() = default;
    // Whether reminders can be scheduled at all.
    virtual bool IsInitialized() const = 0;
    // Forgets every pending reminder.
    virtual void CancelAll() = 0;
    // Takes the notifications already shown off the screen.
    virtual void ClearDelivered() = 0;
    // Shows title/body `firstDelaySeconds` from now, then (repeatDaily) every day at that time.
    virtual void Schedule(const std::string& title, const std::string& body,
                          std::int64_t firstDelaySeconds, bool repeatDaily) = 0;
};

// What a set without the service answers: not initialised, everything ignored.
class NoLocalNotifications : public ILocalNotifications {
public:
    bool IsInitialized() const override { return false; }
    void CancelAll() override {}
    void ClearDelivered() override {}
    void Schedule(const std::string&, const std::string&, std::int64_t, bool) override {}
};

// Puts one notification on the screen.
class INotificationPresenter {
public:
    virtual ~INotificationPresenter() = default;
    // The presenter's id of the shown notification (to close it later), or 0 when it could not
    // be shown.
    virtual std::uint32_t Show(const std::string& title, const std::string& body) = 0;
    virtual void Close(std::uint32_t id) = 0;
};

// The freedesktop notification interface through libnotify. The first failure (no session bus,
// no daemon) is logged; later ones are silent.
class LibnotifyPresenter : public INotificationPresenter {
public:
    explicit LibnotifyPresenter(std::string appName = "Quorvel");
    ~LibnotifyPresenter() override;
    std::uint32_t Show(const std::string& title, const std::string& body) override;
    void Close(std::uint32_t id) override;

private:
    bool Ready();
    void FailOnce(const std::string& why);
    std::string appName_;
    bool tried_ = false, ready_ = false, failed_ = false;
};

struct StoredReminder {
    std::string title, body;
    std::int64_t due = 0;  // seconds since 1970 (UTC)
    bool daily = false;
};

// Where the desktop service keeps the schedule below a data directory.
std::string ReminderSchedulePath(const std::string& dataDirectory);

class DesktopLocalNotifications : public ILocalNotifications, public Pollable {
public:
    using Clock = std::function<std::int64_t()>;  // seconds since 1970 (UTC)
    static Clock SystemClock();

    // `schedulePath`: the JSON file of the schedule ("<data>/data/n/reminders.json").
    DesktopLocalNotifications(std::string schedulePath, std::shared_ptr<INotificationPresenter> presenter,
                              Clock clock = SystemClock());

    bool IsInitialized() const override { return true; }
    void CancelAll() override;
    void ClearDelivered() override;
    void Schedule(const std::string& title, const std::string& body, std::int64_t firstDelaySeconds,
                  bool repeatDaily) override;
    // Once a second at most: shows what has fallen due.
    void Poll() override;

    // Shows every reminder due now, moves a daily one to its next day (same local time) and drops
    // a one-off. Returns the reminders shown.
    std::vector<StoredReminder> ShowDue();
    // The schedule as stored (for tests and the --due-reminders listing).
    std::vector<StoredReminder> Pending() const;
    const std::string& SchedulePath() const { return path_; }

    // The next daily firing after `due` that lies after `now`: the same local wall time on a later day.
    static std::int64_t NextDaily(std::int64_t due, std::int64_t now);

private:
    struct State {
        std::vector<StoredReminder> reminders;
        std::vector<std::uint32_t> shown;  // presenter ids still on screen
    };
    State Load() const;
    void Save(const State& s);
    void NoteNextDue(const State& s);

    std::string path_;
    std::shared_ptr<INotificationPresenter> presenter_;
    Clock clock_;
    std::int64_t lastPoll_ = 0;
    std::int64_t nextDue_ = -1;  // -1: nothing pending (as far as this process knows)
    bool nextDueKnown_ = false;
};

}  // namespace Quorvel::Engine

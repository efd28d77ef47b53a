/*
 * Turns each configured reminder into a local notification that repeats daily.
 * ScheduleDailyReminders empties the notification service, then asks FirstReminderDelay how far
 * off the first firing of each entry is.
 */
#include "gallery/DailyReminders.h"

#include "engine/Log.h"

namespace Quorvel::Gallery {

std::int64_t FirstReminderDelay(const std::tm& now, int h, int m) {
    const std::int64_t nowSeconds = now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec;
    // The difference is negative when h:m has already passed. At 20:15:30 a 12:00 reminder gives
    // 43200 - 72930 = -29730, and the added day makes it 56670 seconds.
    std::int64_t delay = std::int64_t{h} * 3600 + std::int64_t{m} * 60 - nowSeconds;
    // Only the hour is compared: from h:00 on, the reminder of hour h waits for tomorrow.
    if (now.tm_hour >= h) delay += 86400;
    return delay;
}

void ScheduleDailyReminders(Engine::ILocalNotifications& notifications,
                            const std::vector<NotifyContent>& contents, const std::tm& now,
                            const std::function<std::string(const std::string&)>& localize) {
    notifications.CancelAll();
    notifications.ClearDelivered();
    for (const NotifyContent& c : contents) {
        const std::int64_t delay = FirstReminderDelay(now, c.h, c.m);
        notifications.Schedule(localize(c.t), localize(c.b), delay, true);
        Engine::LogInfo("[GalleryFlowCtrl] reminder " + c.t + " in " + std::to_string(delay) + " s, daily");
    }
}

}  // namespace Quorvel::Gallery

#pragma once
// The daily reminders of the gallery's login: every earlier reminder is cancelled and the shown
// ones cleared, then one reminder a day is scheduled per entry of the game configuration.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "base/CatalogueConfig.h"
#include "engine/services/LocalNotifications.h"

namespace Quorvel::Gallery {

using Module::NotifyContent;

// Seconds from `now` (local time) to the first firing of a reminder at h:m:00: today when the
// current hour is below h, otherwise tomorrow.
std::int64_t FirstReminderDelay(const std::tm& now, int h, int m);

// `now` is local time; `localize` turns a text key into the player's language.
void ScheduleDailyReminders(Engine::ILocalNotifications& notifications,
                            const std::vector<NotifyContent>& contents, const std::tm& now,
                            const std::function<std::string(const std::string&)>& localize);

}  // namespace Quorvel::Gallery

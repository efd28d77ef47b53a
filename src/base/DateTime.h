#pragma once
// A local date and time as the archives store it: "MM/dd/yyyy HH:mm:ss" (two-digit month, day,
// hour 00-23, minute and second, four-digit year), no time zone, no fraction of a second.
#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/JsonRead.h"

namespace Quorvel::Utility {

struct DateTime {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;  // kept in memory only; the stored form drops it

    // The local wall-clock time now (or what a test's source says).
    static DateTime Now();
    static DateTime FromTimePoint(std::chrono::system_clock::time_point t);
    // Replaces the clock behind Now(); an empty function restores the system clock. For tests that
    // cross midnight or step over days.
    static void SetNowSource(std::function<DateTime()> source);

    // "03/05/2024 14:07:09".
    std::string ToString() const;
    // Exactly the stored form; nothing for any other text or an impossible date or time.
    static std::optional<DateTime> Parse(std::string_view text);

    // The calendar day as a day count (days since 1970-01-01 of the proleptic calendar).
    std::int64_t DayNumber() const;
    bool SameDay(const DateTime& other) const { return DayNumber() == other.DayNumber(); }
    // Whole calendar days from the day of `from` to the day of `to` (negative when `to` is earlier).
    static std::int64_t DaysBetween(const DateTime& from, const DateTime& to) {
        return to.DayNumber() - from.DayNumber();
    }
    // Whether every field is in range (a real calendar date, 00:00:00 to 23:59:59.999).
    bool IsValid() const;

    auto operator<=>(const DateTime&) const = default;
};

// A DateTime is a JSON string in the stored form; anything else is a JsonReadError.
void to_json(Json::Json& j, const DateTime& d);
void from_json(const Json::Json& j, DateTime& d);
// Json::ReadField for a date-time field (ReadField itself takes records as JSON objects).
void ReadDateTimeField(const Json::Json& obj, const char* key, DateTime& field);

}  // namespace Quorvel::Utility

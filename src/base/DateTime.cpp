/*
 * Converts between clock time, local date and time fields, and the fixed 19-character text that
 * the JSON functions read and write. Now asks a replaceable source first and falls back to the
 * system clock; that source is a static behind a mutex. Parse checks the separators, then the
 * digits, then the ranges through IsValid, and from_json turns a refusal into an exception. Day
 * arithmetic rests on DayNumber and so ignores the time of day.
 */
#include "base/DateTime.h"

#include <ctime>
#include <mutex>

namespace Quorvel::Utility {
namespace {

std::mutex& SourceMutex() {
    static std::mutex m;
    return m;
}
std::function<DateTime()>& Source() {
    static std::function<DateTime()> source;
    return source;
}

// The caller must make sure that pos + count lies within text. `out` is set only when every
// character is a digit.
bool ReadDigits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    int v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Fills from the right, which gives the leading zeros: 7 at width 2 is "07". Digits beyond the
// width are lost, and value must not be negative nor width exceed the buffer's 8.
void Put(std::string& out, int value, int width) {
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(buf, static_cast<std::size_t>(width));
}

}  // namespace

DateTime DateTime::FromTimePoint(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    std::time_t secs = system_clock::to_time_t(t);
    // Filled by the platform's reentrant call, since plain localtime returns a buffer shared
    // between threads.
    std::tm tm{};
#if defined(_WIN32)
    localtime_s(&tm, &secs);
#else
    localtime_r(&secs, &tm);
#endif
    auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
    // The remainder keeps the sign of the count, so -1 becomes 999 and the field stays within 0 to
    // 999.
    if (ms < 0) ms += 1000;
    DateTime d;
    // tm counts years from 1900 and months from 0: 124 and 2 mean March 2024.
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second is stored as :59
    d.millisecond = static_cast<int>(ms);
    return d;
}

DateTime DateTime::Now() {
    std::function<DateTime()> source;
    {
        // Copied under the lock but called after its release, so a source may itself call Now or
        // SetNowSource without a deadlock.
        std::lock_guard lock(SourceMutex());
        source = Source();
    }
    if (source) return source();
    return FromTimePoint(std::chrono::system_clock::now());
}

void DateTime::SetNowSource(std::function<DateTime()> source) {
    std::lock_guard lock(SourceMutex());
    Source() = std::move(source);
}

std::string DateTime::ToString() const {
    std::string s;
    s.reserve(19);
    Put(s, month, 2);
    s += '/';
    Put(s, day, 2);
    s += '/';
    Put(s, year, 4);
    s += ' ';
    Put(s, hour, 2);
    s += ':';
    Put(s, minute, 2);
    s += ':';
    Put(s, second, 2);
    return s;
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
    // MM/dd/yyyy HH:mm:ss
    if (text.size() != 19 || text[2] != '/' || text[5] != '/' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    DateTime d;
    // The length check above makes these fixed offsets valid.
    if (!ReadDigits(text, 0, 2, d.month) || !ReadDigits(text, 3, 2, d.day) ||
        !ReadDigits(text, 6, 4, d.year) || !ReadDigits(text, 11, 2, d.hour) ||
        !ReadDigits(text, 14, 2, d.minute) || !ReadDigits(text, 17, 2, d.second))
        return std::nullopt;
    // Digits alone would let "02/30/2024" or hour 24 through.
    if (!d.IsValid()) return std::nullopt;
    return d;
}

bool DateTime::IsValid() const {
    using namespace std::chrono;
    if (year < 1 || year > 9999) return false;
    year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                       std::chrono::day{static_cast<unsigned>(day)}};
    // ymd.ok() brings in month lengths and leap years: February 29 passes in 2024 but not in 2023.
    return month >= 1 && month <= 12 && day >= 1 && ymd.ok() && hour >= 0 && hour <= 23 &&
           minute >= 0 && minute <= 59 && second >= 0 && second <= 59 && millisecond >= 0 &&
           millisecond <= 999;
}

// Expects a real date; 1970-01-02 gives 1, and earlier days than 1970-01-01 are negative.
std::int64_t DateTime::DayNumber() const {
    using namespace std::chrono;
    year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                       std::chrono::day{static_cast<unsigned>(day)}};
    return sys_days{ymd}.time_since_epoch().count();
}

void to_json(Json::Json& j, const DateTime& d) { j = d.ToString(); }

void from_json(const Json::Json& j, DateTime& d) {
    if (!j.is_string()) throw Json::JsonReadError("date-time: expected a string");
    // Parsed into a separate value, so d keeps its old contents when the text is refused.
    auto parsed = DateTime::Parse(j.get_ref<const std::string&>());
    if (!parsed) throw Json::JsonReadError("date-time: not MM/dd/yyyy HH:mm:ss");
    d = *parsed;
}

void ReadDateTimeField(const Json::Json& obj, const char* key, DateTime& field) {
    auto it = obj.find(key);
    // A missing key is no error: the field keeps the value it had, such as its default.
    if (it == obj.end()) return;
    if (!it->is_string()) throw Json::JsonReadError(std::string(key) + ": expected a date-time string");
    from_json(*it, field);
}

}  // namespace Quorvel::Utility

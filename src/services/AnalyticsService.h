#pragma once
// The analytics service the game reports to, with the service's own predefined event and
// parameter names (the game defines none of its own), and the desktop sink: one JSON line per
// event in a file of the data directory.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/services/DataLayout.h"

namespace Quorvel::Module {

// Result of the service's start-up check of what it depends on.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};
const char* DependencyStatusName(DependencyStatus s);

// The service's predefined names.
namespace AnalyticsNames {
inline constexpr const char* EventLogin = "login";
inline constexpr const char* EventLevelStart = "level_start";
inline constexpr const char* EventLevelEnd = "level_end";
inline constexpr const char* EventTutorialBegin = "tutorial_begin";
inline constexpr const char* EventAddToWishlist = "add_to_wishlist";
inline constexpr const char* ParameterLevelName = "level_name";
inline constexpr const char* ParameterLevel = "level";
inline constexpr const char* ParameterFlightNumber = "flight_number";
inline constexpr const char* ParameterCoupon = "coupon";
}  // namespace AnalyticsNames

struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, std::int64_t> value;
};

class IAnalyticsService {
public:
    virtual ~IAnalyticsService() = default;
    // Checks (and where it can, repairs) what the service needs. `done` may run on another thread.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
    // Records one event; only called after the check reported Available. Main thread.
    virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
};

// Desktop sink: appends {"time": ..., "event": ..., "params": {...}} lines to
// <data directory>/analytics.jsonl. The check runs on a worker thread and makes sure the file can
// be written. A file above MaxFileBytes is moved aside to analytics.1.jsonl (replacing the older
// one) before the next line, so the log never grows without bound.
class FileAnalyticsService : public IAnalyticsService {
public:
    static constexpr const char* FileName = Engine::DataLayout::AnalyticsFileName;
    static constexpr const char* OldFileName = "analytics.1.jsonl";
    static constexpr std::uintmax_t MaxFileBytes = 1u << 20;

    explicit FileAnalyticsService(std::string dataDirectory);
    // Waits for a check that is still running.
    ~FileAnalyticsService() override;

    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;

    std::string FilePath() const { return directory_ + "/" + FileName; }
    // One line of the file (without its line break).
    static std::string FormatLine(const std::string& name, const std::vector<AnalyticsParameter>& parameters);

private:
    std::string directory_;
    std::mutex mutex_;
    std::thread check_;
};

}  // namespace Quorvel::Module

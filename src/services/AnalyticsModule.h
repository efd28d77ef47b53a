#pragma once
// Usage reports: logins and, per picture, its start, the first picture ever started, its quit and
// a dislike. Nothing is reported until the analytics service has confirmed at start that it is
// usable; reports made before that, or after a failed check, are dropped without a trace.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/Singleton.h"
#include "services/AnalyticsService.h"

namespace Quorvel::Module {

class AnalyticsModule : public Singleton<AnalyticsModule> {
public:
    AnalyticsModule() = default;

    // Starts the service's dependency check once (the desktop sink unless SetService chose
    // another); its completion, possibly on another thread, sets isInited when it succeeded.
    void Init();
    // The service to report to; set before Init.
    void SetService(std::shared_ptr<IAnalyticsService> service);

    void ReportLogin();
    // `level`: picture id; `progress`: percent done; `costTime`: seconds spent; `costTips`: hints
    // used (both -1 when the picture has no progress record).
    void ReportLevelStart(const std::string& level, std::int64_t progress, std::int64_t costTime, std::int64_t costTips);
    void ReportLevelQuit(const std::string& level, std::int64_t progress, std::int64_t costTime, std::int64_t costTips);
    void ReportFirstLevelStart(const std::string& level);
    void ReportDontLike(const std::string& level, std::int64_t progress, std::int64_t costTime, std::int64_t costTips);

    // Set once the service reported itself usable (written by the check's completion).
    std::atomic<bool> isInited{false};

private:
    void Send(const char* event, std::vector<AnalyticsParameter> parameters);
    static std::vector<AnalyticsParameter> LevelParameters(const std::string& level, std::int64_t progress,
                                                           std::int64_t costTime, std::int64_t costTips);
    // Published to the main thread by isInited.
    IAnalyticsService* instance_ = nullptr;
    bool checkStarted_ = false;
    // Last member: destroyed first, so a check still running finishes before the rest goes.
    std::shared_ptr<IAnalyticsService> service_;
};

}  // namespace Quorvel::Module

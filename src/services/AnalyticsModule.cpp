/*
 * Turns game moments into analytics events and passes them to a service once its dependency check
 * has succeeded. Init starts that check; until it reports success, Send drops events instead of
 * queueing them.
 */
#include "services/AnalyticsModule.h"

#include "engine/Log.h"
#include "engine/services/Services.h"

namespace Quorvel::Module {

namespace N = AnalyticsNames;

// Call before Init, which keeps a raw pointer to the service held at that moment and sends events
// there.
void AnalyticsModule::SetService(std::shared_ptr<IAnalyticsService> service) { service_ = std::move(service); }

void AnalyticsModule::Init() {
    // A second call does nothing, even while the check is running or after it has failed.
    if (isInited.load(std::memory_order_acquire) || checkStarted_) return;
    checkStarted_ = true;
    if (!service_) {
        service_ = std::make_shared<FileAnalyticsService>(Engine::Services::Get().System().DataDirectory());
    }
    IAnalyticsService* service = service_.get();
    service_->CheckAndFixDependenciesAsync([this, service](DependencyStatus status) {
        if (status == DependencyStatus::Available) {
            // Set before the release store, so a thread that sees isInited true in Send also sees
            // this pointer.
            instance_ = service;
            isInited.store(true, std::memory_order_release);
        } else {
            Engine::LogError(std::string("[AnalyticsModule] Could not resolve all dependencies: ") +
                             DependencyStatusName(status));
        }
    });
}

void AnalyticsModule::Send(const char* event, std::vector<AnalyticsParameter> parameters) {
    if (!isInited.load(std::memory_order_acquire)) return;
    instance_->LogEvent(event, parameters);
}

std::vector<AnalyticsParameter> AnalyticsModule::LevelParameters(const std::string& level, std::int64_t progress,
                                                                 std::int64_t costTime, std::int64_t costTips) {
    // The time spent travels under the flight number parameter and the tips used under the coupon
    // one; whoever reads the data must map them back.
    return {{N::ParameterLevelName, level},
            {N::ParameterLevel, progress},
            {N::ParameterFlightNumber, costTime},
            {N::ParameterCoupon, costTips}};
}

void AnalyticsModule::ReportLogin() { Send(N::EventLogin, {}); }

void AnalyticsModule::ReportLevelStart(const std::string& level, std::int64_t progress, std::int64_t costTime,
                                       std::int64_t costTips) {
    Send(N::EventLevelStart, LevelParameters(level, progress, costTime, costTips));
}

void AnalyticsModule::ReportLevelQuit(const std::string& level, std::int64_t progress, std::int64_t costTime,
                                      std::int64_t costTips) {
    // Quitting is logged as a level end, with the progress reached.
    Send(N::EventLevelEnd, LevelParameters(level, progress, costTime, costTips));
}

void AnalyticsModule::ReportFirstLevelStart(const std::string& level) {
    Send(N::EventTutorialBegin, {{N::ParameterLevelName, level}});
}

void AnalyticsModule::ReportDontLike(const std::string& level, std::int64_t progress, std::int64_t costTime,
                                     std::int64_t costTips) {
    // A dislike is logged as the add-to-wishlist event.
    Send(N::EventAddToWishlist, LevelParameters(level, progress, costTime, costTips));
}

}  // namespace Quorvel::Module

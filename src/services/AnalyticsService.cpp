/*
 * Turns events into JSON text and appends them to a log file that is opened and closed again for
 * each line. The start-up check runs on a thread owned by the service, tries the same open that
 * logging uses, and hands its verdict to the callback from that thread. Checking and logging hold
 * the same mutex while they touch the file. A failed write ends in a warning; the caller is not
 * told.
 */
#include "services/AnalyticsService.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/Log.h"

namespace Quorvel::Module {

const char* DependencyStatusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "Unknown";
}

namespace {

std::string UtcNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[64];  // room for any int the fields could hold, so nothing is ever cut
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

// Never through a link: the events are the data directory's own file.
std::FILE* OpenForAppend(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "ab");
    // fdopen takes over the descriptor only when it succeeds; after a failure it is still ours to
    // close.
    if (!f) ::close(fd);
    return f;
}

bool AppendLine(const std::string& path, const std::string& line) {
    std::FILE* f = OpenForAppend(path);
    if (!f) return false;
    // One write per line: a reader never sees half an event, even with an interrupted program.
    const std::string text = line + "\n";
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose flushes what fwrite left in the buffer, so a full disk may show only here. It stands
    // first in the test so that the file is closed after a short write too.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

FileAnalyticsService::FileAnalyticsService(std::string dataDirectory) : directory_(std::move(dataDirectory)) {}

FileAnalyticsService::~FileAnalyticsService() {
    // The worker uses this object's members, and destroying a thread that is still joinable would
    // end the program.
    if (check_.joinable()) check_.join();
}

void FileAnalyticsService::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    if (check_.joinable()) check_.join();
    check_ = std::thread([this, done = std::move(done)] {
        DependencyStatus status = DependencyStatus::Available;
        {
            std::lock_guard lock(mutex_);
            std::error_code ec;
            // Without this test an empty directory would put the file at the root of the file
            // system.
            if (directory_.empty()) {
                status = DependencyStatus::UnavailableMissing;
            } else {
                // The error code is not looked at: if the directory cannot be made, the open below
                // fails and sets the status.
                std::filesystem::create_directories(directory_, ec);
                // Opening for append creates the file and proves it can be written.
                std::FILE* f = OpenForAppend(FilePath());
                if (f) {
                    std::fclose(f);
                } else {
                    status = DependencyStatus::UnavailablePermission;
                }
            }
        }
        // Called with the mutex released, so a callback that logs an event at once does not
        // deadlock.
        done(status);
    });
}

std::string FileAnalyticsService::FormatLine(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    nlohmann::ordered_json j;
    j["time"] = UtcNow();
    j["event"] = name;
    // Starts as an object, so an event without parameters gives {} and not null.
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& p : parameters) {
        if (const auto* s = std::get_if<std::string>(&p.value)) {
            params[p.name] = *s;
        } else {
            params[p.name] = std::get<std::int64_t>(p.value);
        }
    }
    j["params"] = std::move(params);
    // Level ids are checked elsewhere, but a bad byte must not make the whole line unreadable.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void FileAnalyticsService::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    std::lock_guard lock(mutex_);
    const std::string path = FilePath();
    std::error_code ec;
    // On failure file_size returns the largest possible value, which passes the size test; !ec,
    // read after the call, keeps a missing file from being renamed. The size is taken before the
    // append, so a file of exactly 1,048,576 bytes still gets one more line and is moved at the
    // next event.
    if (std::filesystem::file_size(path, ec) > MaxFileBytes && !ec) {
        std::filesystem::rename(path, directory_ + "/" + OldFileName, ec);
    }
    if (!AppendLine(path, FormatLine(name, parameters))) {
        Engine::LogWarning("[AnalyticsModule] cannot write " + path);
    }
}

}  // namespace Quorvel::Module

/*
 * Loads the whole JSON object into a map at construction and answers lookups from that map alone.
 * Setters and deletions change the map and raise dirty_ only when something really differs; the
 * file is written later, from Poll, Save or the destructor. A failed write leaves dirty_ set and
 * starts a short pause that Poll observes before it tries again.
 */
#include "engine/services/Preferences.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <limits>

#include "engine/Idle.h"
#include "engine/Log.h"
#include "base/FileSystem.h"
#include "engine/services/ReadCaps.h"

namespace Quorvel::Engine {

JsonPreferences::JsonPreferences(std::string directory) : path_(std::move(directory)) {
    // An empty directory gives a bare file name, relative to the working directory.
    if (!path_.empty() && path_.back() != '/') path_ += '/';
    path_ += kFileName;
    Load();
}

JsonPreferences::~JsonPreferences() {
    if (dirty_) Save();
}

void JsonPreferences::Load() {
    if (!FileSystem::FileExists(path_)) return;
    std::error_code ec;
    // The cap is exclusive: a file of exactly 262144 bytes is still read. When the size can't be
    // had, ec is set and the read below reports its own error.
    if (const auto size = std::filesystem::file_size(path_, ec); !ec && size > ReadCaps::PreferencesBytes) {
        LogWarning("[Preferences] " + path_ + " has " + std::to_string(size) + " bytes, more than " +
                   std::to_string(ReadCaps::PreferencesBytes) + ": not read");
        return;
    }
    std::string error;
    auto text = FileSystem::ReadText(path_, &error);
    if (!text) {
        LogWarning("[Preferences] cannot read " + path_ + ": " + error);
        return;
    }
    // With exceptions switched off, malformed text comes back as a discarded value, which the next
    // test catches.
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        LogWarning("[Preferences] " + path_ + " is not a JSON object; starting empty");
        return;
    }
    for (auto& [key, value] : doc.items()) {
        // The unsigned test must come before the signed conversion: 18446744073709551615 would
        // turn into -1 there and pass the range check. Integers outside int end at the warning
        // below.
        if (value.is_number_integer() && !(value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))) {
            const auto v = value.get<std::int64_t>();
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                values_[key] = static_cast<int>(v);
                continue;
            }
        } else if (value.is_string()) {
            values_[key] = value.get<std::string>();
            continue;
        }
        LogWarning("[Preferences] skipping key " + key + " of unexpected type");
    }
}

bool JsonPreferences::HasKey(const std::string& key) const {
    return values_.count(key) != 0;
}

std::optional<int> JsonPreferences::FindInt(const std::string& key) const {
    auto it = values_.find(key);
    // The type test comes first because std::get throws when the variant holds the other type.
    if (it == values_.end() || !std::holds_alternative<int>(it->second)) return std::nullopt;
    return std::get<int>(it->second);
}

std::optional<std::string> JsonPreferences::FindString(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<std::string>(it->second))
        return std::nullopt;
    return std::get<std::string>(it->second);
}

void JsonPreferences::SetInt(const std::string& key, int value) {
    auto it = values_.find(key);
    // Variants are equal only when type and value both match, so setting 5 over the string "5" is
    // a change, while 5 over 5 causes no write.
    if (it != values_.end() && it->second == std::variant<int, std::string>(value)) return;
    values_[key] = value;
    dirty_ = true;
}

void JsonPreferences::SetString(const std::string& key, const std::string& value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == std::variant<int, std::string>(value)) return;
    values_[key] = value;
    dirty_ = true;
}

void JsonPreferences::DeleteKey(const std::string& key) {
    if (values_.erase(key)) dirty_ = true;
}

void JsonPreferences::DeleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

bool JsonPreferences::Save() {
    if (!dirty_) return true;
    // Starting from an object makes an empty store write {}, which Load accepts; a default json
    // value would be null.
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        if (std::holds_alternative<int>(value)) {
            doc[key] = std::get<int>(value);
        } else {
            doc[key] = std::get<std::string>(value);
        }
    }
    std::string error;
    // The replace handler substitutes invalid UTF-8 in a string, where the default handler would
    // throw.
    if (!FileSystem::WriteTextAtomic(
            path_, doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), &error)) {
        // Log once per failing streak, not every frame.
        if (!lastSaveFailed_) LogError("[Preferences] cannot save " + path_ + ": " + error);
        lastSaveFailed_ = true;
        // Only Poll waits for this time; a direct Save tries at once.
        retryAfter_ = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        return false;
    }
    lastSaveFailed_ = false;
    dirty_ = false;
    return true;
}

void JsonPreferences::Poll() {
    // After a failure, retry now and then rather than every frame.
    if (dirty_ && (!lastSaveFailed_ || std::chrono::steady_clock::now() >= retryAfter_)) Save();
    // Still dirty here means a save has failed, so the wake is asked for when the retry falls due:
    // 0.5 s after the failure, about 1.5 s remain.
    if (dirty_) Idle::WakeIn(std::chrono::duration<double>(retryAfter_ - std::chrono::steady_clock::now()).count());
}

}  // namespace Quorvel::Engine

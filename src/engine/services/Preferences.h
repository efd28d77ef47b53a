#pragma once
// A key/value store of integers and strings, kept as one JSON object in a file. Changes are written
// at the next Poll (several changes in one frame make one write), on Save(), and on destruction;
// every write is atomic, so a failed write keeps the previous file and the change stays pending.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "engine/services/DataLayout.h"
#include "engine/services/ServicePoll.h"

namespace Quorvel::Engine {

class IPreferences {
public:
    virtual ~IPreferences() = default;
    virtual bool HasKey(const std::string& key) const = 0;
    // Nothing when the key is absent or holds a string.
    virtual std::optional<int> FindInt(const std::string& key) const = 0;
    // Nothing when the key is absent or holds an integer.
    virtual std::optional<std::string> FindString(const std::string& key) const = 0;
    int GetInt(const std::string& key, int fallback = 0) const {
        return FindInt(key).value_or(fallback);
    }
    std::string GetString(const std::string& key, const std::string& fallback = {}) const {
        return FindString(key).value_or(fallback);
    }
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Writes pending changes now; true when the file holds them.
    virtual bool Save() = 0;
};

class JsonPreferences : public IPreferences, public Pollable {
public:
    static constexpr const char* kFileName = DataLayout::PrefsFileName;
    // Reads `directory`/prefs.json; a missing file is an empty store, an unreadable one is logged
    // and left in place until the first change overwrites it.
    explicit JsonPreferences(std::string directory);
    ~JsonPreferences() override;

    bool HasKey(const std::string& key) const override;
    std::optional<int> FindInt(const std::string& key) const override;
    std::optional<std::string> FindString(const std::string& key) const override;
    void SetInt(const std::string& key, int value) override;
    void SetString(const std::string& key, const std::string& value) override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    bool Save() override;
    void Poll() override;

    const std::string& FilePath() const { return path_; }
    bool Dirty() const { return dirty_; }

private:
    void Load();
    std::string path_;
    std::map<std::string, std::variant<int, std::string>> values_;
    bool dirty_ = false;
    bool lastSaveFailed_ = false;
    std::chrono::steady_clock::time_point retryAfter_{};
};

}  // namespace Quorvel::Engine

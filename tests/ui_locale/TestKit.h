#pragma once
// Small helpers shared by the localisation and device-service tests: a temporary directory, real
// zip archives written with libzip, captured log lines, and an installed engine-services set.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/services/Services.h"

namespace QuorvelTest {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("quorvel-uikit-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes a zip archive whose entries are `entries` (name -> bytes), as the shipped bundles are.
inline void WriteZip(const std::string& path, const std::map<std::string, std::string>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr) << "zip_open " << path << " failed: " << err;
    // libzip reads the sources when the archive is closed: keep the bytes alive until then.
    std::vector<std::string> keep;
    keep.reserve(entries.size());
    for (const auto& [name, bytes] : entries) {
        keep.push_back(bytes);
        zip_source_t* src = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
        ASSERT_NE(src, nullptr);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0) << zip_strerror(z);
    }
    ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
}

// A mono 16-bit PCM WAV file of a soft tone, `seconds` long.
inline std::string MakeWav(double seconds, int rate = 22050) {
    const std::uint32_t samples = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t dataBytes = samples * 2;
    std::string w;
    auto u32 = [&w](std::uint32_t v) { for (int i = 0; i < 4; ++i) w += static_cast<char>((v >> (8 * i)) & 255); };
    auto u16 = [&w](std::uint16_t v) { w += static_cast<char>(v & 255); w += static_cast<char>(v >> 8); };
    w += "RIFF";
    u32(36 + dataBytes);
    w += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    w += "data";
    u32(dataBytes);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / rate;
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(3000 * __builtin_sin(2 * 3.14159265 * 440 * t))));
    }
    return w;
}

// Captures every log line while alive.
class LogCapture {
public:
    LogCapture() {
        Quorvel::Engine::SetLogSink([this](Quorvel::Engine::LogLevel level, std::string_view line) {
            std::lock_guard g(m_);
            lines_.push_back({level, std::string(line)});
        });
    }
    ~LogCapture() { Quorvel::Engine::SetLogSink({}); }
    struct Line {
        Quorvel::Engine::LogLevel level;
        std::string text;
    };
    std::vector<Line> Lines() const {
        std::lock_guard g(m_);
        return lines_;
    }
    int Count(Quorvel::Engine::LogLevel level, const std::string& text) const {
        int n = 0;
        for (const auto& l : Lines()) n += (l.level == level && l.text == text);
        return n;
    }
    int CountContaining(Quorvel::Engine::LogLevel level, const std::string& part) const {
        int n = 0;
        for (const auto& l : Lines()) n += (l.level == level && l.text.find(part) != std::string::npos);
        return n;
    }
    void Clear() {
        std::lock_guard g(m_);
        lines_.clear();
    }

private:
    mutable std::mutex m_;
    std::vector<Line> lines_;
};

// A system whose language and data directory the test chooses; everything else is the desktop's.
class FakeSystem : public Quorvel::Engine::DesktopSystemInfo {
public:
    explicit FakeSystem(std::string dataDir) : DesktopSystemInfo(std::move(dataDir)) {}
    std::vector<Quorvel::Engine::SystemLocale> PreferredLocales() const override { return locales; }
    std::vector<Quorvel::Engine::SystemLocale> locales{{"en", "US"}};
};

// Installs a services set over `dir`: shipped bundles in dir/assets, data (and preferences) in
// dir/data. Uninstalled (preferences saved) when it goes.
class InstalledServices {
public:
    explicit InstalledServices(const TempDir& dir) {
        std::filesystem::create_directories(dir.Path() / "assets");
        std::filesystem::create_directories(dir.Path() / "data");
        auto s = std::make_unique<Quorvel::Engine::Services>();
        system = std::make_shared<FakeSystem>((dir.Path() / "data").string());
        s->system = system;
        s->prefs = std::make_shared<Quorvel::Engine::JsonPreferences>((dir.Path() / "data").string());
        s->assets = std::make_shared<Quorvel::Engine::AssetLibrary>((dir.Path() / "assets").string());
        Quorvel::Engine::Services::Install(std::move(s));
    }
    ~InstalledServices() { Quorvel::Engine::Services::Uninstall(); }
    std::shared_ptr<FakeSystem> system;
};

}  // namespace QuorvelTest

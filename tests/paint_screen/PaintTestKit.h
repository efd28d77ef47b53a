#pragma once
// Helpers of the paint screen tests: a temporary directory, a system whose screen, memory and
// network the test chooses, real zip archives, and small real level packages made from a plan of
// zones (colour, grey and zone pictures, mark file, inner and outer password-protected zips).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/Zip.h"
#include "engine/Log.h"
#include "base/Image.h"
#include "engine/services/Services.h"
#include "frame/RuntimeDef.h"
#include "paint/model/PaintMarkData.h"
#include "content/PngUtility.h"
#include "LevelFactory.h"

namespace PaintTest {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("quorvel-paint-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Files directly in a directory (not in its sub-directories).
inline int CountFiles(const fs::path& dir) {
    std::error_code ec;
    int n = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) ++n;
    return n;
}

// A device the test describes: screen, memory, network; data directory in the temp dir.
class FakeSystem : public Quorvel::Engine::DesktopSystemInfo {
public:
    explicit FakeSystem(std::string dataDir) : DesktopSystemInfo(std::move(dataDir)) {}
    Quorvel::Engine::ScreenInfo Screen() const override { return screen; }
    int SystemRamMB() const override { return ramMB; }
    bool IsNetworkReachable() const override { return online; }
    Quorvel::Engine::ScreenInfo screen{1080, 1920, 420, true};
    int ramMB = 8192;
    bool online = true;
};

// The desktop services over dir/data and dir/assets, with the fake system; uninstalled at the end.
class InstalledServices {
public:
    explicit InstalledServices(const TempDir& dir) {
        fs::create_directories(dir.Path() / "assets");
        fs::create_directories(dir.Path() / "data");
        Quorvel::Engine::ServicesConfig cfg;
        cfg.dataDirectory = (dir.Path() / "data").string();
        cfg.assetsDirectory = (dir.Path() / "assets").string();
        auto s = Quorvel::Engine::Services::CreateDesktop(cfg);
        system = std::make_shared<FakeSystem>(cfg.dataDirectory);
        s->system = system;
        Quorvel::Engine::Services::Install(std::move(s));
    }
    ~InstalledServices() { Quorvel::Engine::Services::Uninstall(); }
    std::shared_ptr<FakeSystem> system;
};

// Captures log lines while alive.
class LogCapture {
public:
    LogCapture() {
        Quorvel::Engine::SetLogSink([this](Quorvel::Engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { Quorvel::Engine::SetLogSink({}); }
    bool Contains(const std::string& part) const {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
};

}  // namespace PaintTest

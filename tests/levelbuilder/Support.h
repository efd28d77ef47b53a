#pragma once
// Shared helpers of the level builder tests: a temporary folder and small drawings.
#include <filesystem>
#include <random>
#include <string>

#include "pipeline/Raster.h"

namespace LevelBuilderTest {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("quorvel-lb-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& s) const { return path_ / s; }

private:
    std::filesystem::path path_;
};

// A flat drawing: a sky, a sun, hills and a house, with a thin dark stroke and tiny specks that
// must not become zones of their own.
inline std::string SampleSvg() {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
  <rect width="100" height="100" fill="#BBDEFB"/>
  <circle cx="80" cy="20" r="11" fill="#FFD54F"/>
  <path d="M0 70 Q30 55 60 68 T100 64 V100 H0 Z" fill="#81C784"/>
  <rect x="20" y="45" width="28" height="26" fill="#EF9A9A"/>
  <polygon points="16,46 34,30 52,46" fill="#8D6E63"/>
  <rect x="29" y="56" width="9" height="15" fill="#5D4037"/>
  <line x1="-1" y1="90.4" x2="101" y2="83.6" stroke="#263238" stroke-width="0.5"/>
  <circle cx="10" cy="10" r="0.4" fill="#E91E63"/>
  <circle cx="60" cy="12" r="0.5" fill="#FFFFFF"/>
</svg>)";
}

inline std::size_t CountFiles(const std::filesystem::path& dir) {
    std::size_t n = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

}  // namespace LevelBuilderTest

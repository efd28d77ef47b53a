/*
 * Puts a fuzz input into a file for parsers that open by path, with one file per suffix that the
 * next call overwrites, so a caller must finish with one input before writing another.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace QuorvelFuzz {

const std::string& WriteInput(const std::uint8_t* data, std::size_t size, const char* suffix) {
    static std::map<std::string, std::string> paths;
    std::string& path = paths[suffix];
    if (path.empty()) {
        std::error_code ec;
        const std::filesystem::path shm = "/dev/shm";
        const auto dir = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
        path = (dir / ("quorvel-fuzz-" + std::to_string(getpid()) + suffix)).string();
        // Registered after the static map is constructed, so it runs before the map is destroyed.
        std::atexit([] {
            for (auto& [s, p] : paths) std::remove(p.c_str());
        });
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace QuorvelFuzz

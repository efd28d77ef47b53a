#pragma once
// A zip archive written byte for byte the same from the same entries, so the catalogue build is
// reproducible: every entry carries one fixed time, and with a password the entries are WinZip
// AES-256 (AE-2) whose salt comes from the password, name and content instead of chance. The game
// reads these archives like any other zip.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::LevelBuilder {

class StableZip {
public:
    // An empty password writes plain entries.
    explicit StableZip(std::string password = {}) : password_(std::move(password)) {}
    // `deflate`: raw deflate at the best level, otherwise stored.
    void AddBytes(const std::string& name, std::string_view data, bool deflate);
    void AddDirectory(const std::string& name);
    std::vector<std::uint8_t> Finish();

private:
    struct Entry {
        std::string name;
        std::uint32_t offset = 0, packed = 0, size = 0, crc = 0;
        std::uint16_t method = 0, flags = 0;
        bool directory = false, deflated = false;
    };
    std::string password_;
    std::vector<std::uint8_t> out_;
    std::vector<Entry> entries_;
};

}  // namespace Quorvel::LevelBuilder

#pragma once
// Level packages: an outer zip holding <level>.dat, itself a zip holding <level>/ with the four
// picture files, each layer under its own password (AES-256 by default, traditional PKWARE on
// request). Opening a package here takes the same steps as the game.
#include <filesystem>
#include <string>
#include <vector>

#include "Level.h"
#include "Validate.h"

namespace Quorvel::LevelBuilder {

struct PackOptions {
    bool pkware = false;     // traditional PKWARE instead of AES-256
    std::string outerPw;     // empty: the game's setting (PackagePasswords::Outter)
    std::string innerPw;     // empty: the game's setting (PackagePasswords::Inner)
};

std::vector<std::uint8_t> PackLevel(const LevelFiles& files, const std::string& id, const PackOptions& options);
// Reads a level folder (<dir> named after the level) back into files.
LevelFiles ReadLevelFiles(const std::filesystem::path& dir, std::string& id);

// Opens a package file: outer layer, inner layer, the four files. Throws BuildError saying which
// layer failed (missing entry, wrong password, damaged data).
LevelFiles UnpackLevel(const std::filesystem::path& package, const std::string& id, const PackOptions& options);

// Decodes the pictures the way the game does (by content) and parses the mark file.
struct OpenedLevel {
    LevelImages images;
    GamePlay::PaintMarkData mark;
};
OpenedLevel OpenLevel(const LevelFiles& files, const std::string& id);

// Every problem of one package, each line naming the package; empty when it is sound. With
// `measures`, also measures its art (left as it was when the package does not open).
std::vector<std::string> ValidatePackage(const std::filesystem::path& package, const PackOptions& options,
                                         ArtMeasures* measures = nullptr);

}  // namespace Quorvel::LevelBuilder

#pragma once
// What leaves the build: the asset archives (zip files whose entry names are the asset names, with
// no extension and no folder), and the static tree of the content endpoint.
#include <filesystem>
#include <string>
#include <vector>

#include "Catalogue.h"

namespace Quorvel::LevelBuilder {

// Asset name of a file: its name without the extension. Throws for a name that breaks the id rule.
std::string AssetName(const std::filesystem::path& file);

// Every file below the folders (missing folders count as empty; README files and hidden files are
// left out) under its asset name. Two files with one asset name are an error.
std::vector<std::uint8_t> BundleDirectories(const std::vector<std::filesystem::path>& dirs);
// One asset per language: the UI table <ui>/<locale>.json merged with the catalogue table
// <catalogue>/<locale>.json; a key defined in both is an error.
std::vector<std::uint8_t> BundleStringTables(const std::filesystem::path& ui, const std::filesystem::path& catalogue);
// Asset name -> bytes of an archive made by the functions above.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> ReadBundle(const std::filesystem::path& bundle);

void MakeSoundFile(const std::filesystem::path& recipe, const std::filesystem::path& wav);

struct SiteLevel {
    std::string id;
    std::filesystem::path package;    // <id>.pdf
    std::filesystem::path thumbnail;  // <id>.jpg, 400 x 400
};

struct SiteInput {
    const Documents* documents = nullptr;
    std::vector<std::string> listIds;  // catalogue lists to serve
    std::vector<SiteLevel> levels;
};

// i/gc/gc.ck, i/gc/gc.dat, i/lc/<list>.ck, i/lc/<list>.dat, pdf/<level>/<level>.pdf and .jpg.
// The tree is written beside `dir` and swapped in whole, so a server never sees half of it.
void WriteSite(const SiteInput& input, const std::filesystem::path& dir);

}  // namespace Quorvel::LevelBuilder

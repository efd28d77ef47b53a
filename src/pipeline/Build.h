#pragma once
// The whole catalogue from assets/: every picture of the art list made into a level (in parallel,
// reusing the levels whose recipe and tool did not change), the catalogue documents, the four
// asset archives, the shipped packages, the endpoint tree and the contact sheets.
#include <filesystem>
#include <string>

namespace Quorvel::LevelBuilder {

struct BuildOptions {
    std::filesystem::path assets;    // the repository's assets/ folder
    std::filesystem::path emojiDir;  // the unpacked emoji package
    std::filesystem::path artDir;    // the other art sets (ComposeContext)
    std::filesystem::path out;       // receives assets/ (shipped files) and site/ (endpoint tree)
    std::filesystem::path work;      // level folders, previews, contact sheets; reused across runs
    int jobs = 0;                    // 0: one per core, as many as the free memory holds
    bool quiet = false;
};

void BuildCatalogue(const BuildOptions& options);

}  // namespace Quorvel::LevelBuilder

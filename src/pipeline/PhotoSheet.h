#pragma once
// The photo path measured on real photographs: each photo of a list made into a level twice, by
// the basic photo path and by the clean one, every package checked as `validate --against` checks
// it, and a contact sheet (photo, grey and colour of each) with the figures.
#include <filesystem>
#include <string>
#include <vector>

#include "Fidelity.h"

namespace Quorvel::LevelBuilder {

struct PhotoRun {
    std::string style;  // "basic" or "clean"
    PhotoDifference difference;
    ZoneFigures figures;
    std::vector<std::string> problems;
    std::filesystem::path package;
};

struct PhotoResult {
    std::string name, what, file;
    std::vector<PhotoRun> runs;
};

struct PhotoSheetOptions {
    std::filesystem::path list;      // photos.json: sources and photos
    std::filesystem::path photoDir;  // <photoDir>/<source>/<file>
    std::filesystem::path work;      // packages go here
    std::filesystem::path sheet;     // the contact sheet (PNG)
    int jobs = 0;
    int size = 2048;
};

std::vector<PhotoResult> ComparePhotoPaths(const PhotoSheetOptions& options);
// The figures as a Markdown table, one row for each photo and path.
std::string PhotoTable(const std::vector<PhotoResult>& results);

}  // namespace Quorvel::LevelBuilder

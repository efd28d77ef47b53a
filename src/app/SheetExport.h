#pragma once
// A picture of the game (shipped, downloaded or the player's own) as a colouring sheet: finds its
// package, downloads it when it is neither cached nor shipped, and hands its zones to the sheet.
#include <string>

#include "print/ColouringSheet.h"

namespace Quorvel {

struct SheetExportResult {
    bool ok = false;
    bool noPicture = false;  // neither cached, shipped, the player's own nor reachable
    std::string message;     // what went wrong, or where the sheet went
    Print::SheetResult sheet;
};

// `download`: ask the level-package endpoint when the picture is not on the machine (needs the
// engine's services; their requests are polled here until they end).
SheetExportResult ExportColouringSheet(const std::string& dataDir, const std::string& assetsDir,
                                       const std::string& level, const std::string& file,
                                       const Print::SheetOptions& options, bool download);

// --export-sheet ID FILE [--paper a4|letter] [--outline]: the exit code (0 written; 2 no such
// picture, a folder that takes no files or a file name that is neither .pdf nor .svg; 1 a failure
// while writing).
int ExportSheetCommand(const std::string& dataDir, const std::string& assetsDir, const std::string& level,
                       const std::string& file, const Print::SheetOptions& options);

// The title over a sheet and the line under it: where the picture's art comes from (the credits
// the build ships, or the player's own photo).
struct SheetCaption {
    std::string title, credit;
};
SheetCaption SheetCaptionOf(const std::string& assetsDir, const std::string& level);

// The picture notice's Print button writes its sheets through this.
void InstallSheetMaker();

}  // namespace Quorvel

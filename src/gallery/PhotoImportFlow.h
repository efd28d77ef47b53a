#pragma once
// Where a photo enters the game: a file dropped on the window, the "+" cell of the works panel
// (the desktop's file chooser) or --import FILE. The gallery opens the import window for it; a
// photo that arrives while another scene shows waits for the gallery.
#include <memory>
#include <string>

#include "print/PaletteFile.h"

namespace Quorvel::Engine {
class Node;
}

namespace Quorvel::Gallery {

// The file waiting for the gallery (empty: none).
std::string& PendingImport();
// Opens the import window now when the gallery shows, otherwise keeps the file for it.
void RequestPhotoImport(const std::string& path);
// Called by the gallery once it is built: opens the window for a waiting file.
void OpenPendingImport(Engine::Node* parent);
// The painter's own palette the import window reduces photos to (--palette FILE); none: the
// photo's own colours.
std::shared_ptr<const Print::Palette>& ImportPalette();
// The "+" cell: the desktop's file chooser, or a notice that files can be dropped on the window.
void ChoosePhotoToImport();

}  // namespace Quorvel::Gallery

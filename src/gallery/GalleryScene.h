#pragma once
// Scene 1: the gallery canvas with its tab bar (template "GalleryScene") and the canvas above it
// for windows and notices.
namespace Quorvel::Gallery {

void RegisterGalleryComponents();
// False when the templates are missing (logged).
bool BuildGalleryScene();

}  // namespace Quorvel::Gallery

#pragma once
// A photo-like test picture: soft colour fields, shading, edges and sensor noise, the same for a
// given seed. Used to measure and test the pipeline on camera-like input without shipping photos.
#include "Raster.h"

namespace Quorvel::LevelBuilder {

Image MakePhotoLike(int width, int height, unsigned seed);

}  // namespace Quorvel::LevelBuilder

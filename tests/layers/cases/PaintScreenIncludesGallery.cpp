// The paint screen and the gallery meet through GameModule and the bus: this must not compile.
#include "gallery/GalleryFlowCtrl.h"

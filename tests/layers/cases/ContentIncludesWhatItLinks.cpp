// Everything content links is in sight, down to the ground floor.
#include "base/JsonRead.h"
#include "base/ZoneColorCode.h"
#include "engine/Log.h"
#include "frame/GameModule.h"
#include "paint/model/PaintMarkData.h"
#include "pipeline/Level.h"

int ContentSeesItsLayers() { return Quorvel::Utility::ZoneColorCode::ZoneCodeStep; }

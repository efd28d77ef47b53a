// Registration of the engine's interactive components with the template registry.
#include "engine/Template.h"

namespace Quorvel::Engine {
void RegisterEngineComponentTypes() {}
}  // namespace Quorvel::Engine

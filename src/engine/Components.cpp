// Registration of the engine's interactive components with the template registry.
#include "engine/Template.h"
#include "engine/Gesture.h"
#include "engine/Particles.h"
#include "engine/Widgets.h"

namespace Quorvel::Engine {
// Each entry ties a name to a factory and to the typeid of the class the factory builds, so the
// string, the make_unique type and the typeid on one entry have to agree. The factories pass no
// arguments, so a class added here needs a default constructor. The lambdas capture nothing and
// stay usable after this function returns, and each call hands its caller a new object to own.
void RegisterEngineComponentTypes() {
    ComponentRegistry::Register("Button", [] { return std::make_unique<Button>(); }, typeid(Button));
    ComponentRegistry::Register("ScrollRect", [] { return std::make_unique<ScrollRect>(); }, typeid(ScrollRect));
    ComponentRegistry::Register("RecycledScroller", [] { return std::make_unique<RecycledScroller>(); },
                                typeid(RecycledScroller));
    ComponentRegistry::Register("RecycledCellView", [] { return std::make_unique<RecycledCellView>(); },
                                typeid(RecycledCellView));
    ComponentRegistry::Register("TapRecognizer", [] { return std::make_unique<TapRecognizer>(); }, typeid(TapRecognizer));
    ComponentRegistry::Register("LongPressRecognizer", [] { return std::make_unique<LongPressRecognizer>(); },
                                typeid(LongPressRecognizer));
    ComponentRegistry::Register("DragRecognizer", [] { return std::make_unique<DragRecognizer>(); }, typeid(DragRecognizer));
    ComponentRegistry::Register("ParticleBurst", [] { return std::make_unique<ParticleBurst>(); }, typeid(ParticleBurst));
    ComponentRegistry::Register("PanZoomCamera", [] { return std::make_unique<PanZoomCamera>(); }, typeid(PanZoomCamera));
}
}  // namespace Quorvel::Engine

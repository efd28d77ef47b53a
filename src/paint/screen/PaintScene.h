#pragma once
// Scene 2, the paint scene: the picture world ("PaintScene": camera, picture layers, labels,
// effects, PaintCtrl and PaintFlowCtrl) and the controls ("PaintUI": the overlay canvas with
// PaintUICtrl, the palette strip and the popup canvas), both made by the window factory from the
// template archive and wired together here.
#include <functional>
#include <string>

namespace Quorvel::Engine {
class Node;
}

namespace Quorvel::GamePlay {

class PaintCtrl;

// Registers the scene's component types with the template registry (a static library may drop
// registrations that no code names).
void RegisterPaintComponents();

// Builds the scene. False (logged) when a template is missing; nothing is left behind then.
bool BuildPaintScene();

// The paint controller of the scene that is open, if any.
PaintCtrl* CurrentPaintCtrl();

}  // namespace Quorvel::GamePlay

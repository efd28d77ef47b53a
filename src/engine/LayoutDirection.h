#pragma once
// Whether the screens read from the right. Under a right-to-left language every overlay canvas is
// laid out mirrored (Canvas::Layout flips its x axis), so anchors, pivots, positions, lists, grids,
// scrolling and pointer input all run from the right with no code of their own. Pictures and text
// are drawn the right way round inside their mirrored rectangles (Graphic::mirrorWithLayout);
// a node with keepLeftToRight lays its subtree out left to right where it stands.
#include <functional>

namespace Quorvel::Engine {

class LayoutDirection {
public:
    // The game tells the engine how to know the direction (the player's language); none: left to right.
    static void SetRightToLeftSource(std::function<bool()> source);
    static bool RightToLeft();
};

}  // namespace Quorvel::Engine

#pragma once
// The engine's sample screen: a gallery-like page with text in three scripts, a swipe pager of
// banners, a vertical recycled list of many rows and a popup with a scale entrance. Used by the
// screenshot tests and the list benchmark.
#include "engine/Graphics.h"
#include "engine/Node.h"
#include "engine/Widgets.h"
#include "ui/layout/ScrollRects.h"

namespace Showcase {

struct Scene {
    Quorvel::Engine::Node* canvas = nullptr;
    Quorvel::Engine::RecycledScroller* list = nullptr;
    Quorvel::Engine::RecycledScroller* pager = nullptr;
    Quorvel::UI::ScrollRectPage* pagerScroll = nullptr;
    Quorvel::Engine::Node* popupLayer = nullptr;
};

// Builds the screen under a new canvas root named "Canvas". rows: length of the list.
Scene Build(int rows = 10000);
// Opens the popup; its container grows from 0 to full size over `interval` seconds.
Quorvel::Engine::Node* ShowPopup(Scene& s, float interval = 0.2f);
// Index of the banner page showing.
int CurrentPage(const Scene& s);

}  // namespace Showcase

/*
 * Plays taps, drags, long presses, wheel turns and raw finger events into a headless app, then
 * reads back click counts, scroll offsets and camera state. The fixture builds a new app and
 * canvas for each test; the test adds its own nodes and steps a frame before it sends input. Input
 * comes in two forms: calls on the app that play a whole gesture, and calls on the event system
 * that place one finger at a time. Gesture calls on the app mostly use points with y down, while
 * raw events and queued drags use screen points with y up. Expected numbers follow from the 1080 x
 * 1920 screen, where one design unit is one pixel.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/Gesture.h"
#include "engine/Input.h"
#include "engine/Widgets.h"

using namespace Quorvel::Engine;

namespace {
// A node placed by its top-left corner in design units (y down), like the screenshots read.
Node* At(Node* parent, const char* name, float x, float y, float w, float h) {
    // Anchors and pivot all sit at the parent's top-left corner, so the offset is the distance
    // between the two top-left corners. Anchored y grows upward, hence the minus sign: y = 100
    // puts the node 100 units below the parent's top.
    Node* n = Node::Create(name, parent);
    n->anchorMin = n->anchorMax = {0, 1};
    n->pivot = {0, 1};
    n->anchoredPosition = {x, -y};
    n->sizeDelta = {w, h};
    return n;
}
// The button is always 300 x 120, so one placed at (100, 100) has its centre at (250, 160), the
// point the tests tap. The listener keeps the pointer to the counter, so the counter must live as
// long as clicks can arrive.
Button* MakeButton(Node* parent, const char* name, float x, float y, int* clicks) {
    Node* n = At(parent, name, x, y, 300, 120);
    n->AddComponent<Shape>()->cornerRadius = 24;
    auto* b = n->AddComponent<Button>();
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
}

// A list of equal rows whose count and size a test can change before ReloadData. The size runs
// along the scroll direction: a height in a vertical list, a width in a horizontal one. Lists are
// given its plain address, so it must stay alive while the app is stepped.
struct CountingSource : IRecycledListDataSource {
    int count = 10000;
    float size = 200;
    std::shared_ptr<Template> cell;
    int made = 0;
    int GetNumberOfCells(RecycledScroller&) override { return count; }
    float GetCellViewSize(RecycledScroller&, int) override { return size; }
    RecycledCellView* GetCellView(RecycledScroller& s, int dataIndex, int) override {
        auto* v = s.GetCellView(*cell);
        // A reused view still carries the name of the row it showed before, so the name is set on
        // every request. The check for "Row100" after a jump depends on this.
        v->node()->SetName("Row" + std::to_string(dataIndex));
        ++made;
        return v;
    }
};

// The name "Row" is a placeholder that CountingSource replaces with the row's index. The source
// shares ownership of the parsed template, since it is needed again whenever the list wants a
// view.
std::shared_ptr<Template> RowTemplate() {
    return Template::Parse(R"({"name": "Row", "components": [{"type": "RecycledCellView", "cellIdentifier": "row"},
        {"type": "Shape", "color": "#FFFFFF", "cornerRadius": 16}]})");
}
}  // namespace

class InputTest : public EngineTest {
protected:
    // The base SetUp must come first because it creates the app that Step uses. The step gives the
    // canvas one frame before a test adds to it.
    void SetUp() override {
        EngineTest::SetUp();
        canvas = MakeCanvas();
        app->Step();
    }
    Node* canvas = nullptr;
};

TEST_F(InputTest, TapClicksTheTopmostButtonAndABackdropBlocksWhatIsBelow) {
    int below = 0, onTop = 0;
    MakeButton(canvas, "Below", 100, 100, &below);
    app->Step();
    app->Tap(Vec2{250, 160});
    EXPECT_EQ(below, 1);
    EXPECT_TRUE(app->Tap("Canvas/Below"));
    EXPECT_EQ(below, 2);

    // A popup: a full-screen backdrop with a button of its own.
    Node* popup = Node::Create("Popup", canvas);
    // Anchors on opposite corners with a zero sizeDelta make the popup exactly as large as the
    // canvas, so its backdrop covers the button below.
    popup->anchorMin = {0, 0};
    popup->anchorMax = {1, 1};
    popup->sizeDelta = {0, 0};
    popup->AddComponent<Shape>()->color = Color(0, 0, 0, 0.4f);
    MakeButton(popup, "Ok", 500, 900, &onTop);
    app->Step();
    // The same point that clicked before. The backdrop has no button of its own and is partly
    // transparent, yet it must still take the tap.
    app->Tap(Vec2{250, 160});
    EXPECT_EQ(below, 2);  // blocked
    app->Tap("Canvas/Popup/Ok");
    EXPECT_EQ(onTop, 1);
    // Not interactable: no click; CanvasGroup can switch a subtree off too.
    popup->Find("Ok")->GetComponent<Button>()->interactable = false;
    app->Tap("Canvas/Popup/Ok");
    EXPECT_EQ(onTop, 1);
    Node::Destroy(popup);
    // Destroyed nodes go at the end of a frame. Without this step the backdrop would still cover
    // the button, and the last check would pass without testing CanvasGroup.
    app->Step();
    canvas->AddComponent<CanvasGroup>()->interactable = false;
    app->Tap("Canvas/Below");
    EXPECT_EQ(below, 2);
}

TEST_F(InputTest, ADragThatStartsOnAButtonScrollsInsteadOfClicking) {
    Node* view = At(canvas, "View", 0, 0, 1080, 1200);
    view->AddComponent<RectMask2D>();
    view->AddComponent<Shape>()->color = Color::Hex("#EEEEEE");
    auto* sr = view->AddComponent<ScrollRect>();
    sr->horizontal = false;
    Node* content = At(view, "Content", 0, 0, 1080, 4000);
    sr->content = content;
    int clicks = 0;
    MakeButton(content, "Item", 100, 100, &clicks);
    app->Step();
    // The finger travels 540 units up, and moving the content up makes its anchored y grow. The
    // content is 2800 units taller than the view, so there is plenty of room to scroll.
    app->Drag(Vec2{250, 700}, Vec2{250, 160}, 0.25f);  // starts away from the item, drags up
    EXPECT_GT(content->anchoredPosition.y, 300);
    float before = content->anchoredPosition.y;
    // Press on the item and drag: no click.
    Vec2 itemCentre;
    ASSERT_TRUE(app->NodeScreenCenter("Canvas/View/Content/Item", &itemCentre));
    // QueueDrag only queues the motion; the loop below steps frames until it has been played. Its
    // points are screen points with y up, so +300 is a move upward, unlike in the Drag call above.
    app->QueueDrag(itemCentre, itemCentre + Vec2{0, 300}, 0.2f);
    while (app->SyntheticBusy()) app->Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_GT(content->anchoredPosition.y, before);
}

TEST_F(InputTest, ScrollViewFlingsWithInertiaAndSpringsBackFromTheEnds) {
    Node* view = At(canvas, "View", 0, 0, 1080, 1200);
    view->AddComponent<Shape>();  // something to hit
    auto* sr = view->AddComponent<ScrollRect>();
    sr->horizontal = false;
    Node* content = At(view, "Content", 0, 0, 1080, 6000);
    sr->content = content;
    app->Step();
    // 600 units in a tenth of a second is about 6000 units per second, well over the 1000 asked of
    // the velocity after release.
    app->Drag(Vec2{500, 1000}, Vec2{500, 400}, 0.1f);  // quick flick up
    float afterDrag = content->anchoredPosition.y;
    EXPECT_GT(sr->velocity().y, 1000);
    app->StepSeconds(1.0f);
    EXPECT_GT(content->anchoredPosition.y, afterDrag + 300);  // kept moving
    app->StepSeconds(3.0f, 0.1f);
    // Compared with exactly zero: the view has to come to a real stop, not creep on at a tiny
    // speed.
    EXPECT_EQ(sr->velocity().y, 0);
    // Pulling past the top springs back to the start.
    sr->SetVerticalNormalizedPosition(1);
    // Normalized position 1 is the start of the content and 0 its end, so 1 means an anchored y of
    // 0. The pull that follows then begins right at the limit.
    EXPECT_NEAR(content->anchoredPosition.y, 0, 0.5);
    app->Drag(Vec2{500, 300}, Vec2{500, 900}, 0.3f);
    EXPECT_LT(content->anchoredPosition.y, -50);  // rubber band: less than the 600 dragged
    EXPECT_GT(content->anchoredPosition.y, -600);
    app->StepSeconds(1.0f);
    EXPECT_NEAR(content->anchoredPosition.y, 0, 1);
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 1, 1e-3);
}

TEST_F(InputTest, RecycledListKeepsOnlyVisibleViewsAndJumps) {
    Node* view = At(canvas, "List", 0, 0, 1080, 1600);
    auto* list = view->AddComponent<RecycledScroller>();
    // With no spacing a row takes up exactly 200 units, so row n begins at n * 200 and the
    // expected positions below are plain products.
    list->spacing = 0;
    CountingSource src;
    src.cell = RowTemplate();
    list->Delegate = &src;
    std::vector<int> recycledIdx;
    // Runs before a view is given up, while its dataIndex still names the row it was showing.
    list->cellViewWillRecycle = [&](RecycledCellView* v) { recycledIdx.push_back(v->dataIndex); };
    list->ReloadData(0);
    app->Step();
    EXPECT_EQ(list->activeCellViews().size(), 8u);  // 1600 / 200
    EXPECT_FLOAT_EQ(list->ScrollSize(), 10000 * 200 - 1600);
    ASSERT_NE(list->GetCellViewAtDataIndex(0), nullptr);
    // Row 20 begins at 4000, far below the 1600 units in view, so no view may exist for it.
    EXPECT_EQ(list->GetCellViewAtDataIndex(20), nullptr);
    // Fling: views are reused, never more than a screenful plus one.
    app->Drag(Vec2{500, 1400}, Vec2{500, 200}, 0.1f);
    app->StepSeconds(2.f, 0.05f);
    // The finger covers just 1200 units, so passing 2000 needs the fling. By then at least 18 rows
    // have been shown (10 scrolled past and 8 in view), yet no more than 10 views may have been
    // created.
    EXPECT_GT(list->ScrollPosition(), 2000);
    EXPECT_LE(list->createdViews(), 10);
    // When the position is not a multiple of 200, a part row shows at both ends, which makes nine
    // rows instead of eight.
    EXPECT_LE(list->activeCellViews().size(), 9u);
    EXPECT_FALSE(recycledIdx.empty());
    int first = list->activeCellViews().front()->dataIndex;
    EXPECT_NEAR(first, static_cast<int>(list->ScrollPosition() / 200), 1);
    // Reload at the middle, then jump to a row with a tween.
    list->ReloadData(0.5f);
    EXPECT_NEAR(list->NormalizedScrollPosition(), 0.5f, 1e-4);
    bool done = false;
    // The tween lasts 0.2 seconds: the callback must not have run after 0.1 and must have run
    // after 0.25. The target is 100 * 200 = 20000.
    list->JumpToDataIndex(100, 0, 0, true, Ease::Linear, 0.2f, [&] { done = true; });
    app->StepSeconds(0.1f);
    EXPECT_FALSE(done);
    app->StepSeconds(0.15f);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(list->ScrollPosition(), 100 * 200);
    ASSERT_NE(list->GetCellViewAtDataIndex(100), nullptr);
    EXPECT_EQ(list->GetCellViewAtDataIndex(100)->node()->name(), "Row100");
    // Flush right end of a cell (offsets 1, 1): the cell's end meets the view's end.
    list->JumpToDataIndex(50, 1, 1, true);
    // Row 50 ends at 51 * 200 = 10200, and taking off the view's 1600 gives 8600. No frame is
    // stepped in between, so a jump without a duration must take effect at once.
    EXPECT_FLOAT_EQ(list->ScrollPosition(), 51 * 200 - 1600);
}

TEST_F(InputTest, HorizontalRecycledListRunsLeftToRight) {
    Node* view = At(canvas, "Strip", 0, 1700, 1080, 160);
    auto* list = view->AddComponent<RecycledScroller>();
    list->orientation = RecycledScroller::Orientation::Horizontal;
    list->spacing = 20;
    CountingSource src;
    src.count = 30;
    src.size = 120;
    src.cell = RowTemplate();
    list->Delegate = &src;
    list->ReloadData(0);
    app->Step();
    auto& a = list->activeCellViews();
    ASSERT_GE(a.size(), 2u);
    EXPECT_LT(a[0]->node()->position().x, a[1]->node()->position().x);
    // A cell and its gap take 120 + 20 = 140 units. 1080 / 140 is about 7.7, so the eighth cell is
    // partly in view and needs a view too.
    EXPECT_EQ(list->activeCellViews().size(), 8u);  // ceil(1080 / 140)
    app->Drag(Vec2{900, 1780}, Vec2{300, 1780}, 0.3f);
    app->StepSeconds(1.f);
    EXPECT_GT(list->ScrollPosition(), 400);
}

TEST_F(InputTest, GesturesOnTheWorldTapLongPressPanAndZoom) {
    Node* world = Node::Create("World");
    Node* camNode = Node::Create("MainCamera", world);
    auto* cam = camNode->AddComponent<Camera>();
    // This is half the height of what the camera sees: 2000 world units fill 1920 pixels. The pan
    // check further down uses the same ratio.
    cam->orthographicSize = 1000;
    auto* tap = camNode->AddComponent<TapRecognizer>();
    auto* lp = camNode->AddComponent<LongPressRecognizer>();
    auto* pz = camNode->AddComponent<PanZoomCamera>();
    int taps = 0, longs = 0;
    Vec2 tapAt;
    tap->onGesture.AddListener([&](const Gesture& g) {
        ++taps;
        tapAt = g.position;
    });
    lp->onGesture.AddListener([&](const Gesture& g) {
        // A long press reports more than one state, so only its start is counted, and not while
        // the camera is being panned.
        if (g.state == GestureState::Started && !pz->IsDragging()) ++longs;
    });
    // A UI button over part of the screen takes its own taps.
    int clicks = 0;
    MakeButton(canvas, "Ui", 0, 0, &clicks);
    app->Step();
    app->Tap(Vec2{540, 960});
    EXPECT_EQ(taps, 1);
    EXPECT_NEAR(tapAt.x, 540, 1);
    EXPECT_NEAR(tapAt.y, 960, 1);
    app->Tap(Vec2{100, 60});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(taps, 1);  // over the UI: not a picture tap
    app->LongPress(Vec2{540, 960}, 0.8f);
    EXPECT_EQ(longs, 1);
    EXPECT_EQ(taps, 1);  // too long for a tap
    // Drag pans: the world point under the finger follows it.
    Vec2 before = cam->node()->position().xy();
    app->Drag(Vec2{540, 960}, Vec2{340, 960}, 0.3f);
    Vec2 after = cam->node()->position().xy();
    // A drag of 200 pixels to the left moves the camera right by 200 * 2000 / 1920, about 208
    // units. The picture follows the finger because the camera goes the other way.
    EXPECT_NEAR(after.x - before.x, 200 * (2000.f / 1920.f), 30);  // pixels to world units
    EXPECT_EQ(taps, 1);
    // Wheel zooms about the cursor; the limits hold.
    Vec2 screen = app->DesignToScreen({540, 960});
    pz->inertia = false;
    EventSystem::Get().Wheel(screen, 1);
    EXPECT_LT(cam->orthographicSize, 1000);
    // Forty more notches are meant to be more than enough to reach the limit; the size must then
    // equal minSize and not pass it.
    for (int i = 0; i < 40; ++i) EventSystem::Get().Wheel(screen, 1);
    EXPECT_FLOAT_EQ(cam->orthographicSize, pz->minSize);
    // Disabled recognisers hear nothing.
    tap->SetEnabled(false);
    app->Tap(Vec2{540, 960});
    EXPECT_EQ(taps, 1);
}

TEST_F(InputTest, PinchWithTwoFingersZoomsTheCamera) {
    Node* world = Node::Create("World");
    auto* cam = Node::Create("Cam", world)->AddComponent<Camera>();
    cam->orthographicSize = 1000;
    auto* pz = cam->node()->AddComponent<PanZoomCamera>();
    app->Step();
    auto& es = EventSystem::Get();
    es.PointerDown(0, {440, 960});
    es.PointerDown(1, {640, 960});
    EXPECT_TRUE(pz->IsDragging());
    es.PointerMove(0, {340, 960});
    es.PointerMove(1, {740, 960});  // fingers twice as far apart
    // The gap between the fingers grows from 200 to 400 pixels, so the visible height halves: 1000
    // * 200 / 400 = 500. Events are handled as they arrive, so no frame is needed before the
    // check.
    EXPECT_NEAR(cam->orthographicSize, 500, 1);
    es.PointerUp(0, {340, 960});
    es.PointerUp(1, {740, 960});
    EXPECT_FALSE(pz->IsDragging());
}

TEST_F(InputTest, ANodeDestroyedWhilePressedOrDraggedIsForgotten) {
    Node* view = At(canvas, "View", 0, 0, 1080, 1200);
    view->AddComponent<Shape>();
    auto* sr = view->AddComponent<ScrollRect>();
    sr->content = At(view, "Content", 0, 0, 1080, 4000);
    int clicks = 0;
    MakeButton(sr->content, "Item", 100, 100, &clicks);
    app->Step();
    auto& es = EventSystem::Get();
    Vec2 p;
    ASSERT_TRUE(app->NodeScreenCenter("Canvas/View/Content/Item", &p));
    es.PointerDown(0, p);
    es.PointerMove(0, p + Vec2{0, 100});  // dragging the view
    // The finger is still down and dragging when the view goes. The later move and release must
    // not reach the removed nodes, but the release must still clear the pointer's pressed state.
    Node::Destroy(view);
    app->Step();  // gone at the end of this frame
    es.PointerMove(0, p + Vec2{0, 200});
    es.PointerUp(0, p + Vec2{0, 200});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(es.IsPointerDown(0));
}

TEST_F(InputTest, AListReloadsWhenItsViewChangesSize) {
    // Expand enlarges the canvas instead of cropping the design. At 1536 x 2048 the scale is the
    // smaller of 1536 / 1080 and 2048 / 1920, about 1.067, and 1536 / 1.067 gives the 1440 units
    // expected below.
    canvas->GetComponent<CanvasScaler>()->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    Node* view = Node::Create("Pager", canvas);
    view->anchorMin = {0, 0};
    view->anchorMax = {1, 1};
    view->sizeDelta = {0, 0};
    auto* list = view->AddComponent<RecycledScroller>();
    list->orientation = RecycledScroller::Orientation::Horizontal;
    struct Pages : CountingSource {
        // Asks the list for its current length every time, so a page is as wide as the view even
        // after a resize.
        float GetCellViewSize(RecycledScroller& s, int) override { return s.ScrollRectSize(); }
    } src;
    src.count = 5;
    src.cell = RowTemplate();
    list->Delegate = &src;
    app->Step();
    list->ReloadData(0);
    list->JumpToDataIndex(2);
    app->Step();
    EXPECT_NEAR(list->GetCellViewAtDataIndex(2)->node()->size().x, 1080, 0.5);
    app->Resize(1536, 2048);  // a tablet: the design canvas is 1440 wide
    app->StepFrames(2);
    ASSERT_NE(list->GetCellViewAtDataIndex(2), nullptr);
    EXPECT_NEAR(list->GetCellViewAtDataIndex(2)->node()->size().x, 1440, 0.5);
    // Keeping the old offset of 2 * 1080 = 2160 would leave the view halfway through page 1, since
    // pages are now 1440 wide. The list has to restore the page, not the distance.
    EXPECT_NEAR(list->ScrollPosition(), 2 * 1440, 1);  // still on the same page
}

TEST_F(InputTest, ARowDestroyedByOtherCodeIsReplaced) {
    Node* view = At(canvas, "List", 0, 0, 1080, 1000);
    auto* list = view->AddComponent<RecycledScroller>();
    CountingSource src;
    src.count = 100;
    src.cell = RowTemplate();
    list->Delegate = &src;
    list->ReloadData(0);
    app->Step();
    RecycledCellView* third = list->GetCellViewAtDataIndex(2);
    ASSERT_NE(third, nullptr);
    Node::Destroy(third->node());
    // The node disappears at the end of the first step, so the second gives the list a frame in
    // which the row is missing.
    app->Step();
    app->Step();
    RecycledCellView* again = list->GetCellViewAtDataIndex(2);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsDestroyed());
    // Scrolling on recycles the rest safely.
    list->JumpToDataIndex(50);
    app->Step();
    EXPECT_NE(list->GetCellViewAtDataIndex(50), nullptr);
    list->ReloadData(0);
    app->Step();
    EXPECT_EQ(list->activeCellViews().size(), 5u);
}

TEST_F(InputTest, APanFlingsOnlyWhenTheFingerStillMovesAsItLifts) {
    Node* world = Node::Create("World");
    auto* cam = Node::Create("Cam", world)->AddComponent<Camera>();
    cam->orthographicSize = 1000;
    cam->node()->AddComponent<PanZoomCamera>();
    app->Step();
    auto& es = EventSystem::Get();
    // Moves the finger by dx in ten equal parts, one per frame, and returns how far the camera
    // travels in the second after release. Measuring from the release point keeps the pan itself,
    // and where an earlier call left the camera, out of the result.
    auto drag = [&](Vec2 from, float dx, bool holdStill) {
        es.PointerDown(0, from);
        for (int i = 1; i <= 10; ++i) {
            es.PointerMove(0, from + Vec2{dx * i / 10.f, 0});
            app->Step(1.f / 60);
        }
        // The finger stays down at its last point, so the speed of the earlier moves must have
        // been forgotten by the time it lifts.
        if (holdStill)
            for (int i = 0; i < 30; ++i) app->Step(1.f / 60);  // half a second without moving
        es.PointerUp(0, from + Vec2{dx, 0});
        const float atRelease = cam->node()->position().x;
        for (int i = 0; i < 60; ++i) app->Step(1.f / 60);
        return cam->node()->position().x - atRelease;
    };
    EXPECT_NEAR(drag({700, 960}, -300, true), 0, 0.01) << "held still, then lifted: no fling";
    EXPECT_GT(drag({700, 960}, -300, false), 50) << "lifted while moving: the view glides on";
}

TEST_F(InputTest, PanKeepsTheContentInView) {
    Node* world = Node::Create("World");
    auto* cam = Node::Create("Cam", world)->AddComponent<Camera>();
    auto* pz = cam->node()->AddComponent<PanZoomCamera>();
    // Without inertia the camera stays where the drag leaves it, so the checks measure the limits
    // and not a glide.
    pz->inertia = false;
    pz->keepContentInView = true;
    pz->content = Rect(-1000, -1000, 2000, 2000);  // a 2000 x 2000 picture about the origin
    pz->edgeRoom = 0.25f;
    app->Step();
    const float aspect = cam->pixelSize().x / cam->pixelSize().y;
    // Zoomed in: dragging far to the right stops once a quarter of the half view shows beyond the
    // picture's left edge.
    cam->orthographicSize = 400;
    // A drag covers 900 * 800 / 1920 = 375 world units, so five are more than enough to hit the
    // limit. The half view is 400 high and 225 wide, which stops the camera at -1000 - 100 + 225 =
    // -875. The room is taken from the half height on this axis too.
    for (int i = 0; i < 5; ++i) app->Drag(Vec2{100, 960}, Vec2{1000, 960}, 0.1f);
    const float halfW = 400 * aspect;
    EXPECT_NEAR(cam->node()->position().x, -1000 - 0.25f * 400 + halfW, 1);
    for (int i = 0; i < 5; ++i) app->Drag(Vec2{540, 1800}, Vec2{540, 100}, 0.1f);
    EXPECT_NEAR(cam->node()->position().y, -1000 - 0.25f * 400 + 400, 1);
    // Zoomed out well beyond the picture: it stays whole in view, wherever the drag goes.
    cam->orthographicSize = 3000;
    for (int i = 0; i < 5; ++i) app->Drag(Vec2{100, 960}, Vec2{1000, 960}, 0.1f);
    for (int i = 0; i < 5; ++i) app->Drag(Vec2{540, 100}, Vec2{540, 1800}, 0.1f);
    const float x = cam->node()->position().x, y = cam->node()->position().y;
    const float wideHalfW = 3000 * aspect;
    EXPECT_LE(x - wideHalfW, -1000 + 0.5f);
    EXPECT_GE(x + wideHalfW, 1000 - 0.5f);
    EXPECT_LE(y - 3000, -1000 + 0.5f);
    EXPECT_GE(y + 3000, 1000 - 0.5f);
    // A little narrower than the view: whole, even on the edge of that zoom.
    cam->orthographicSize = 1000 / aspect + 20;
    for (int i = 0; i < 5; ++i) app->Drag(Vec2{100, 960}, Vec2{1000, 960}, 0.1f);
    const float half = cam->orthographicSize * aspect, cx = cam->node()->position().x;
    EXPECT_LE(cx - half, -1000 + 0.5f);
    EXPECT_GE(cx + half, 1000 - 0.5f);
    // A little wider than the view: only as much empty space as it is wider.
    cam->orthographicSize = 1000 / aspect - 20;
    for (int i = 0; i < 5; ++i) app->Drag(Vec2{100, 960}, Vec2{1000, 960}, 0.1f);
    // The view is 22.5 units narrower than the picture here, so 22.5 units of empty space are
    // allowed. A quarter of the half height would be far more, about 439; the smaller amount wins.
    const float excess = 2000 - 2 * cam->orthographicSize * aspect;
    EXPECT_NEAR(cam->node()->position().x - cam->orthographicSize * aspect, -1000 - excess, 0.5f);
    // A bar covering the bottom 400 pixels: the picture's bottom edge can still be brought up
    // above it, to the room beyond the bar.
    pz->insetBottom = 400;
    cam->orthographicSize = 400;
    for (int i = 0; i < 5; ++i) app->Drag(Vec2{540, 1800}, Vec2{540, 100}, 0.1f);
    // World units per screen pixel: 800 / 1920, so the 400 pixel bar hides about 167 units. The
    // limit applies to the bottom of the uncovered band, which lets the camera go down to about
    // -867 instead of -700.
    const float perPixel = 2 * 400 / cam->pixelSize().y;
    const float bandBottom = cam->node()->position().y - 400 + 400 * perPixel;
    EXPECT_NEAR(bandBottom, -1000 - 0.25f * 400, 1);
}

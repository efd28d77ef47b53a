/*
 * Checks the layout helpers that place nodes, test their visibility and centre them, and the
 * scroll views that nest inside a pager. Most tests take an app and a canvas from the fixture,
 * while the page arithmetic runs in a tiny app of its own. The nested tests share one rig, a
 * sideways pager holding an upright page, and follow a drag to see which of the two moves and what
 * the pager's listener is told. Offsets read from the content nodes are the evidence throughout.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/Input.h"
#include "ui/layout/RectExtension.h"
#include "ui/layout/ScrollRects.h"

using namespace Quorvel::Engine;
using namespace Quorvel::UI;

namespace {
// Stretches the node over its whole parent with no margins, so it follows the parent's size.
Node* Full(Node* parent, const char* name) {
    Node* n = Node::Create(name, parent);
    RectExtension::StretchFull(n, 0, 0, 0, 0);
    return n;
}
}  // namespace

class LayoutTest : public EngineTest {
protected:
    // The base class creates the app, which Step needs, so its SetUp has to run before the rest.
    void SetUp() override {
        EngineTest::SetUp();
        canvas = MakeCanvas();
        app->Step();
    }
    Node* canvas = nullptr;
};

TEST_F(LayoutTest, AlignPresetsAndStretches) {
    struct Case {
        // All nine presets share this signature: node, position, size, and whether the pivot moves
        // to the anchor point as well.
        void (*fn)(Node*, Vec2, Vec2, bool);
        Vec2 point;
    } cases[] = {{&RectExtension::AlignTopLeft, {0, 1}},    {&RectExtension::AlignTop, {0.5f, 1}},
                 {&RectExtension::AlignTopRight, {1, 1}},   {&RectExtension::AlignLeft, {0, 0.5f}},
                 {&RectExtension::AlignCenter, {0.5f, 0.5f}}, {&RectExtension::AlignRight, {1, 0.5f}},
                 {&RectExtension::AlignBottomLeft, {0, 0}}, {&RectExtension::AlignBottom, {0.5f, 0}},
                 {&RectExtension::AlignBottomRight, {1, 0}}};
    for (auto& c : cases) {
        Node* n = Node::Create("A", canvas);
        // 0.3 is not a pivot that any preset uses, so the checks can tell a pivot that was set
        // from one that was left alone.
        n->pivot = {0.3f, 0.3f};
        c.fn(n, {10, 20}, {100, 50}, true);
        EXPECT_EQ(n->anchorMin, c.point);
        EXPECT_EQ(n->anchorMax, c.point);
        EXPECT_EQ(n->pivot, c.point);
        EXPECT_EQ(n->anchoredPosition, (Vec2{10, 20}));
        EXPECT_EQ(n->sizeDelta, (Vec2{100, 50}));
        Node* k = Node::Create("B", canvas);
        k->pivot = {0.3f, 0.3f};
        c.fn(k, {0, 0}, {1, 1}, false);
        EXPECT_EQ(k->pivot, (Vec2{0.3f, 0.3f}));  // kept
    }
    // StretchFull(0, 0, 0, 0) covers the parent exactly, whatever it was before.
    Node* f = Node::Create("F", canvas);
    // Starts from an offset and a size that would both show in the corners if StretchFull failed
    // to reset them.
    f->anchoredPosition = {33, -12};
    f->sizeDelta = {10, 10};
    RectExtension::StretchFull(f, 0, 0, 0, 0);
    Vec2 a[4], b[4];
    f->GetWorldCorners(a);
    canvas->GetWorldCorners(b);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-3);
        EXPECT_NEAR(a[i].y, b[i].y, 1e-3);
    }
    // A bottom bar: 40 in from both sides, 200 high, 16 up from the bottom.
    Node* bar = Node::Create("Bar", canvas);
    RectExtension::StretchHorizontalBottom(bar, 40, 16, 40, 200, true);
    Rect r = bar->rect();
    EXPECT_NEAR(r.width, canvas->size().x - 80, 1e-3);
    EXPECT_NEAR(r.height, 200, 1e-3);
    EXPECT_NEAR(bar->offsetMin().x, 40, 1e-3);
    // offsetMax is measured from the upper right anchor, so a margin of 40 inside the right edge
    // reads as -40.
    EXPECT_NEAR(bar->offsetMax().x, -40, 1e-3);
    EXPECT_EQ(bar->pivot.y, 0);
    EXPECT_NEAR(bar->anchoredPosition.y, 16, 1e-3);
    Node* side = Node::Create("Side", canvas);
    RectExtension::StretchVerticalRight(side, -8, 100, 300, 50, true);
    // 100 and 50 are the margins at the two ends, which leaves 1920 - 150 = 1770 of the height.
    EXPECT_NEAR(side->rect().height, canvas->size().y - 150, 1e-3);
    EXPECT_EQ(side->pivot.x, 1);
}

TEST_F(LayoutTest, VisibilityCountsCornersWithTheRightAndTopEdgesExcluded) {
    // On the 1080 x 1920 screen at scale 1, design units are pixels.
    Node* n = Node::Create("N", canvas);
    RectExtension::AlignBottomLeft(n, {980, 100}, {100, 100});  // right edge exactly at 1080
    // The right corners lie at 980 + 100 = 1080, which already counts as outside, while the left
    // ones are inside. The node is therefore visible but not fully; one unit further left, at
    // 1079, it is.
    EXPECT_FALSE(RectExtension::IsFullyVisibleFrom(n, nullptr));
    EXPECT_TRUE(RectExtension::IsVisibleFrom(n, nullptr));
    n->anchoredPosition = {979, 100};
    EXPECT_TRUE(RectExtension::IsFullyVisibleFrom(n, nullptr));
    n->anchoredPosition = {0, 0};  // left and bottom edges are inside
    EXPECT_TRUE(RectExtension::IsFullyVisibleFrom(n, nullptr));
    n->anchoredPosition = {2000, 100};
    EXPECT_FALSE(RectExtension::IsVisibleFrom(n, nullptr));
    // Through a camera: world content.
    auto* cam = Node::Create("Cam")->AddComponent<Camera>();
    // Half the height is 960, so one world unit is one pixel and the view reaches 540 to either
    // side. At x = 500 the node spans 400 to 600 and has two corners on screen.
    cam->orthographicSize = 960;
    Node* w = Node::Create("W");
    w->sizeDelta = {200, 200};
    EXPECT_TRUE(RectExtension::IsFullyVisibleFrom(w, cam));
    w->anchoredPosition = {500, 0};  // right half off screen (540 is the edge)
    EXPECT_FALSE(RectExtension::IsFullyVisibleFrom(w, cam));
    EXPECT_TRUE(RectExtension::IsVisibleFrom(w, cam));
}

TEST(PageTurn, TargetsFollowTheThresholdAndTheEnds) {
    struct Case {
        // The page before the drag and the number of pages; firstX and secondX are where the
        // finger went down and came up. The expected page may be -1 or count, one step outside the
        // real pages. In the middle a turn needs more than 200 units, but at an end a shorter drag
        // outward already asks for the page beyond.
        int cur, count;
        float firstX, secondX;
        int expect;
    } cases[] = {
        {0, 4, 100, 250, -1},  // first page, 150 to the right: asks for -1
        {0, 4, 400, 150, 1},   // 250 to the left: next page
        {3, 4, 300, 250, 4},   // last page, short drag left: asks for n
        {3, 4, 250, 300, 3},   // last page, short drag right: stays
        {2, 4, 100, 350, 1},   // long drag right: previous
        {1, 4, 300, 300, 1},   // no movement
        {1, 4, 100, 300, 1},   // exactly the threshold is not past it
    };
    AppConfig cfg;
    cfg.headless = true;
    // The size is of no interest: the cases set the finger positions directly and TargetPage does
    // the arithmetic, so nothing is dragged.
    cfg.width = 108;
    cfg.height = 192;
    App app(cfg);
    auto* page = Node::Create("P")->AddComponent<ScrollRectPage>();
    for (auto& c : cases) {
        page->curCategoryIndex = c.cur;
        page->categoryCount = c.count;
        page->firstX = c.firstX;
        page->secondX = c.secondX;
        EXPECT_EQ(page->TargetPage(), c.expect) << c.cur << " " << c.firstX << "->" << c.secondX;
    }
}

namespace {
// Pager (horizontal) > Content > Page (vertical nested view) > PageContent.
struct PagerRig {
    ScrollRectPage* pager;
    Node* pagerContent;
    ScrollRectNested* page;
    Node* pageContent;
};
// Each view scrolls along one axis: the pager sideways over three screens, the page upward over
// 8000 units. Only page 0 gets a node, as the tests start there. The page is not told about its
// pager; it has to find it among its ancestors.
PagerRig MakePager(Node* canvas) {
    Node* pagerNode = Full(canvas, "Pager");
    pagerNode->AddComponent<Shape>()->color = Color::Hex("#FAFAFA");
    auto* pager = pagerNode->AddComponent<ScrollRectPage>();
    pager->vertical = false;
    pager->categoryCount = 3;
    Node* content = Node::Create("Content", pagerNode);
    RectExtension::AlignTopLeft(content, {0, 0}, {1080 * 3, 1920});
    pager->content = content;
    Node* pageNode = Node::Create("Page0", content);
    RectExtension::AlignTopLeft(pageNode, {0, 0}, {1080, 1920});
    pageNode->AddComponent<Shape>()->color = Color::Hex("#FFFFFF");
    auto* page = pageNode->AddComponent<ScrollRectNested>();
    page->horizontal = false;
    Node* pc = Node::Create("PageContent", pageNode);
    RectExtension::AlignTopLeft(pc, {0, 0}, {1080, 8000});
    page->content = pc;
    return {pager, content, page, pc};
}
}  // namespace

TEST_F(LayoutTest, NestedPageHandsSidewaysDragsToThePager) {
    auto rig = MakePager(canvas);
    app->Step();
    EXPECT_EQ(rig.page->srre, rig.pager);
    // Mostly sideways: the pager moves, the page does not.
    int target = -100;
    // Target starts at -100, which no page request can be, so an unchanged value proves the
    // listener was not called. Answering false says that the listener did not turn the page, and
    // the pager then carries on with its own motion.
    rig.pager->AddEndDragListener([&](int t, ScrollRectPage::Done done) {
        target = t;
        done(false);
    });
    // 400 to the left against 30 down, so the drag counts as sideways. 400 is also past the
    // turning threshold, hence the request for page 1.
    app->Drag(Vec2{900, 900}, Vec2{500, 930}, 0.3f);
    EXPECT_EQ(target, 1);  // 400 pixels to the left
    EXPECT_NEAR(rig.pageContent->anchoredPosition.y, 0, 1e-3);
    EXPECT_FALSE(rig.pager->IsParentEvent());
    // -9 stands for no finger being followed. The page must return to it after a drag it handed
    // over, or the next touch would not start afresh.
    EXPECT_EQ(rig.page->fingerID, -9);
    // Mostly vertical: the page scrolls, the pager stays.
    app->StepSeconds(1.f);
    EXPECT_LT(rig.pagerContent->anchoredPosition.x, -100);  // the pager followed through
    // Movement is stopped before the offset is reset; otherwise what is left of it would carry the
    // pager away from page 0 again.
    rig.pager->StopMovement();
    rig.pagerContent->anchoredPosition.x = 0;  // page 0 back in view
    app->Step();
    float pagerX = rig.pagerContent->anchoredPosition.x;
    target = -100;
    app->Drag(Vec2{500, 1500}, Vec2{520, 700}, 0.3f);
    EXPECT_GT(rig.pageContent->anchoredPosition.y, 300);
    EXPECT_NEAR(rig.pagerContent->anchoredPosition.x, pagerX, 1e-3);
    EXPECT_EQ(target, -100);  // the pager saw no drag
}

TEST_F(LayoutTest, ASecondFingerIsIgnoredByTheNestedView) {
    auto rig = MakePager(canvas);
    app->Step();
    auto& es = EventSystem::Get();
    Vec2 a = app->DesignToScreen({500, 1500}), b = app->DesignToScreen({300, 1400});
    es.PointerDown(0, a);
    es.PointerMove(0, a + Vec2{0, 40});
    ASSERT_EQ(rig.page->fingerID, 0);
    es.PointerDown(1, b);
    // Had this finger been followed, 200 pixels sideways would have moved the pager. The page must
    // stay with finger 0, which went down first.
    es.PointerMove(1, b + Vec2{-200, 0});  // sideways with the second finger
    EXPECT_EQ(rig.page->fingerID, 0);
    EXPECT_NEAR(rig.pagerContent->anchoredPosition.x, 0, 1e-3);
    es.PointerUp(1, b + Vec2{-200, 0});
    es.PointerUp(0, a + Vec2{0, 40});
    EXPECT_EQ(rig.page->fingerID, -9);
}

TEST_F(LayoutTest, ListenerTurningThePageLeavesTheMotionToIt) {
    auto rig = MakePager(canvas);
    app->Step();
    bool asked = false;
    rig.pager->AddEndDragListener([&](int t, ScrollRectPage::Done done) {
        asked = true;
        EXPECT_EQ(t, 1);
        // The listener places the content itself and then answers true. The pager must add nothing
        // to that, which the second of stepping after the drag brings to light.
        rig.pagerContent->anchoredPosition.x = -1080;  // the owner jumps to page 1
        done(true);
    });
    app->Drag(Vec2{900, 900}, Vec2{400, 900}, 0.3f);
    EXPECT_TRUE(asked);
    app->StepSeconds(1.f);
    EXPECT_NEAR(rig.pagerContent->anchoredPosition.x, -1080, 1e-3);  // no fling or spring on top
}

TEST_F(LayoutTest, CustomFlingTravelsFurtherByItsRatio) {
    // Measure the distance after release for both kinds, same drag.
    float dist[2];
    for (int k = 0; k < 2; ++k) {
        Node* view = Full(canvas, k ? "Custom" : "Plain");
        view->AddComponent<Shape>();
        ScrollRect* sr = k ? static_cast<ScrollRect*>(view->AddComponent<ScrollRectCustom>()) : view->AddComponent<ScrollRect>();
        sr->horizontal = false;
        // With no limits and a very long content, no spring or end stop shortens the fling, so the
        // two distances differ only by the fling itself.
        sr->movementType = ScrollRect::MovementType::Unrestricted;
        Node* content = Node::Create("C", view);
        RectExtension::AlignTopLeft(content, {0, 0}, {1080, 100000});
        sr->content = content;
        app->Step();
        Vec2 a = app->DesignToScreen({500, 1200});
        app->QueueDrag(a, a + Vec2{0, 600}, 0.12f);
        float released = 0;
        while (app->SyntheticBusy()) {
            app->Step();
            // After the loop this holds the offset from the step that played the release, so the
            // dragged distance is left out of the measurement.
            released = content->anchoredPosition.y;
        }
        app->StepSeconds(8.f, 0.1f);
        dist[k] = content->anchoredPosition.y - released;
        // The first view is removed, and a frame stepped, so that the second run starts on an
        // empty canvas.
        Node::Destroy(view);
        app->Step();
    }
    // Makes sure that the plain view really flung before its distance is used as a divisor.
    ASSERT_GT(dist[0], 100);
    EXPECT_NEAR(dist[1] / dist[0], 1.2f, 0.03f);
}

TEST_F(LayoutTest, ScrollToCenterCentresAChild) {
    Node* view = Node::Create("View", canvas);
    RectExtension::AlignTopLeft(view, {0, 0}, {1080, 1000});
    view->AddComponent<Shape>();
    auto* sr = view->AddComponent<ScrollRect>();
    sr->horizontal = false;
    Node* content = Node::Create("Content", view);
    RectExtension::AlignTopLeft(content, {0, 0}, {1080, 5000});
    sr->content = content;
    Node* item = Node::Create("Item", content);
    RectExtension::AlignTopLeft(item, {0, -3000}, {1080, 200});  // top at 3000, centre at 3100
    // The item's centre is at 3100 and half the view is 500, so the content must scroll to 2600.
    // The corners are read with no step in between, so the move has to be immediate.
    UIScrollToCenter::ScrollToCenter(sr, item);
    Vec2 c[4];
    item->GetWorldCorners(c);
    Vec2 v[4];
    view->GetWorldCorners(v);
    EXPECT_NEAR((c[0].y + c[1].y) / 2, (v[0].y + v[1].y) / 2, 0.5);
    // Near the end it clamps.
    RectExtension::AlignTopLeft(item, {0, -4900}, {1080, 100});
    UIScrollToCenter::ScrollToCenter(sr, item);
    // Centring would need 4950 - 500 = 4450, but the content can scroll only 5000 - 1000 = 4000.
    // The view stops there, at normalized position 0.
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 0, 1e-4);
}

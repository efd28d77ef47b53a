/*
 * Builds a sample app screen from the engine's widgets, with a header, text in three languages, a
 * banner pager, a long recycled list, a tab bar and a popup on request. Build creates the node
 * tree and returns the pointers that ShowPopup and CurrentPage work on, so it must run first. The
 * two scrollers pull their cells from data sources that live in static storage; each request
 * refills a recycled view from its index alone. The dots follow the pager's scroll position, and
 * the popup animates itself in and out with tweens before destroying its node.
 */
#include "Showcase.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Template.h"
#include "engine/Tween.h"
#include "ui/layout/RectExtension.h"

using namespace Quorvel::Engine;
using Quorvel::UI::RectExtension;

namespace Showcase {
namespace {

// The row template below repeats several of these colours as text, so a change here has to be made
// there too.
const Color kBackground = Color::Hex("#F5F6FA");
const Color kSurface = Color::Hex("#FFFFFF");
const Color kInk = Color::Hex("#1F2333");
const Color kMuted = Color::Hex("#6B7080");
const Color kAccent = Color::Hex("#6C63FF");
const Color kAccentSoft = Color::Hex("#ECEBFF");
const Color kTrack = Color::Hex("#ECEDF3");

// Hue is in degrees, saturation and value run from 0 to 1. The hue is split into six sectors of 60
// degrees, with f the position inside one. For 222, 0.45, 0.98: 222 / 60 = 3.7, so sector 3 with f
// = 0.7, giving about 0.54, 0.67, 0.98, a blue.
Color Hsv(float h, float s, float v) {
    h = std::fmod(h, 360.f) / 60.f;
    int i = static_cast<int>(h);
    float f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};
    }
}

// Top-left placement in design units (y down from the parent's top).
Node* Box(Node* parent, const char* name, float x, float y, float w, float h) {
    Node* n = Node::Create(name, parent);
    // The y value is negated because anchored positions grow upwards, while callers measure down
    // from the top.
    RectExtension::AlignTopLeft(n, {x, -y}, {w, h});
    return n;
}
// Adds a new Shape on each call, so a second call on one node would stack a second shape. The
// result is returned so that callers can adjust it, for example to turn raycastTarget off on
// decoration.
Shape* Rounded(Node* n, Color c, float radius, bool shadow = false) {
    auto* s = n->AddComponent<Shape>();
    s->color = c;
    s->cornerRadius = radius;
    s->shadow = shadow;
    return s;
}
Text* Label(Node* n, const std::string& text, float size, Color c, bool bold = false,
            Text::Align align = Text::Align::MiddleLeft) {
    auto* t = n->AddComponent<Text>();
    t->SetText(text);
    t->fontSize = size;
    t->color = c;
    t->bold = bold;
    t->alignment = align;
    // Text takes no taps, so a label on top of a button does not get in the way of the shape
    // beneath it.
    t->raycastTarget = false;
    return t;
}

// A heart from two circles and a square turned by 45 degrees.
void Heart(Node* parent, float cx, float cy, float size, Color c) {
    // For the tab icon, size 56 gives r = 16.8. With the centre at 32, 34 the lobes are circles
    // centred near x 19.9 and 44.1, both at y 18.9, so they overlap in the middle.
    float r = size * 0.3f;
    for (float dx : {-r * 0.72f, r * 0.72f}) {
        Node* n = Box(parent, "Lobe", cx + dx - r, cy - r * 0.9f - r, 2 * r, 2 * r);
        auto* s = Rounded(n, c, -1);
        s->kind = Shape::Kind::Circle;
        s->raycastTarget = false;
    }
    float side = r * 2.f;
    Node* body = Node::Create("Point", parent);
    RectExtension::AlignTopLeft(body, {cx, -(cy - r * 0.25f)}, {side, side}, false);
    // The pivot sits in the middle so that the square turns about its own centre, leaving one
    // corner pointing down. With the icon's numbers the centre is at y 29.8 and that corner,
    // before rounding, near y 53.6.
    body->pivot = {0.5f, 0.5f};
    body->localRotation = 45;
    Rounded(body, c, r * 0.25f)->raycastTarget = false;
}

// ---- list rows

class ShowcaseRow : public RecycledCellView {
public:
    // These pointers are filled from the paths in kRowTemplate through Fields, and Show uses them
    // without a check, so each path there must resolve.
    Text* title = nullptr;
    Text* subtitle = nullptr;
    Shape* swatch = nullptr;
    Shape* bar = nullptr;
    // RowSource points this at the second shape on the Ring node before it calls Show.
    Shape* ring = nullptr;
    Text* percent = nullptr;
    Node* barTrack = nullptr;
    void Fields(FieldMap& f) override {
        // The base class lists its own fields here; without this call a value such as the
        // template's cellIdentifier would have no field to go to.
        RecycledCellView::Fields(f);
        f.Ref("title", title);
        f.Ref("subtitle", subtitle);
        f.Ref("swatch", swatch);
        f.Ref("bar", bar);
        f.Ref("ring", ring);
        f.Ref("percent", percent);
        f.NodeRef("barTrack", barTrack);
    }
    // Everything shown is computed from the index, so a row that scrolls away and returns looks
    // the same. Index 1 gives progress 0.73, "Picture 2", 13 colours, 397 zones and hue 37. A
    // recycled view still holds another row's values, so whatever varies by row must be set here.
    void Show(int index) {
        // The remainder runs from 0 to 100, so progress covers 0 to 1 with both ends included.
        // Index 83 is the first to reach 100, as 83 * 73 = 6059 = 59 * 101 + 100.
        float progress = static_cast<float>((index * 73) % 101) / 100.f;
        title->SetText("Picture " + std::to_string(index + 1));
        subtitle->SetText(std::to_string(12 + index % 30) + " colours  ·  " + std::to_string(300 + (index * 97) % 2400) +
                          " zones");
        swatch->color = Hsv(static_cast<float>((index * 37) % 360), 0.45f, 0.98f);
        // The full width of 420 matches the Track node in the template. The minimum of 24 leaves a
        // stub visible even at no progress, as in row 0.
        bar->node()->sizeDelta.x = std::max(24.f, 420.f * progress);
        ring->fillAmount = progress;
        // A finished picture gets a green ring. The colour is set in both cases because a reused
        // row may still be green.
        ring->color = progress >= 1.f ? Color::Hex("#2BB673") : kAccent;
        percent->SetText(std::to_string(static_cast<int>(progress * 100)) + "%");
    }
};

// The paths in the ShowcaseRow component start at the Row node and must follow any renaming of the
// children. Card is stretched over the row with a size of -80, -16, so a row 200 high holds a card
// 184 high. Ring carries two shapes of the same form: the grey track first, the coloured arc
// second; that order matters to RowSource.
const char* kRowTemplate = R"({
  "name": "Row",
  "components": [{"type": "ShowcaseRow", "cellIdentifier": "row", "title": "Card/Title",
    "subtitle": "Card/Subtitle", "swatch": "Card/Swatch", "bar": "Card/Track/Fill",
    "barTrack": "Card/Track", "ring": "Card/Ring", "percent": "Card/Ring/Percent"}],
  "children": [{
    "name": "Card",
    "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "pos": [0, 0], "size": [-80, -16]},
    "components": [{"type": "Shape", "color": "#FFFFFF", "cornerRadius": 32, "shadow": true,
                    "shadowBlur": 28, "shadowOffset": [0, -6], "shadowColor": "#1A1F4014"},
                   {"type": "Button", "pressedScale": 0.98}],
    "children": [
      {"name": "Swatch", "rect": {"anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5], "pos": [32, 0], "size": [120, 120]},
       "components": [{"type": "Shape", "kind": 1, "color": "#FFD0D0", "raycastTarget": false}]},
      {"name": "Title", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0, 1], "pos": [180, -30], "size": [-360, 52]},
       "components": [{"type": "Text", "fontSize": 38, "bold": true, "alignment": 3, "color": "#1F2333", "wrap": false, "raycastTarget": false}]},
      {"name": "Subtitle", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0, 1], "pos": [180, -84], "size": [-360, 40]},
       "components": [{"type": "Text", "fontSize": 28, "alignment": 3, "color": "#6B7080", "wrap": false, "raycastTarget": false}]},
      {"name": "Track", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "pos": [180, 34], "size": [420, 14]},
       "components": [{"type": "Shape", "cornerRadius": -1, "color": "#ECEDF3", "raycastTarget": false}],
       "children": [{"name": "Fill", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5], "pos": [0, 0], "size": [200, 0]},
                     "components": [{"type": "Shape", "cornerRadius": -1, "color": "#6C63FF", "raycastTarget": false}]}]},
      {"name": "Ring", "rect": {"anchorMin": [1, 0.5], "anchorMax": [1, 0.5], "pivot": [1, 0.5], "pos": [-36, 0], "size": [104, 104]},
       "components": [{"type": "Shape", "kind": 2, "thickness": 10, "color": "#ECEDF3", "raycastTarget": false},
                      {"type": "Shape", "kind": 2, "thickness": 10, "color": "#6C63FF", "roundCaps": true, "raycastTarget": false}],
       "children": [{"name": "Percent", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                     "components": [{"type": "Text", "fontSize": 26, "bold": true, "color": "#1F2333", "wrap": false, "raycastTarget": false}]}]}
    ]}]
})";

class RowSource : public IRecycledListDataSource {
public:
    int rows = 10000;
    // Parsed once when the source is created; the scroller is handed this same template for each
    // cell it needs.
    std::shared_ptr<Template> row = Template::Parse(kRowTemplate, "Row");
    int GetNumberOfCells(RecycledScroller&) override { return rows; }
    // The template's card layout is drawn for this height, so the two should change together.
    float GetCellViewSize(RecycledScroller&, int) override { return 200; }
    RecycledCellView* GetCellView(RecycledScroller& s, int i, int) override {
        // The cast holds because the root of kRowTemplate carries a ShowcaseRow.
        auto* v = static_cast<ShowcaseRow*>(s.GetCellView(*row));
        // Renamed on each request, since a recycled row arrives with the name of the index it
        // showed before.
        v->node()->SetName("Row" + std::to_string(i));
        // The ring's second shape is the progress arc.
        auto shapes = v->node()->Find("Card/Ring")->GetComponents<Shape>();
        // This has to come before Show, which writes the fill amount and colour to ring; otherwise
        // the progress could land on the grey track.
        if (shapes.size() == 2) v->ring = shapes[1];
        v->Show(i);
        return v;
    }
};

// ---- banner pages

struct Banner {
    const char* title;
    const char* subtitle;
    const char* color;
};
// The number of entries, five, is repeated in GetNumberOfCells, in the pager's categoryCount and
// in the loop that makes the dots. Adding a banner means changing all of them.
const Banner kBanners[] = {{"Spring Garden", "12 new pictures", "#FF8A65"},
                           {"Ocean Life", "Dive into 18 scenes", "#26A69A"},
                           {"Mandalas", "Calm patterns, 24 pictures", "#7E57C2"},
                           {"Sweet Treats", "9 tasty pictures", "#EC407A"},
                           {"Autumn Walk", "15 cosy pictures", "#FFA726"}};

// Adds nothing to its base. The parts of a page are found by path in BannerSource instead of
// through bound fields.
class BannerPage : public RecycledCellView {};

class BannerSource : public IRecycledListDataSource {
public:
    std::vector<std::unique_ptr<Node, void (*)(Node*)>> keep;
    // Build must set this before it calls ReloadData, because the pages are made from it.
    Node* prefab = nullptr;
    int GetNumberOfCells(RecycledScroller&) override { return 5; }
    float GetCellViewSize(RecycledScroller& s, int) override { return s.ScrollRectSize(); }  // a page a screen wide
    RecycledCellView* GetCellView(RecycledScroller& s, int i, int) override {
        auto* v = s.GetCellView(prefab);
        Node* n = v->node();
        n->SetName(std::string("Page_") + kBanners[i].title);
        // Colour, title and subtitle are the parts that differ between banners, and all three are
        // overwritten because the view may have shown another page.
        n->Find("Card")->GetComponent<Shape>()->color = Color::Hex(kBanners[i].color);
        n->Find("Card/Title")->GetComponent<Text>()->SetText(kBanners[i].title);
        n->Find("Card/Subtitle")->GetComponent<Text>()->SetText(kBanners[i].subtitle);
        return v;
    }
};

class Dots : public Component {
public:
    RecycledScroller* pager = nullptr;
    std::vector<Shape*> dots;
    void LateUpdate(float) override {
        if (!pager || dots.empty()) return;
        // A page is as wide as the scroll area, so this quotient is the page number with a
        // fraction while dragging. The lower bound of 1 avoids a division by zero while the area
        // has no width.
        float pos = pager->ScrollPosition() / std::max(1.f, pager->ScrollRectSize());
        for (std::size_t i = 0; i < dots.size(); ++i) {
            // k is 1 for the dot of the current page and falls to 0 one page away. At position
            // 1.25 dot 1 gets 0.75 and is 34 wide, dot 2 gets 0.25 and is 22 wide, and the others
            // stay at 16.
            float k = std::max(0.f, 1.f - std::fabs(pos - static_cast<float>(i)));
            dots[i]->node()->sizeDelta.x = 16 + 24 * k;
            dots[i]->color = Color::Lerp(Color::Hex("#D5D7E3"), kAccent, k);
        }
        // Widths change while scrolling, so the dots are laid out again from the left with gaps of
        // 12. On page 0 the first dot is 40 wide and the second starts at 52.
        float x = 0;
        for (auto* d : dots) {
            d->node()->anchoredPosition.x = x;
            x += d->node()->sizeDelta.x + 12;
        }
    }
};

// The popup: backdrop and a card whose container scales in.
class Popup : public Component {
public:
    Node* container = nullptr;
    float interval = 0.2f;
    void Show() {
        // The scale is set to zero before the node is activated, so the card is not shown at full
        // size before the tween starts.
        container->SetLocalScale(0);
        node()->SetActive(true);
        // The instance id makes the tween's name specific to this popup, so cancelling it leaves
        // the tweens of other popups running.
        Tweens::Scale(container, 1.f, interval).SetEase(Ease::InOutCubic).SetId("Show" + std::to_string(node()->GetInstanceID()));
    }
    void Hide() {
        // The callback captures the node pointer and not this component. Destruction waits for the
        // tween to complete, so the card is seen shrinking to a fifth of its size first.
        Node* n = node();
        Tweens::Scale(container, 0.2f, interval)
            .SetEase(Ease::InOutCubic)
            .SetId("Hide" + std::to_string(n->GetInstanceID()))
            .OnComplete([n] { Node::Destroy(n); });
    }
    // Cancels both tweens under the names that Show and Hide gave them, so neither goes on scaling
    // a container that is going away. The names must be built the same way in all three places.
    void OnDestroy() override {
        Tweens::Cancel("Show" + std::to_string(node()->GetInstanceID()));
        Tweens::Cancel("Hide" + std::to_string(node()->GetInstanceID()));
    }
};

// The kind is the tab's index in Build: 0 and 1 have their own drawings and other values give the
// heart. Coordinates assume the 64 by 64 icon node made there.
void TabIcon(Node* parent, int kind, Color c) {
    if (kind == 0) {  // home: a roof and a body
        Node* roof = Node::Create("Roof", parent);
        RectExtension::AlignCenter(roof, {0, 12}, {40, 40});
        roof->localRotation = 45;
        Rounded(roof, c, 6)->raycastTarget = false;
        Rounded(Box(parent, "Body", 10, 24, 44, 34), c, 6)->raycastTarget = false;
    } else if (kind == 1) {  // library: four tiles
        // The remainder picks the column and the quotient the row. Tiles start at 8 or 34 and are
        // 22 wide, so the last one ends at 56 and the margin is 8 on both sides.
        for (int k = 0; k < 4; ++k)
            Rounded(Box(parent, "Tile", 8.f + (k % 2) * 26, 8.f + (k / 2) * 26, 22, 22), c, 6)->raycastTarget = false;
    } else {
        Heart(parent, 32, 34, 56, c);
    }
}

}  // namespace

Scene Build(int rows) {
    // kRowTemplate refers to the row component by this name, so it has to be registered before the
    // list creates its first row.
    ComponentRegistry::Register("ShowcaseRow", [] { return std::make_unique<ShowcaseRow>(); }, typeid(ShowcaseRow));
    Scene s;
    Node* world = Node::Create("World");
    world->AddComponent<Camera>()->backgroundColor = kBackground;
    Node* canvas = Node::Create("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>()->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    // Lays the canvas out at once instead of waiting for a frame, because the banner pages take
    // their width from the pager's scroll area.
    canvas->GetComponent<Canvas>()->LayoutNow();
    s.canvas = canvas;

    // Header.
    Node* header = Node::Create("Header", canvas);
    // Sections are placed by fixed distances from the top: header 0 to 190, languages 200 to 476,
    // banners 500 to 860, dots 880 to 896, section title 920 to 980, list from 1000. Making one
    // taller means moving those below it.
    RectExtension::StretchHorizontalTop(header, 0, 0, 0, 190, true);
    Label(Box(header, "Title", 48, 56, 700, 72), "Quorvel", 56, kInk, true);
    Label(Box(header, "Subtitle", 48, 124, 700, 44), "Colour by number", 32, kMuted);
    Node* avatar = Node::Create("Options", header);
    RectExtension::AlignTopRight(avatar, {-48, -64}, {96, 96});
    Rounded(avatar, kAccentSoft, -1);
    avatar->AddComponent<Button>();
    for (int k = 0; k < 3; ++k) {
        Node* dot = Node::Create("Dot", avatar);
        RectExtension::AlignCenter(dot, {-20.f + 20 * k, 0}, {12, 12});
        Rounded(dot, kAccent, -1)->raycastTarget = false;
    }

    // Languages card.
    Node* langs = Node::Create("Languages", canvas);
    RectExtension::StretchHorizontalTop(langs, 40, -200, 40, 276, true);
    Rounded(langs, kSurface, 36, true);
    struct L {
        const char* code;
        const char* text;
        // Selects right alignment for the line; the string itself is passed on unchanged.
        bool rtl;
    } lines[] = {{"EN", "Colour by number", false}, {"AR", "لوّن حسب الأرقام", true}, {"JA", "数字で塗り絵", false}};
    for (int i = 0; i < 3; ++i) {
        // Rows start at 24, 104 and 184. Each text is 76 high and its chip 56, so the offset of 10
        // centres the chip on the text. The last row ends at 260, inside the card's 276.
        float y = 24 + i * 80.f;
        Node* chip = Box(langs, "Chip", 32, y + 10, 84, 56);
        Rounded(chip, kAccentSoft, -1)->raycastTarget = false;
        // With anchors from 0, 0 to 1, 1 and no size difference, the code fills the chip, so its
        // centred text lands in the middle.
        Label(Node::Create("Code", chip), lines[i].code, 26, kAccent, true, Text::Align::MiddleCenter)->node()->anchorMin = {0, 0};
        chip->Find("Code")->anchorMax = {1, 1};
        chip->Find("Code")->sizeDelta = {0, 0};
        Node* t = Node::Create(std::string("Text") + lines[i].code, langs);
        RectExtension::StretchHorizontalTop(t, 140, -y, 40, 76, true);
        Label(t, lines[i].text, 42, kInk, false, lines[i].rtl ? Text::Align::MiddleRight : Text::Align::MiddleLeft);
    }

    // Banner pager.
    Node* pagerNode = Node::Create("Banners", canvas);
    RectExtension::StretchHorizontalTop(pagerNode, 0, -500, 0, 360, true);
    auto* pageScroll = pagerNode->AddComponent<Quorvel::UI::ScrollRectPage>();
    pageScroll->vertical = false;
    pageScroll->categoryCount = 5;
    auto* pager = pagerNode->AddComponent<RecycledScroller>();
    pager->orientation = RecycledScroller::Orientation::Horizontal;
    // Static because the pager keeps a pointer to it after Build has returned. A second Build uses
    // the same object and replaces its prefab.
    static BannerSource bannerSource;
    Node* prefab = Node::Create("BannerPrefab");
    // The prefab sits outside the canvas and is inactive: it serves only as the pattern for pages
    // and is not a page itself.
    prefab->SetActive(false);
    prefab->AddComponent<BannerPage>();
    Node* card = Node::Create("Card", prefab);
    RectExtension::StretchFull(card, 40, 0, 40, 20);
    Rounded(card, Color::Hex("#FF8A65"), 44, true)->shadowColor = Color(0.1f, 0.1f, 0.25f, 0.16f);
    // Soft decorative circles on the card.
    // Placed from the card's right edge (x: how far past it), so wide cards keep the same look.
    for (auto [x, y, d, a] : {std::tuple{-60.f, -60.f, 360.f, 0.16f}, std::tuple{-40.f, 180.f, 220.f, 0.12f},
                              std::tuple{320.f, 220.f, 120.f, 0.18f}}) {
        Node* c = Node::Create("Deco", card);
        // Negating x turns the distance past the right edge into an offset: -60 becomes 60 and
        // pushes the circle out over the edge, while 320 becomes -320 and pulls it in.
        RectExtension::AlignTopRight(c, {-x, -y}, {d, d});
        auto* sh = Rounded(c, Color(1, 1, 1, a), -1);
        sh->kind = Shape::Kind::Circle;
        sh->raycastTarget = false;
    }
    // Clips the circles, which partly lie beyond the card, to the card's rectangle.
    card->AddComponent<RectMask2D>();
    // The node names Card, Title and Subtitle are looked up by BannerSource, which replaces these
    // texts and the card's colour for each page.
    Label(Box(card, "Title", 56, 70, 620, 80), "Spring Garden", 56, Color::White(), true);
    Label(Box(card, "Subtitle", 56, 150, 620, 50), "12 new pictures", 32, Color(1, 1, 1, 0.9f));
    Node* cta = Box(card, "Play", 56, 222, 220, 76);
    Rounded(cta, Color::White(), -1);
    cta->AddComponent<Button>();
    Label(Node::Create("Label", cta), "Explore", 32, kInk, true, Text::Align::MiddleCenter);
    RectExtension::StretchFull(cta->Find("Label"), 0, 0, 0, 0);
    bannerSource.prefab = prefab;
    pager->Delegate = &bannerSource;
    // Turns the end of a drag into a jump to a page. A target outside 0 to 4 is refused with
    // done(false); otherwise the index is stored, the jump requested and done(true) reported, so
    // done is called exactly once on either path. The pointers are captured by value because the
    // listener outlives this function's locals.
    pageScroll->AddEndDragListener([pager, pageScroll](int target, Quorvel::UI::ScrollRectPage::Done done) {
        if (target < 0 || target >= pageScroll->categoryCount) {
            done(false);
            return;
        }
        pageScroll->curCategoryIndex = target;
        pager->JumpToDataIndex(target, 0, 0, false, Ease::OutCubic, 0.3f);
        done(true);
    });
    // Comes after the prefab and Delegate are set, since loading asks the delegate for the page
    // count and the views.
    pager->ReloadData(0);

    Node* dotsNode = Node::Create("Dots", canvas);
    RectExtension::AlignTop(dotsNode, {-60, -880}, {200, 16});
    auto* dots = dotsNode->AddComponent<Dots>();
    dots->pager = pager;
    for (int i = 0; i < 5; ++i) {
        Node* d = Node::Create("Dot", dotsNode);
        // The x position here is only a start: Dots::LateUpdate spreads the dots out and resizes
        // them.
        RectExtension::AlignLeft(d, {0, 0}, {16, 16});
        dots->dots.push_back(Rounded(d, Color::Hex("#D5D7E3"), -1));
    }

    // Section header.
    Label(Box(canvas, "Section", 48, 920, 600, 60), "Newest pictures", 44, kInk, true);
    Node* seeAll = Node::Create("SeeAll", canvas);
    RectExtension::AlignTopRight(seeAll, {-48, -920}, {200, 60});
    Label(seeAll, "See all", 32, kAccent, true, Text::Align::MiddleRight);
    seeAll->AddComponent<Button>();

    // The list, between the section header and the tab bar.
    Node* listNode = Node::Create("List", canvas);
    // The bottom inset of 168 equals the height of the tab bar, so the list ends where the bar
    // begins.
    RectExtension::StretchFull(listNode, 0, 1000, 0, 168);
    auto* list = listNode->AddComponent<RecycledScroller>();
    list->paddingStart = 8;
    list->paddingEnd = 24;
    // Static for the same reason as bannerSource. The row count is shared too, so a later Build
    // also changes what an earlier list would report.
    static RowSource rowSource;
    rowSource.rows = rows;
    list->Delegate = &rowSource;
    list->ReloadData(0);

    // Tab bar.
    Node* tabs = Node::Create("Tabs", canvas);
    RectExtension::StretchHorizontalBottom(tabs, 0, 0, 0, 168, true);
    auto* bar = Rounded(tabs, kSurface, 0, true);
    bar->shadowOffset = {0, 4};
    bar->shadowColor = Color(0.1f, 0.1f, 0.25f, 0.08f);
    const char* names[] = {"Home", "Library", "My Works"};
    for (int i = 0; i < 3; ++i) {
        Node* tab = Node::Create(names[i], tabs);
        // Each tab spans a third of the bar through its anchors, so the middle one runs from 1/3
        // to 2/3 whatever the screen width.
        tab->anchorMin = {i / 3.f, 0};
        tab->anchorMax = {(i + 1) / 3.f, 1};
        tab->sizeDelta = {0, 0};
        tab->AddComponent<Button>();
        // An invisible shape over the whole tab receives the taps, because the pill, the icon
        // parts and the label all have raycastTarget off.
        auto* hit = tab->AddComponent<Shape>();
        hit->color = Color::Clear();
        Color c = i == 0 ? kAccent : Color::Hex("#A3A7B7");
        if (i == 0) {
            // Created before the icon and label, so it is the earlier sibling and lies behind
            // them.
            Node* pill = Node::Create("Pill", tab);
            RectExtension::AlignTop(pill, {0, -18}, {128, 72});
            Rounded(pill, kAccentSoft, -1)->raycastTarget = false;
        }
        Node* icon = Node::Create("Icon", tab);
        RectExtension::AlignTop(icon, {0, -22}, {64, 64});
        TabIcon(icon, i, c);
        Node* label = Node::Create("Label", tab);
        RectExtension::StretchHorizontalBottom(label, 0, 20, 0, 44, true);
        Label(label, names[i], 28, c, i == 0, Text::Align::MiddleCenter);
    }

    // The last child added to the canvas, so popups placed in it appear over the rest of the
    // screen.
    Node* layer = Node::Create("Popups", canvas);
    RectExtension::StretchFull(layer, 0, 0, 0, 0);
    s.popupLayer = layer;
    s.list = list;
    s.pager = pager;
    s.pagerScroll = pageScroll;
    return s;
}

// Needs a Scene filled in by Build, as the dialog is created under its popupLayer. The returned
// node destroys itself once the closing animation ends, so callers must not keep using it after
// that.
Node* ShowPopup(Scene& s, float interval) {
    Node* win = Node::Create("CompleteDialog", s.popupLayer);
    RectExtension::StretchFull(win, 0, 0, 0, 0);
    win->AddComponent<Shape>()->color = Color(0.06f, 0.07f, 0.13f, 0.45f);  // backdrop: blocks taps below
    Node* container = Node::Create("Container", win);
    RectExtension::AlignCenter(container, {0, 0}, {860, 800});
    Rounded(container, kSurface, 48, true)->shadowBlur = 48;
    // The x of 330 centres the badge: (860 - 200) / 2. The button rows do the same with 80 + 700 +
    // 80 = 860.
    Node* badge = Box(container, "Badge", 330, 72, 200, 200);
    auto* disc = Rounded(badge, kAccentSoft, -1);
    disc->kind = Shape::Kind::Circle;
    Node* ringNode = Node::Create("Ring", badge);
    RectExtension::StretchFull(ringNode, 16, 16, 16, 16);
    auto* ring = ringNode->AddComponent<Shape>();
    ring->kind = Shape::Kind::Ring;
    ring->thickness = 14;
    ring->color = kAccent;
    ring->roundCaps = true;
    // A check mark: two rounded bars.
    Node* a = Node::Create("CheckShort", badge);
    RectExtension::AlignCenter(a, {-22, -8}, {60, 18});
    a->localRotation = -45;
    Rounded(a, kAccent, 9);
    Node* b = Node::Create("CheckLong", badge);
    RectExtension::AlignCenter(b, {16, 8}, {100, 18});
    b->localRotation = 45;
    Rounded(b, kAccent, 9);
    Label(Box(container, "Title", 0, 320, 860, 80), "Picture complete!", 52, kInk, true, Text::Align::MiddleCenter);
    auto* body = Label(Box(container, "Body", 80, 404, 700, 110), "Your picture is saved among your works. Share it with a friend?", 34,
                       kMuted, false, Text::Align::MiddleCenter);
    body->lineSpacing = 1.1f;
    Node* share = Box(container, "Share", 80, 560, 700, 104);
    Rounded(share, kAccent, -1)->shadowColor = Color(0.42f, 0.39f, 1.f, 0.3f);
    share->GetComponent<Shape>()->shadow = true;
    share->AddComponent<Button>();
    Label(Node::Create("Label", share), "Share", 38, Color::White(), true, Text::Align::MiddleCenter);
    RectExtension::StretchFull(share->Find("Label"), 0, 0, 0, 0);
    Node* close = Box(container, "Close", 80, 680, 700, 90);
    // The button shows only text, which ignores taps, so a transparent shape provides its touch
    // area.
    close->AddComponent<Shape>()->color = Color::Clear();
    auto* closeBtn = close->AddComponent<Button>();
    Label(Node::Create("Label", close), "Not now", 34, kMuted, true, Text::Align::MiddleCenter);
    RectExtension::StretchFull(close->Find("Label"), 0, 0, 0, 0);
    auto* popup = win->AddComponent<Popup>();
    // Both values must be set before Show, which uses container without a check and passes
    // interval to the tween.
    popup->container = container;
    popup->interval = interval;
    // The raw pointer is fine here because the button is a descendant of the popup's node and is
    // destroyed along with it.
    closeBtn->onClick.AddListener([popup] { popup->Hide(); });
    popup->Show();
    return win;
}

// Rounds to the nearest page, so mid-drag the page covering more of the screen counts. With a
// width of 1080, position 1700 gives 1.57 and therefore page 2. The lower bound of 1 guards the
// division as in Dots.
int CurrentPage(const Scene& s) {
    return static_cast<int>(std::lround(s.pager->ScrollPosition() / std::max(1.f, s.pager->ScrollRectSize())));
}

}  // namespace Showcase

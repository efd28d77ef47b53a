/*
 * Builds the home tab as one recycled list whose rows are of different kinds: fixed head rows,
 * then picture rows and a closing row, or a single placeholder while there are no pictures. The
 * panel's SetData loads the pictures, and the list's Start binds the scroller, which then asks for
 * counts, sizes and views. KindOf decides what a row is, and both the size and the view follow
 * from it. The scroll position is kept in the GameModule as a fraction, so the list can reopen
 * where it was.
 */
#include "gallery/HomePanelCtrl.h"

#include "base/DateTime.h"
#include "content/PlayerModule.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "frame/GameModule.h"
#include "frame/RuntimeDef.h"
#include "gallery/HomeRows.h"
#include "gallery/LevelCells.h"
#include "ui/locale/LocaleType.h"
#include "ui/locale/StringExtension.h"
#include "ui/popup/PrefabModule.h"

namespace Quorvel::Gallery {

using Engine::Node;
using Module::GameModule;
using Module::PlayerModule;
using UI::StringExtension;
using Utility::RuntimeDef;

// ---------------------------------------------------------------- dates and direction

int LongDate::Weekday(const Utility::DateTime& d) {
    // Day 0 of the count, 1 January 1970, was a Thursday.
    const std::int64_t w = (d.DayNumber() + 4) % 7;
    // With Sunday as 0, Thursday is 4, hence the added 4: day 3 gives 7 % 7 = 0, a Sunday. In C++
    // the remainder of a negative number is negative, so earlier dates need the extra 7: day -5
    // gives -1, which becomes 6, a Saturday.
    return static_cast<int>(w < 0 ? w + 7 : w);
}

// Writes the number with the language's own digits by using each ASCII digit as an index into the
// table. Characters that are not digits, such as a minus sign, are copied as they are.
std::string LongDate::Digits(int number) {
    std::string ascii = std::to_string(number);
    // The table lists the language's ten digits, 0 to 9.
    const std::string table = StringExtension::ToLocale("DATE_DIGITS");
    std::vector<std::string> digits;
    for (std::size_t i = 0; i < table.size();) {
        const unsigned char c = static_cast<unsigned char>(table[i]);
        // The first byte of a UTF-8 character tells its length: below 0x80 one byte, 110xxxxx two,
        // 1110xxxx three, otherwise four. Ten digits of three bytes each thus make 30 bytes but 10
        // entries.
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        digits.push_back(table.substr(i, len));
        i += len;
    }
    // Any table that does not split into exactly ten characters, for example a missing
    // translation, falls back to ASCII digits.
    if (digits.size() != 10) return ascii;
    std::string out;
    for (char ch : ascii) out += ch >= '0' && ch <= '9' ? digits[static_cast<std::size_t>(ch - '0')] : std::string(1, ch);
    return out;
}

std::string LongDate::Format(const Utility::DateTime& d) {
    // Keys WEEKDAY_0 (Sunday) .. WEEKDAY_6 and MONTH_1 .. MONTH_12.
    const std::string weekdayKey = std::string("WEEKDAY_") + std::to_string(Weekday(d));
    const std::string monthKey = std::string("MONTH_") + std::to_string(d.month);
    const std::string weekday = StringExtension::ToLocale(weekdayKey);
    const std::string month = StringExtension::ToLocale(monthKey);
    // The arguments are passed as weekday, day, month, and every translation of DATE_LONG has to
    // count on that order. The year is not passed.
    return StringExtension::ToLocale("DATE_LONG", weekday, Digits(d.day), month);
}

// ---------------------------------------------------------------- small rows

void TextCellView::Fields(Engine::FieldMap& f) {
    RecycledCellView::Fields(f);
    f.Ref("cellText", cellText);
}

void TextCellView::SetData(const std::string& text, float fontSize, FontStyle fontStyle,
                           std::optional<Engine::Color> color) {
    if (!cellText) return;
    // Views are reused for different rows, so the template's colour is remembered before the first
    // change. Without it, a view that had shown the date would keep DateColor when it is reused
    // for a row that passes no colour.
    if (!templateColor_) templateColor_ = cellText->color;
    cellText->color = color ? *color : *templateColor_;
    cellText->SetText(text);
    cellText->fontSize = fontSize;
    cellText->bold = fontStyle == FontStyle::Bold;
}

void MorePanelCtrl::Fields(Engine::FieldMap& f) { f.Ref("button", button); }

void MorePanelCtrl::Start() {
    // A button set through the fields wins; otherwise the one on the same node is used.
    if (!button) button = GetComponent<Engine::Button>();
    if (button)
        button->onClick.AddListener([this] {
            // GalleryFlowCtrl handles this message and switches the tab, so the row needs no
            // pointer to the controller.
            if (auto* bus = Module::MessageModule::Instance()) bus->PostMessage("SwitchLibraryPanel", this);
        });
}

// ---------------------------------------------------------------- list

int HomeListControl::RowCount(int pictures, bool isThree) { return RowCount(pictures, RowLayout::FixedGrid(isThree)); }
// The overloads taking isThree only build the fixed grid for it and pass on to the RowGrid
// versions, so the rules exist once.
HomeRow HomeListControl::KindOf(int row, int pictures, bool isThree) {
    return KindOf(row, pictures, RowLayout::FixedGrid(isThree));
}
float HomeListControl::RowSize(int row, int pictures, bool isThree) {
    return RowSize(row, pictures, RowLayout::FixedGrid(isThree));
}

// Counts the head rows, the picture rows and one last row, which is the more row or, without
// pictures, the placeholder. With 4 head rows and 5 picture rows the list has 10 rows: 0 to 3 are
// the head, 4 to 8 pictures, 9 the more row.
int HomeListControl::RowCount(int pictures, const RowGrid& grid) {
    if (pictures <= 0) return HeadRows + 1;
    return HeadRows + RowLayout::RowCount(pictures, grid, false) + 1;
}

// The cases have to match HeadRows: a new head row needs a case here and a higher HeadRows, or the
// picture rows shift against their data. There is no upper range check, so with pictures present a
// row past the end also counts as More.
HomeRow HomeListControl::KindOf(int row, int pictures, const RowGrid& grid) {
    switch (row) {
        case 0: return HomeRow::Date;
        case 1: return HomeRow::Carousel;
        case 2: return HomeRow::Promotions;
        case 3: return HomeRow::Recent;
        default: break;
    }
    if (pictures <= 0) return HomeRow::Placeholder;
    return row < HeadRows + RowLayout::RowCount(pictures, grid, false) ? HomeRow::Pictures : HomeRow::More;
}

float HomeListControl::RowSize(int row, int pictures, const RowGrid& grid) {
    switch (KindOf(row, pictures, grid)) {
        case HomeRow::Date:
        case HomeRow::Recent: return RuntimeDef::TextCellSize;
        case HomeRow::Carousel: return RuntimeDef::TopBarHeight;
        case HomeRow::Promotions: return RuntimeDef::HomePromSize;
        case HomeRow::Pictures: return grid.rowHeight;
        case HomeRow::More: return RuntimeDef::MoreCellHeight;
        case HomeRow::Placeholder: return RuntimeDef::LoadCellSize;
    }
    return 0;
}

void HomeListControl::Fields(Engine::FieldMap& f) {
    f.Ref("vScroller", vScroller);
    f.String("topbarCellViewPrefab", topbarCellViewPrefab);
    f.String("textCellViewPrefab", textCellViewPrefab);
    f.String("promCellViewPrefab", promCellViewPrefab);
    f.String("moreCellViewPrefab", moreCellViewPrefab);
}

// Reads the data without telling the scroller, so a reload must follow before the rows match.
// Without a PlayerModule the list is empty and shows the placeholder. levelCount must always be
// set together with data, since the row arithmetic uses the count and the views use the vector.
void HomeListControl::Init() {
    auto* player = PlayerModule::Instance();
    data = player ? player->GetLevelList(RuntimeDef::Latest) : std::vector<Module::LevelData>{};
    levelCount = static_cast<int>(data.size());
}

void HomeListControl::Awake() {
    if (!vScroller) vScroller = GetComponent<Engine::RecycledScroller>();
}

void HomeListControl::Bind() {
    if (bound_ || !vScroller) return;
    vScroller->Delegate = this;
    // OnRecycle is given the view and needs nothing from the list, so this callback captures
    // nothing. The scroll callback below does capture this, which is why OnDestroy has to clear
    // it.
    vScroller->cellViewWillRecycle = [](Engine::RecycledCellView* v) { OnRecycle(v); };
    vScroller->scrollerScrolled = [this](Engine::RecycledScroller&, Engine::Vec2, float) { OnScrolled(); };
    bound_ = true;
}

void HomeListControl::Start() {
    // Bound before the reload, so that the scroller has this list as its Delegate when it needs
    // rows.
    Bind();
    auto* game = GameModule::Instance();
    if (vScroller) vScroller->ReloadData(game ? game->curHomeOffsetY : 0.f);
}

void HomeListControl::OnDestroy() {
    // Checked so that a scroller which has since been given another Delegate keeps that one's
    // callbacks.
    if (vScroller && vScroller->Delegate == this) {
        vScroller->Delegate = nullptr;
        vScroller->cellViewWillRecycle = nullptr;
        vScroller->scrollerScrolled = nullptr;
    }
    bound_ = false;
}

void HomeListControl::OnScrolled() {
    auto* game = GameModule::Instance();
    if (!game || !vScroller) return;
    const float pos = vScroller->ScrollPosition(), size = vScroller->ScrollSize();
    // Stored as a fraction, the form ReloadData takes in Start: position 300 of a scroll size of
    // 1200 gives 0.25. Positions above the top and an empty scroll range both store 0, which also
    // avoids dividing by zero.
    game->curHomeOffsetY = pos <= 0 || size <= 0 ? 0.f : pos / size;
}

void HomeListControl::OnRecycle(Engine::RecycledCellView* v) {
    // The carousel and promotion rows get their own clean-up first, then the shared recycling that
    // every view goes through.
    if (auto* bar = dynamic_cast<TopBarListCellView*>(v)) bar->Recycle();
    else if (auto* prom = dynamic_cast<PromListCellView*>(v)) prom->CellWillRecycle();
    // Picture rows hide their cells; every view is parked out of sight.
    LevelRows::Recycle(v);
}

void HomeListControl::ResetScroll() {
    if (vScroller) vScroller->JumpToDataIndex(0, 0, 0, true, Engine::Ease::Linear, ResetScrollSeconds);
}

// GalleryFlowCtrl answers the message with the notice about new pictures. The data is read again
// before the reload so that count and rows agree, and the saved offset goes back to 0 because the
// list starts again at the top.
void HomeListControl::ReloadLevelList() {
    if (auto* bus = Module::MessageModule::Instance()) bus->PostMessage("FloatDownMessage", this);
    Init();
    if (auto* game = GameModule::Instance()) game->curHomeOffsetY = 0;
    if (vScroller) vScroller->ReloadData(0);
}

void HomeListControl::RefreshRows() {
    // Only the active views are refreshed: the data is not read again and the row count stays as
    // it was.
    if (vScroller) vScroller->RefreshActiveCellViews();
}

// The grid is asked of the scroller on every call, here as well as for sizes and views, so all
// three follow its current layout.
int HomeListControl::GetNumberOfCells(Engine::RecycledScroller& s) { return RowCount(levelCount, RowLayout::GridFor(s)); }

float HomeListControl::GetCellViewSize(Engine::RecycledScroller& s, int row) {
    return RowSize(row, levelCount, RowLayout::GridFor(s));
}

// Returns null when there is no PrefabModule or no template of that name. The casts in GetCellView
// pass a null on, so it ends in the error at the bottom of that method.
Engine::RecycledCellView* HomeListControl::ViewFrom(Engine::RecycledScroller& s, const std::string& name) {
    auto* prefab = Module::PrefabModule::Instance();
    auto tpl = prefab ? prefab->GetTemplate(name) : nullptr;
    return tpl ? s.GetCellView(*tpl, prefab->TextureLookup()) : nullptr;
}

// Picks the template by the row's kind, fills the view and names its node. A template whose view
// is of the wrong class fails its dynamic_cast and is treated like a missing one.
Engine::RecycledCellView* HomeListControl::GetCellView(Engine::RecycledScroller& s, int row, int) {
    const HomeRow kind = KindOf(row, levelCount, RowLayout::GridFor(s));
    auto* player = PlayerModule::Instance();
    Engine::RecycledCellView* view = nullptr;
    std::string name;
    switch (kind) {
        case HomeRow::Date:
        case HomeRow::Recent: {
            auto* text = dynamic_cast<TextCellView*>(ViewFrom(s, textCellViewPrefab));
            if (text) {
                // The date is taken each time the row's view is requested, so a list left open
                // shows the new day only once this row is built again.
                if (kind == HomeRow::Date) text->SetData(LongDate::Format(Utility::DateTime::Now()), DateFontSize, FontStyle::Normal, DateColor);
                else text->SetData(StringExtension::ToLocale("RECENT"), RecentFontSize, FontStyle::Normal);
            }
            view = text;
            name = kind == HomeRow::Date ? "Date" : "Recent";
            break;
        }
        case HomeRow::Carousel: {
            auto* bar = dynamic_cast<TopBarListCellView*>(ViewFrom(s, topbarCellViewPrefab));
            // A configuration that has not been loaded gives the carousel an empty list; the
            // promotions row below gets a null pointer instead.
            if (bar) bar->SetData(player && player->topConfig ? player->topConfig->data : std::vector<Module::TopConfigEntity>{});
            view = bar;
            name = "Carousel";
            break;
        }
        case HomeRow::Promotions: {
            auto* prom = dynamic_cast<PromListCellView*>(ViewFrom(s, promCellViewPrefab));
            if (prom) prom->SetData(player && player->promoteConfig ? &player->promoteConfig->data : nullptr);
            view = prom;
            name = "Promotions";
            break;
        }
        case HomeRow::Pictures:
            // LevelRows counts picture rows from 0, so the head rows are taken off: with 4 of
            // them, list row 6 is picture row 2.
            view = LevelRows::View(s, data, row - HeadRows, RuntimeDef::Latest);
            name = std::to_string(row);
            break;
        case HomeRow::Placeholder:
            // An empty picture list stands for the loading state, so this row needs no template of
            // its own here.
            view = LevelRows::View(s, {}, 0, RuntimeDef::Latest);
            name = "Loading";
            break;
        case HomeRow::More:
            view = ViewFrom(s, moreCellViewPrefab);
            name = "More";
            break;
    }
    if (!view) {
        Engine::LogError("[HomeListControl] no view for row " + std::to_string(row));
        return nullptr;
    }
    // Set on every request because a reused view still carries the name of the row it showed
    // before.
    view->node()->SetLocalScale(1);
    view->node()->SetName(name);
    return view;
}

// ---------------------------------------------------------------- panel

void HomePanelCtrl::Fields(Engine::FieldMap& f) {
    f.Ref("homeListControl", homeListControl);
    f.Ref("titleText", titleText);
}

void HomePanelCtrl::SetData() {
    // The rows are not reloaded here. The list's Start does that, so the data should be set before
    // it runs.
    if (homeListControl) homeListControl->Init();
}

void HomePanelCtrl::Show() { node()->SetActive(true); }

void HomePanelCtrl::Start() {
    if (!registered_)
        if (auto* bus = Module::MessageModule::Instance()) {
            // RemoveRecord and RefreshCollection share one handler, since both only need the
            // visible rows redrawn. Each line here has its counterpart in OnDestroy.
            bus->AddMessageHandler("RemoveRecord", this, &HomePanelCtrl::RefreshHandler);
            bus->AddMessageHandler("RefreshCollection", this, &HomePanelCtrl::RefreshHandler);
            bus->AddMessageHandler("ResetScroll", this, &HomePanelCtrl::ResetScrollHandler);
            bus->AddMessageHandler("CloseHomePanel", this, &HomePanelCtrl::CloseHandler);
            bus->AddMessageHandler("ReloadLevel", this, &HomePanelCtrl::ReloadLevelHandler);
            registered_ = true;
        }
    // A category list left open when the gallery was left comes back as it was, without its
    // opening animation.
    auto* game = GameModule::Instance();
    if (auto* prefab = Module::PrefabModule::Instance(); game && prefab && !game->curCate.empty())
        prefab->PopCategoryLevelPanel(game->canvasTrans, game->curCate, game->curCateName, true);
}

void HomePanelCtrl::OnDestroy() {
    // Unsubscribing matters because the close message destroys this panel while the bus lives on
    // and would still hold its handlers.
    if (!registered_) return;
    if (auto* bus = Module::MessageModule::Instance()) {
        bus->RemoveEventHandler("RemoveRecord", this, &HomePanelCtrl::RefreshHandler);
        bus->RemoveEventHandler("RefreshCollection", this, &HomePanelCtrl::RefreshHandler);
        bus->RemoveEventHandler("ResetScroll", this, &HomePanelCtrl::ResetScrollHandler);
        bus->RemoveEventHandler("CloseHomePanel", this, &HomePanelCtrl::CloseHandler);
        bus->RemoveEventHandler("ReloadLevel", this, &HomePanelCtrl::ReloadLevelHandler);
    }
    registered_ = false;
}

void HomePanelCtrl::RefreshHandler(const void*, const Module::EventArgs&) {
    if (homeListControl) homeListControl->RefreshRows();
}

void HomePanelCtrl::ResetScrollHandler(const void*, const Module::EventArgs&) {
    if (homeListControl) homeListControl->ResetScroll();
}

void HomePanelCtrl::CloseHandler(const void*, const Module::EventArgs&) { Node::Destroy(node()); }

void HomePanelCtrl::ReloadLevelHandler(const void*, const Module::EventArgs& e) {
    const auto& args = e.As<Module::OneEventArgs>();
    // ReloadLevel names the category that changed. This list shows only Latest, so other names and
    // values that are not strings are ignored.
    if (homeListControl && args.arg.IsString() && args.arg.GetString() == RuntimeDef::Latest)
        homeListControl->ReloadLevelList();
}

// ---------------------------------------------------------------- registration

void RegisterHomeComponents() {
    using Engine::ComponentRegistry;
    // A name already registered is skipped, so repeated calls do no harm.
    auto reg = [](const char* name, ComponentRegistry::Factory f, const std::type_info& t) {
        if (!ComponentRegistry::Has(name)) ComponentRegistry::Register(name, std::move(f), t);
    };
    reg("HomePanelCtrl", [] { return std::make_unique<HomePanelCtrl>(); }, typeid(HomePanelCtrl));
    reg("HomeListControl", [] { return std::make_unique<HomeListControl>(); }, typeid(HomeListControl));
    reg("TextCellView", [] { return std::make_unique<TextCellView>(); }, typeid(TextCellView));
    reg("MorePanelCtrl", [] { return std::make_unique<MorePanelCtrl>(); }, typeid(MorePanelCtrl));
    reg("TopBarListCellView", [] { return std::make_unique<TopBarListCellView>(); }, typeid(TopBarListCellView));
    reg("TopBarCellView", [] { return std::make_unique<TopBarCellView>(); }, typeid(TopBarCellView));
    reg("IndicatorPanelCtrl", [] { return std::make_unique<IndicatorPanelCtrl>(); }, typeid(IndicatorPanelCtrl));
    reg("HomeCarouselPage", [] { return std::make_unique<HomeCarouselPage>(); }, typeid(HomeCarouselPage));
    reg("PromListCellView", [] { return std::make_unique<PromListCellView>(); }, typeid(PromListCellView));
    reg("PromCellCtrl", [] { return std::make_unique<PromCellCtrl>(); }, typeid(PromCellCtrl));
}

// The head rows are items of their own; a picture row's item is its first picture.
int HomeListControl::FirstItemOfCell(Engine::RecycledScroller& s, int row) {
    // Converts a row to an item number that does not depend on the number of columns, so a place
    // can be found again in a different grid. Without pictures, rows and items are the same.
    if (row < HeadRows || levelCount <= 0) return row;
    const int k = std::max(1, RowLayout::GridFor(s).columns);
    const int pictureRows = RowLayout::RowCount(levelCount, RowLayout::GridFor(s), false);
    if (row >= HeadRows + pictureRows) return HeadRows + levelCount;  // the more row
    // With 4 head rows and 2 columns, row 6 is the third picture row and gives 4 + 2 * 2 = item 8,
    // the fifth picture.
    return HeadRows + (row - HeadRows) * k;
}

// The reverse of FirstItemOfCell; any picture of a row leads back to that row. With 4 head rows
// and 2 columns, items 8 and 9 both give 4 + 4 / 2 = 4 + 5 / 2 = row 6.
int HomeListControl::CellOfItem(Engine::RecycledScroller& s, int item) {
    if (item < HeadRows || levelCount <= 0) return item;
    // At least one column is assumed, which keeps the division below from dividing by zero.
    const int k = std::max(1, RowLayout::GridFor(s).columns);
    // Items past the last picture belong to the more row, which comes right after the picture
    // rows.
    if (item >= HeadRows + levelCount) return HeadRows + RowLayout::RowCount(levelCount, RowLayout::GridFor(s), false);
    return HeadRows + (item - HeadRows) / k;
}

}  // namespace Quorvel::Gallery

#pragma once
// The home panel: one vertical list of today's date, the banner carousel, the promoted
// categories, the newest pictures and a way on to the library. Its place in the list outlives the
// panel (GameModule::curHomeOffsetY).
#include <optional>
#include <string>
#include <vector>

#include "base/CatalogueConfig.h"
#include "engine/Graphics.h"
#include "engine/Widgets.h"
#include "frame/MessageModule.h"
#include "gallery/LevelCells.h"
#include "ui/popup/PanelInterfaces.h"

namespace Quorvel::Utility {
struct DateTime;
}

namespace Quorvel::Gallery {

// Dates as the player reads them: weekday, day and month after the long-date pattern of the
// player's language ("Friday, 25 December", "12月25日 金曜日").
struct LongDate {
    // 0 = Sunday .. 6 = Saturday.
    static int Weekday(const Utility::DateTime& d);
    static std::string Format(const Utility::DateTime& d);
    // `number` in the digits of the player's language.
    static std::string Digits(int number);
};

enum class FontStyle { Normal, Bold };

class TextCellView : public Engine::RecycledCellView {
public:
    Engine::Text* cellText = nullptr;
    // Without a colour the template's stays.
    void SetData(const std::string& text, float fontSize, FontStyle fontStyle,
                 std::optional<Engine::Color> color = std::nullopt);
    void RefreshCellView() override {}
    void Fields(Engine::FieldMap& f) override;

private:
    std::optional<Engine::Color> templateColor_;
};

// The closing row's button: on to the library.
class MorePanelCtrl : public Engine::Component {
public:
    Engine::Button* button = nullptr;
    void Start() override;
    void Fields(Engine::FieldMap& f) override;
};

enum class HomeRow { Date, Carousel, Promotions, Recent, Pictures, More, Placeholder };

class HomeListControl : public Engine::Component, public Engine::IRecycledListDataSource {
public:
    Engine::RecycledScroller* vScroller = nullptr;
    std::string topbarCellViewPrefab = "TopBarListCellView";
    std::string textCellViewPrefab = "TextCellView";
    std::string promCellViewPrefab = "PromListCellView";
    std::string moreCellViewPrefab = "MoreCellView";
    std::vector<Module::LevelData> data;
    int levelCount = 0;

    static constexpr float DateFontSize = 30;
    static constexpr float RecentFontSize = 50;
    static constexpr Engine::Color DateColor{0x6B / 255.f, 0x71 / 255.f, 0x83 / 255.f, 1};
    static constexpr float ResetScrollSeconds = 0.3f;
    // Rows before the pictures: date, carousel, promotions, "RECENT".
    static constexpr int HeadRows = 4;

    // The list's rows for `pictures` newest pictures, k = 3 a row on a tablet and 2 on a phone.
    static int RowCount(int pictures, bool isThree);
    static HomeRow KindOf(int row, int pictures, bool isThree);
    static float RowSize(int row, int pictures, bool isThree);
    // The same for a grid of any columns (a wide window's).
    static int RowCount(int pictures, const RowGrid& grid);
    static HomeRow KindOf(int row, int pictures, const RowGrid& grid);
    static float RowSize(int row, int pictures, const RowGrid& grid);

    void Init();
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void ResetScroll();
    void ReloadLevelList();
    // Every visible row shows its pictures again (states, hearts and thumbnails re-read).
    void RefreshRows();

    int GetNumberOfCells(Engine::RecycledScroller& s) override;
    float GetCellViewSize(Engine::RecycledScroller& s, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& s, int dataIndex, int cellIndex) override;
    int FirstItemOfCell(Engine::RecycledScroller& s, int dataIndex) override;
    int CellOfItem(Engine::RecycledScroller& s, int item) override;
    void Fields(Engine::FieldMap& f) override;

private:
    void Bind();
    void OnScrolled();
    static void OnRecycle(Engine::RecycledCellView* v);
    Engine::RecycledCellView* ViewFrom(Engine::RecycledScroller& s, const std::string& name);
    bool bound_ = false;
};

class HomePanelCtrl : public Engine::Component, public UI::IGalleryPanel {
public:
    HomeListControl* homeListControl = nullptr;
    Engine::Text* titleText = nullptr;

    void SetData() override;
    void Show() override;
    void Start() override;
    void OnDestroy() override;
    void Fields(Engine::FieldMap& f) override;

private:
    void RefreshHandler(const void*, const Module::EventArgs&);
    void ResetScrollHandler(const void*, const Module::EventArgs&);
    void CloseHandler(const void*, const Module::EventArgs&);
    void ReloadLevelHandler(const void*, const Module::EventArgs& e);
    bool registered_ = false;
};

void RegisterHomeComponents();

}  // namespace Quorvel::Gallery

#pragma once
// The library panel: a bar of category tabs over the chapter pager; tab and page stay in step.
#include <functional>
#include <string>
#include <vector>

#include "engine/Graphics.h"
#include "engine/Widgets.h"
#include "frame/MessageModule.h"
#include "ui/popup/PanelInterfaces.h"

namespace Quorvel::Gallery {

class LevelListControl;

class NavCellData {
public:
    int index = 0;
    // Category id; it serves as the locale key for the caption and as the tab's node name.
    std::string n;
    // Preferred caption width without padding, 0 until a view has shown the entry.
    float length = 0;
    bool isSelected = false;
};

using NavCellClickDelegate = std::function<void(int index)>;

class NavCellView : public Engine::RecycledCellView {
public:
    Engine::Text* chapterText = nullptr;
    Engine::Graphic* bgImage = nullptr;
    Engine::Button* navBtn = nullptr;
    NavCellData data;
    bool hasData = false;
    NavCellClickDelegate navCellClickDelegate;

    static constexpr Engine::Color SelectedText{1, 1, 1, 1};
    static constexpr Engine::Color UnselectedText{0.5f, 0.5f, 0.5f, 1};
    static constexpr float UnselectedBackground = 0.01f;

    void Start() override;
    void SetData(NavCellData* d);
    void Forget() { hasData = false; }
    void RefreshCellView() override;
    void Fields(Engine::FieldMap& f) override;

private:
    void ApplySelection();
};

class NavCellControl : public Engine::Component, public Engine::IRecycledListDataSource {
public:
    static constexpr const char* TabTemplate = "NavCellView";
    static constexpr float minWidth = 150;
    static constexpr float CaptionPadding = 40;

    LevelListControl* levelListControl = nullptr;
    Engine::Text* preText = nullptr;
    Engine::RecycledScroller* hScroller = nullptr;
    std::vector<NavCellData> data;
    // Matches the one entry flagged isSelected once Mark has run on filled data.
    int curIndex = 0;

    // A tab's width for a caption of that preferred width.
    static float TabWidth(float captionWidth);

    void Awake() override;
    void OnDestroy() override;
    void Init();
    void OnTab(int index);
    void SetDefaultSelected(int index, bool move);
    void SetDefaultSelectedFirst(int index);
    // Where the bar scrolls so that tab min(index + 2, last) ends at its far edge.
    float ScrollTargetFor(int index);

    int GetNumberOfCells(Engine::RecycledScroller& s) override;
    float GetCellViewSize(Engine::RecycledScroller& s, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& s, int dataIndex, int cellIndex) override;
    void Fields(Engine::FieldMap& f) override;

private:
    void Bind();
    void Mark(int index);
    void ScrollTo(int index, bool tween);
    // A tapped tab that the bar's edge cuts comes wholly into sight (a tab in sight leaves the bar
    // where it is). The bar's scroll position that does it.
    float RevealTargetFor(int index);
    static constexpr float RevealSeconds = 0.2f;
    bool bound_ = false;
};

class LibraryPanelCtrl : public Engine::Component, public UI::IGalleryPanel {
public:
    NavCellControl* navCellControl = nullptr;
    LevelListControl* levelListControl = nullptr;

    void SetData() override;
    void Show() override;
    void Start() override;
    void OnDestroy() override;
    void Fields(Engine::FieldMap& f) override;

private:
    void RemoveRecordHandler(const void*, const Module::EventArgs&);
    void ResetScrollHandler(const void*, const Module::EventArgs&);
    void CloseHandler(const void*, const Module::EventArgs&);
    // True while the bus holds this panel's handlers; with no bus at Start it stays false and
    // OnDestroy removes nothing.
    bool registered_ = false;
};

}  // namespace Quorvel::Gallery

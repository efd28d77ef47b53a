#pragma once
// The library's chapters: one page per category, each a vertical list of picture rows, paged
// horizontally by swipes and by the category navigation bar.
#include <functional>
#include <string>
#include <vector>

#include "base/CatalogueConfig.h"
#include "engine/Tween.h"
#include "engine/Widgets.h"
#include "frame/MessageModule.h"
#include "ui/layout/ScrollRects.h"

namespace Quorvel::Gallery {

// The library's chapters in order: the player's own pictures first when there are any, then the
// categories of the configuration.
std::vector<std::string> LibraryCategoryIds();

class NavCellControl;

// One chapter: a category and its pictures.
class LevelListData {
public:
    int index = 0;
    std::string category;
    std::vector<Module::LevelData> levelList;
    void LoadLevel();
};

// One chapter page.
class LevelListView : public Engine::RecycledCellView, public Engine::IRecycledListDataSource {
public:
    Engine::RecycledScroller* scroller = nullptr;
    LevelListData data;
    bool hasData = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void SetData(const LevelListData& d);
    void ReloadLevelList(bool reset);
    void RecyclePageView();
    void RefreshCellView() override;

    int GetNumberOfCells(Engine::RecycledScroller& s) override;
    float GetCellViewSize(Engine::RecycledScroller& s, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& s, int dataIndex, int cellIndex) override;
    int FirstItemOfCell(Engine::RecycledScroller& s, int dataIndex) override;
    int CellOfItem(Engine::RecycledScroller& s, int item) override;
    void Fields(Engine::FieldMap& f) override;

private:
    void Bind();
    void OnScrolled(float position);
    void ReloadLevelHandler(const void* sender, const Module::EventArgs& e);
    bool registered_ = false;
};

// The chapter pager.
class LevelListControl : public Engine::Component, public Engine::IRecycledListDataSource {
public:
    static constexpr const char* PageTemplate = "LevelListView";

    NavCellControl* navCellControl = nullptr;
    Engine::RecycledScroller* hScroller = nullptr;
    UI::ScrollRectPage* page = nullptr;
    Engine::Ease hScrollerTweenType = Engine::Ease::Linear;
    float hScrollerTweenTime = 0.25f;
    std::vector<LevelListData> data;
    int curIndex = -1;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Init();
    void SetCurrentChapter(int index);
    void ChangeChapterPage(int index, std::function<void()> action = {});
    void ChangeChapterPageNoTween(int index, std::function<void()> action = {});
    // The current chapter's vertical list when its page is in sight, else none.
    Engine::RecycledScroller* CurChapterScroller() const;
    // The pages in sight.
    std::vector<LevelListView*> VisiblePages() const;

    int GetNumberOfCells(Engine::RecycledScroller& s) override;
    float GetCellViewSize(Engine::RecycledScroller& s, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& s, int dataIndex, int cellIndex) override;
    void Fields(Engine::FieldMap& f) override;

private:
    void Bind();
    void ChangePage(int index, bool tween, std::function<void()> action);
    void TellPage();
    Engine::Coroutine OpenOnChapter(int index);
    int endDragListener_ = 0;
    bool bound_ = false;
};

}  // namespace Quorvel::Gallery

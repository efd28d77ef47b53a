#pragma once
// The category picture list: a full-screen window with one category's pictures, a title and a back
// button. Left open while painting, it comes back at the same place; closed with back, it is
// forgotten.
#include <functional>
#include <string>

#include "engine/Graphics.h"
#include "engine/Widgets.h"
#include "frame/MessageModule.h"
#include "gallery/LevelListControl.h"
#include "ui/popup/PanelInterfaces.h"
#include "ui/popup/UIPopupWindow.h"

namespace Quorvel::Gallery {

class CateLevelListControl : public Engine::Component, public Engine::IRecycledListDataSource {
public:
    Engine::RecycledScroller* vScroller = nullptr;
    LevelListData data;
    bool hasData = false;
    // Told the list's place (a fraction of its scroll length) whenever it scrolls.
    std::function<void(float)> onOffset;

    void Awake() override;
    void OnDestroy() override;
    void SetData(const std::string& cate);
    // The list's place as a fraction of its scroll length (0 at the top).
    float NormalizedOffset();
    void Reload(float at);

    int GetNumberOfCells(Engine::RecycledScroller& s) override;
    float GetCellViewSize(Engine::RecycledScroller& s, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& s, int dataIndex, int cellIndex) override;
    int FirstItemOfCell(Engine::RecycledScroller& s, int dataIndex) override;
    int CellOfItem(Engine::RecycledScroller& s, int item) override;
    void Fields(Engine::FieldMap& f) override;

private:
    void Bind();
};

class CateLevelListPanelCtrl : public UI::UIPopupWindow, public UI::ICategoryLevelPanel {
public:
    CateLevelListControl* cateLevelControl = nullptr;
    Engine::Text* titleText = nullptr;
    Engine::Button* backBtn = nullptr;
    std::string cate;
    std::string cateName;
    bool isBack = false;

    void SetData(const std::string& cate, const std::string& cateName) override;
    void OnBackBtn();
    void Start() override;
    void OnDestroy() override;
    void Fields(Engine::FieldMap& f) override;

private:
    void RemoveRecordHandler(const void*, const Module::EventArgs&);
    void ReloadLevelHandler(const void*, const Module::EventArgs&);
    bool registered_ = false;
    float offset_ = 0;
};

}  // namespace Quorvel::Gallery

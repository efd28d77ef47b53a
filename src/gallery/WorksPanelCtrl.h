#pragma once
// The works panel: the player's pictures in progress, finished and favourite, one tab each, with a
// notice in place of an empty tab's grid, and the button that opens the options window.
#include "engine/Graphics.h"
#include "engine/Widgets.h"
#include "frame/MessageModule.h"
#include "gallery/WorksLevelCells.h"
#include "ui/popup/PanelInterfaces.h"
#include "ui/widgets/UIWidgets.h"

namespace Quorvel::Gallery {

class WorksPanelCtrl : public Engine::Component, public UI::IGalleryPanel {
public:
    Engine::Node* noDataObj = nullptr;
    Engine::Text* noDataText = nullptr;
    Engine::Button* optionBtn = nullptr;
    WorksLevelCellControl* worksLevelCellControl = nullptr;
    UI::UISelectableWithTextColor* inProgressBtn = nullptr;
    UI::UISelectableWithTextColor* finishedBtn = nullptr;
    UI::UISelectableWithTextColor* collectionBtn = nullptr;
    WorksType curWorkType = WorksType::InProgress;

    static constexpr float RemovedNoticeSeconds = 1.0f;

    void SetData() override;
    void Show() override;
    void Hide();
    void SwitchInProgress() { SwitchTo(WorksType::InProgress); }
    void SwitchFinished() { SwitchTo(WorksType::Finished); }
    void SwitchCollection() { SwitchTo(WorksType::Collection); }
    void OnOptionBtn();
    // Pictures of a tab (the player data's counts).
    static int CountOf(WorksType type);

    void Start() override;
    void OnDestroy() override;
    void Fields(Engine::FieldMap& f) override;

private:
    void SwitchTo(WorksType type);
    void UpdateNotice();
    void SelectTabs();
    void RemoveRecordHandler(const void*, const Module::EventArgs&);
    void CloseWorksPanelHandler(const void*, const Module::EventArgs&);
    void ResetScrollHandler(const void*, const Module::EventArgs&);
    void RefreshCollectionHandler(const void*, const Module::EventArgs&);
    bool registered_ = false;
};

void RegisterWorksComponents();

}  // namespace Quorvel::Gallery

#pragma once
// The home list's own rows: the banner carousel with its page dots, and the promoted categories.
#include <optional>
#include <string>
#include <vector>

#include "base/CatalogueConfig.h"
#include "engine/Graphics.h"
#include "engine/Tween.h"
#include "engine/Widgets.h"
#include "ui/layout/ScrollRects.h"

namespace Quorvel::Gallery {

// What a banner or a promotion opens.
void OpenCategoryList(const std::string& cate);
// The paint screen for a picture not yet finished, the picture notice for a finished one.
void OpenPicture(const std::string& level);

// The carousel's pager. It sits inside the vertical home list, so a drag that starts mostly up or
// down scrolls the list instead of turning banners.
class HomeCarouselPage : public UI::ScrollRectPage {
public:
    void OnInitializePotentialDrag(Engine::PointerEventData& e) override;
    void OnBeginDrag(Engine::PointerEventData& e) override;
    void OnDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;
    bool routedToList() const { return outer_ != nullptr; }

private:
    Engine::ScrollRect* OuterList() const;
    Engine::ScrollRect* outer_ = nullptr;
};

// One banner.
class TopBarCellView : public Engine::RecycledCellView {
public:
    Engine::Button* button = nullptr;
    Engine::RawImage* previewImage = nullptr;
    Engine::Text* captionText = nullptr;  // what a tap does, on a tag in the corner
    Engine::Node* captionTag = nullptr;
    std::optional<Module::TopConfigEntity> data;

    static constexpr float TagPadding = 48;

    void Start() override;
    void OnDestroy() override;
    void SetData(const Module::TopConfigEntity& entry);
    void Recycle();
    void OnTap();
    // The tag's text for a banner: the category's title, "play" or "learn more".
    static std::string CaptionOf(const Module::TopConfigEntity& entry);
    void Fields(Engine::FieldMap& f) override;
};

// The carousel's page dots: the current one white and long, the others grey.
class IndicatorPanelCtrl : public Engine::Component {
public:
    std::string indicatorPrefab = "IndicatorDot";
    int curIndex = 0;
    std::vector<Engine::Graphic*> indicatorList;

    static constexpr Engine::Color On{1, 1, 1, 1};
    static constexpr Engine::Color Off{0.5f, 0.5f, 0.5f, 1};
    static constexpr float DotSize = 14;
    static constexpr float OnWidth = 36;
    static constexpr float Gap = 12;
    static constexpr float Padding = 18;

    void Init(int count, int index);
    void SetIndex(int index);
    void Clear();
    void Fields(Engine::FieldMap& f) override;

private:
    void Layout();
};

// The carousel row: banners 1080 wide, paged by swipes (wrapping at both ends) and turned every
// AutoTopScrollInterval seconds.
class TopBarListCellView : public Engine::RecycledCellView, public Engine::IRecycledListDataSource {
public:
    UI::ScrollRectPage* page = nullptr;
    IndicatorPanelCtrl* indicatorCtrl = nullptr;
    Engine::RecycledScroller* hScroller = nullptr;
    std::string cellViewTemplate = "TopBarCellView";
    Engine::Ease hScrollerTweenType = Engine::Ease::Linear;
    float hScrollerTweenTime = 0.3f;
    int curIndex = -1;
    float timer = 0;
    bool isInited = false;
    std::vector<Module::TopConfigEntity> data;
    int dataCount = 0;

    void Awake() override;
    void Update(float dt) override;
    void OnDestroy() override;
    void SetData(const std::vector<Module::TopConfigEntity>& list);
    // The row leaves the list: no more turning, no dots, no swipe listener.
    void Recycle();
    // The end of a swipe asking for `target` (one below 0 or one past the last at the ends).
    void OnSwipe(int target);

    int GetNumberOfCells(Engine::RecycledScroller& s) override;
    float GetCellViewSize(Engine::RecycledScroller& s, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& s, int dataIndex, int cellIndex) override;
    void Fields(Engine::FieldMap& f) override;

private:
    void GoTo(int index, float duration);
    int listener_ = 0;
};

class PromCellCtrl : public Engine::Component {
public:
    Engine::RawImage* thumbnail = nullptr;
    Engine::Text* nameText = nullptr;
    Engine::Button* button = nullptr;
    std::optional<Module::PromoteConfigEntity> promote;

    void Start() override;
    void OnDestroy() override;
    void Show(const Module::PromoteConfigEntity& entry);
    void Recycle();
    void OnTap();
    void Fields(Engine::FieldMap& f) override;
};

class PromListCellView : public Engine::RecycledCellView {
public:
    std::vector<PromCellCtrl*> promCellList;
    Engine::Text* titleText = nullptr;

    void SetData(const std::vector<Module::PromoteConfigEntity>* list);
    void CellWillRecycle();
    void Fields(Engine::FieldMap& f) override;
};

}  // namespace Quorvel::Gallery

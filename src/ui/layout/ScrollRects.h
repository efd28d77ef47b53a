#pragma once
// Scroll views with a stronger fling, paging, and nested views that hand a cross-direction drag to
// the pager above them.
#include <functional>
#include <vector>

#include "engine/Widgets.h"

namespace Quorvel::UI {

using Engine::PointerEventData;

// A fling keeps velocityRatio_Ver times the speed it had when the finger left.
class ScrollRectCustom : public Engine::ScrollRect {
public:
    float velocityRatio_Ver = 1.2f;
    void OnEndDrag(PointerEventData& e) override;
    void Fields(Engine::FieldMap& f) override;

protected:
    void FollowThroughEndDrag(PointerEventData& e) { ScrollRectCustom::OnEndDrag(e); }
};

// Remembers the pointer's screen x at the start of a drag and at its latest step.
class ScrollRectReEx : public ScrollRectCustom {
public:
    float firstX = 0;
    float secondX = 0;
    bool IsParentEvent() const { return isParentEvent_; }
    void SetIsParentEvent(bool v) { isParentEvent_ = v; }
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

private:
    bool isParentEvent_ = false;
};

// A horizontal pager: at the end of a swipe it asks its owners to go to a page.
class ScrollRectPage : public ScrollRectReEx {
public:
    using Done = std::function<void(bool)>;
    using EndDragListener = std::function<void(int target, Done done)>;
    float Threshold = 200;
    int curCategoryIndex = 0;
    int categoryCount = 0;

    int AddEndDragListener(EndDragListener l);
    void RemoveEndDragListener(int id);
    std::size_t EndDragListenerCount() const { return endDragEvent.size(); }
    // The page a swipe from firstX to secondX asks for (may be -1 or categoryCount at the ends).
    int TargetPage() const;
    void OnEndDrag(PointerEventData& e) override;
    void Fields(Engine::FieldMap& f) override;

private:
    std::vector<std::pair<int, EndDragListener>> endDragEvent;
    int nextListener_ = 1;
};

// Nested scroll views: they sit two levels below a pager and hand a drag across their own direction
// over to their ancestors. The three classes behave alike (separate types for different templates).
class ScrollRectNestedBase : public ScrollRectCustom {
public:
    ScrollRectReEx* srre = nullptr;
    bool routeToParent = false;
    int fingerID = -9;
    bool scrollRectEvent() const { return fingerID != -9; }

    void Start() override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
};

class ScrollRectNested : public ScrollRectNestedBase {};
class ScrollRectNested2 : public ScrollRectNestedBase {};
class ScrollRectNestedCommon : public ScrollRectNestedBase {};

// Registers these types for templates (also done at static initialisation when this file is linked).
void RegisterLayoutComponents();

}  // namespace Quorvel::UI

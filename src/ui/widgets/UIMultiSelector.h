#pragma once
// Radio-style selectors: a row of cells, one of which shows its check mark. The options window
// uses them for the highlight theme and the fill animation.
#include <vector>

#include "engine/Widgets.h"

class UIMultiSelector;

class UIMultiSelectorCell : public Quorvel::Engine::Component {
public:
    Quorvel::Engine::Button* btn = nullptr;
    Quorvel::Engine::Node* checkMark = nullptr;
    UIMultiSelector* owner = nullptr;
    int index = 0;
    void OnEnable() override;
    void SetSeletor(bool enable);
    void Fields(Quorvel::Engine::FieldMap& f) override;

private:
    bool wired_ = false;
};

class UIMultiSelector : public Quorvel::Engine::Component {
public:
    std::vector<UIMultiSelectorCell*> childs;
    int curIndex = 0;
    // The check mark of cell i is shown exactly when i == index.
    void UpdateSelector(int index);
    // A click on cell `index`.
    virtual void ProcessSelector(int /*index*/) {}
    void Fields(Quorvel::Engine::FieldMap& f) override;
};

// The highlight theme: stored under "highlight", kept in GameModule, announced as "HighlightTheme".
class UIHighlightSelector : public UIMultiSelector {
public:
    void SetData();
    void ProcessSelector(int index) override;
};

// The fill animation: stored under "fill"; on for any option above 0.
class UIFillAnimationSelector : public UIMultiSelector {
public:
    void SetData();
    void ProcessSelector(int index) override;
};

namespace Quorvel::UI {
void RegisterSelectorComponentTypes();
}

#pragma once
// The options window (sound, vibration, fill animation, highlight theme, cache, rating, terms and
// privacy) and the rating dialog.
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Graphics.h"
#include "engine/Widgets.h"
#include "ui/popup/PanelInterfaces.h"
#include "ui/popup/UIPopupWindow.h"
#include "ui/widgets/UIMultiSelector.h"
#include "ui/widgets/UIWidgets.h"

namespace Quorvel::UI {

class UIOptionWindow : public UIPopupWindow, public IWindowData {
public:
    Engine::Button* closeBtn = nullptr;
    Engine::Button* soundBtn = nullptr;
    Engine::Node* soundOn = nullptr;
    Engine::Node* soundOff = nullptr;
    Engine::Button* vibrationBtn = nullptr;
    Engine::Node* vibrationOn = nullptr;
    Engine::Node* vibrationOff = nullptr;
    Engine::Button* fillAnimBtn = nullptr;
    Engine::Node* fillAnimOn = nullptr;
    Engine::Node* fillAnimOff = nullptr;
    Engine::Button* rateBtn = nullptr;
    Engine::Button* clearBtn = nullptr;
    Engine::Button* termBtn = nullptr;
    Engine::Button* policyBtn = nullptr;
    Engine::Button* feedbackBtn = nullptr;
    UIHighlightSelector* highlightSelector = nullptr;
    Engine::Text* verText = nullptr;
    Engine::Node* progressMask = nullptr;

    void SetData() override;
    void OnSoundBtn();
    void OnVibrationBtn();
    void OnFillAnimBtn();
    void OnRateBtn();
    void OnClearBtn();
    void DoClear();
    void Start() override;
    void Fields(Engine::FieldMap& f) override;

private:
    void Refresh();
    Engine::Coroutine ClearCoroutine();
};

class UIRateDialog : public UIPopupWindow, public IWindowData {
public:
    Engine::Button* closeBtn = nullptr;
    std::vector<UISelectable*> starBtns;  // one to five stars, in order
    Engine::Button* submitBtn = nullptr;
    Engine::Text* descText = nullptr;
    Engine::Text* firstText = nullptr;
    Engine::ImageView* emojiImage = nullptr;
    int rate = 0;

    void SetData() override;
    void OnStar(int stars);
    void Start() override;
    void Fields(Engine::FieldMap& f) override;

private:
    void UpdateStars();
};

void RegisterOptionComponentTypes();

}  // namespace Quorvel::UI

#pragma once
// The options window (sound, vibration, fill animation, highlight theme, cache, rating, terms and
// privacy) and the rating dialog.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Graphics.h"
#include "engine/Input.h"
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
    // How long "CACHE_CLEARED" floats.
    static constexpr float ClearedSeconds = 1.5f;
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
    static constexpr float DisabledAlpha = 0.4f;

    void SetData() override;
    void OnStar(int stars);
    // Five stars: the store page, and "rate" = 5 for good; fewer: the feedback mail.
    void OnSubmitBtn();
    void Start() override;
    void Fields(Engine::FieldMap& f) override;

private:
    void UpdateStars();
    // Off: the submit button takes no taps and looks it.
    void EnableSubmit(bool on);
};

// The feedback mail: the support address with its subject and body filled in. Nothing is sent by
// the game; the mail application opens.
struct FeedbackMail {
    static constexpr const char* Subject = "Feedback";
    static constexpr const char* Body =
        "You and your opinions are important to us. Please share with us so that we can make our game "
        "better.Thank you.";
    static std::string Url();
    // Hands Url() to the system; false when refused.
    static bool Open();
};

// Percent-encoding as for a whole URI: characters a URI may hold (letters, digits and
// -._~:/?#[]@!$&'()*+,;=) stay, every other byte of the UTF-8 text becomes %XX.
std::string EscapeUriString(std::string_view text);

// Opens the link under a tap on its rich-text label (<link="url">...</link>) in the system browser.
class UILinkOpener : public Engine::Component, public Engine::IPointerClickHandler {
public:
    Engine::Text* text = nullptr;  // its own node's label when not set
    void Awake() override;
    void OnPointerClick(Engine::PointerEventData& e) override;
    void Fields(Engine::FieldMap& f) override;
};

void RegisterOptionComponentTypes();

}  // namespace Quorvel::UI

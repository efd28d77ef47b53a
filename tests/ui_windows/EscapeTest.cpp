// Escape (the Android back key) on every window template: the window's close, back or cancel
// button where it has one, otherwise the window hides; never its default button; the privacy
// notice and the warning that relaunches stay until they are answered.
#include "ui_windows/WindowsKit.h"

#include <functional>

#include <nlohmann/json.hpp>

#include "engine/Widgets.h"
#include "gallery/GalleryScene.h"
#include "ui/popup/UINotices.h"
#include "ui/popup/UIPopupWindow.h"

using namespace QuorvelTest;
using namespace Quorvel;

namespace {

class EscapeTest : public WindowsTest {
protected:
    Engine::Node* Make(const std::string& name) {
        Engine::Node* n = F()->CreateObject(name);
        if (!n) return nullptr;
        n->SetParent(canvas, true);
        n->SetLocalPosition({0, 0, 0});
        n->SetLocalScale(1);
        n->anchorMin = {0, 0};
        n->anchorMax = {1, 1};
        n->sizeDelta = {0, 0};
        n->anchoredPosition = {0, 0};
        return n;
    }
    // Buttons of the tree named as a way out (close, back, cancel) that are shown with the window.
    static std::vector<Engine::Button*> WayOutButtons(Engine::Node* n) {
        std::vector<Engine::Button*> out;
        std::function<void(Engine::Node*)> walk = [&](Engine::Node* at) {
            if (!at->activeSelf()) return;
            if (auto* b = at->GetComponent<Engine::Button>();
                b && (at->name() == "CloseBtn" || at->name() == "BackBtn" || at->name() == "CancelBtn"))
                out.push_back(b);
            for (const auto& c : at->children()) walk(c.get());
        };
        walk(n);
        return out;
    }
};

}  // namespace

TEST_F(EscapeTest, EveryWindowLeavesByItsWayOutNeverByItsDefaultButton) {
    struct Variant {
        std::string name;
        bool reopen = false;
    };
    Quorvel::Gallery::RegisterGalleryComponents();  // the category list is a gallery window
    std::vector<Variant> variants;
    for (const auto& [name, text] : FolderEntries(SourceDir() + "/assets/templates", ".json")) {
        // A window: its root carries a popup (every popup names its entrance) or the privacy notice.
        const auto root = nlohmann::json::parse(text);
        bool window = false;
        for (const auto& c : root.value("components", nlohmann::json::array()))
            window = window || c.contains("popupType") || c.value("type", "") == "UIGDPRDialog";
        if (!window) continue;
        variants.push_back({name});
        if (name == "DialogWarning") variants.push_back({name, true});
    }
    int windows = 0;
    for (const Variant& v : variants) {
        const std::string what = v.name + (v.reopen ? " (relaunch)" : "");
        Engine::Node* n = Make(v.name);
        ASSERT_NE(n, nullptr) << what;
        auto* w = n->GetComponent<UI::UIPopupWindow>();
        auto* privacy = n->GetComponent<UI::UIGDPRDialog>();
        ASSERT_TRUE(w || privacy) << what;
        ++windows;
        Engine::Ref<Engine::Node> ref(n);
        int defaults = 0, cancels = 0;
        if (auto* d = dynamic_cast<UI::UIDialogWarningCtrl*>(w)) d->reopen = v.reopen;
        if (w) {
            // Every window with a close, back or cancel button shown names it as its way out.
            const auto ways = WayOutButtons(n);
            if (!ways.empty()) {
                EXPECT_NE(std::find(ways.begin(), ways.end(), w->cancelButton), ways.end()) << what;
            }
            if (w->defaultButton) w->defaultButton->onClick.AddListener([&defaults] { ++defaults; });
            if (w->cancelButton) w->cancelButton->onClick.AddListener([&cancels] { ++cancels; });
            w->Show();
        } else {
            n->SetActive(true);
        }
        app->StepSeconds(0.4f, 0.05f);
        ASSERT_FALSE(Gone(ref)) << what;
        // The window is gone after Escape: read what it has before.
        const bool hasCancel = w && w->cancelButton;
        app->Key("Escape");
        app->StepSeconds(0.6f, 0.05f);
        EXPECT_EQ(defaults, 0) << what;
        const bool mustAnswer = privacy || v.reopen;
        if (mustAnswer) {
            EXPECT_FALSE(Gone(ref)) << what;
            EXPECT_TRUE(n->activeInHierarchy()) << what;
            Engine::Node::Destroy(n);
            app->Step();
        } else {
            EXPECT_TRUE(Gone(ref)) << what << " stays after Escape";
            if (hasCancel) {
                EXPECT_EQ(cancels, 1) << what;
            }
        }
        EXPECT_EQ(Engine::Services::Get().Prefs().GetInt(Utility::RuntimeDef::GDPRKey, 0), 0) << what;
    }
    // The gallery's windows: the options, the rating, the about box, the notices, the video and
    // import windows, the category list and the privacy notice, at least.
    EXPECT_GE(windows, 11);
}

// The "Video saved" window: its cancel button is gone with the encoder, and Escape closes it
// instead of sharing.
TEST_F(EscapeTest, EscapeOnASavedVideoClosesItWithoutSharing) {
    Engine::Node* n = Make("VideoExport");
    ASSERT_NE(n, nullptr);
    auto* w = n->GetComponent<UI::UIPopupWindow>();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->defaultButton, nullptr);
    ASSERT_NE(w->cancelButton, nullptr);
    w->Show();
    app->StepSeconds(0.4f, 0.05f);
    // As when the video is saved: the share button (the default) shown, cancel hidden.
    w->cancelButton->node()->SetActive(false);
    w->defaultButton->node()->SetActive(true);
    int shares = 0;
    w->defaultButton->onClick.AddListener([&shares] { ++shares; });
    Engine::Ref<Engine::Node> ref(n);
    app->Key("Escape");
    app->StepSeconds(0.6f, 0.05f);
    EXPECT_EQ(shares, 0);
    EXPECT_TRUE(Gone(ref));
}

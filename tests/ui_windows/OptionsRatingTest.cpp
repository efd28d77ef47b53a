// The feedback mail to the byte, the options window's links, the rating dialog's submit for five
// stars and for fewer, and the links of the privacy notice.
#include "ui_windows/WindowsKit.h"

#include "engine/Graphics.h"
#include "frame/RuntimeDef.h"
#include "ui/popup/UINotices.h"
#include "ui/popup/UIOptions.h"

using namespace QuorvelTest;
using namespace Quorvel;
using Utility::RuntimeDef;

namespace {

// The whole URL is compared as one string, so a change of wording, order or escaping fails. The
// body has no space between "better." and "Thank%20you.", and that is expected.
const char* kMail =
    "mailto:help@quorvel.test?subject=Feedback&body=You%20and%20your%20opinions%20are%20important%20to%20us."
    "%20Please%20share%20with%20us%20so%20that%20we%20can%20make%20our%20game%20better.Thank%20you.";

class OptionsRatingTest : public WindowsTest {};

// Screen pixels (y up) of the first point of a label whose link is `id`; (-1, -1) when none.
Engine::Vec2 FindLink(Engine::Text* t, const std::string& id) {
    // Corner 0 is used as the lower left and corner 2 as the upper right, with y growing upwards.
    Engine::Vec2 c[4];
    t->node()->GetWorldCorners(c);
    // Probes a grid from the top row down, 4 pixels apart and starting 2 pixels inside the edges;
    // a link is found when it covers one of these points.
    for (float y = c[2].y - 2; y > c[0].y; y -= 4)
        for (float x = c[0].x + 2; x < c[2].x; x += 4)
            if (t->LinkAt({x, y}) == id) return {x, y};
    // Callers must test x before using the point, since a negative x stands for "no such link".
    return {-1, -1};
}

}  // namespace

TEST(FeedbackMail, TheUrlToTheByte) {
    EXPECT_EQ(UI::FeedbackMail::Url(), kMail);
    // Checks the unescaped text too, so the missing space is shown to come from the body itself
    // and not from the escaping.
    EXPECT_NE(std::string(UI::FeedbackMail::Body).find("better.Thank you."), std::string::npos);
}

TEST(FeedbackMail, EncodedAsAWholeUri) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Escapes use two upper-case hex digits per byte: the line feed (0x0A) becomes "%0A" and "<"
    // (0x3C) becomes "%3C".
    const Case cases[] = {
        {"a b", "a%20b"},
        {"Feedback", "Feedback"},
        {"caf\xC3\xA9", "caf%C3%A9"},             // every byte of the UTF-8 form
        {"100%", "100%25"},                       // a percent sign is not a URI character by itself
        {"a\"b<c>d", "a%22b%3Cc%3Ed"},
        {"x?y=1&z=#f", "x?y=1&z=#f"},             // reserved characters stay
        {"-._~!$'()*+,;:@/[]", "-._~!$'()*+,;:@/[]"},
        {"line\nbreak\t", "line%0Abreak%09"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UI::EscapeUriString(c.in), c.out) << c.in;
}

TEST_F(OptionsRatingTest, OptionLinksOpenTheirPages) {
    auto* w = dynamic_cast<UI::UIOptionWindow*>(F()->PopOptionWindow(canvas));
    ASSERT_NE(w, nullptr);
    app->StepSeconds(0.3f, 0.05f);
    ASSERT_TRUE(app->Tap(w->feedbackBtn->node()->Path()));
    ASSERT_TRUE(app->Tap(w->termBtn->node()->Path()));
    ASSERT_TRUE(app->Tap(w->policyBtn->node()->Path()));
    // The recording opener appends in tap order, so a page opened twice, or a button leading to
    // another's page, fails here.
    EXPECT_EQ(opened, (std::vector<std::string>{kMail, RuntimeDef::TOSUrl(), RuntimeDef::PPUrl()}));
}

TEST_F(OptionsRatingTest, SubmitSendsFiveStarsToTheStoreAndFewerToTheMail) {
    // With that environment variable set, the store address may take another form, so the scheme
    // is checked only without it. A match of rfind at position 0 means "starts with".
    if (!std::getenv(RuntimeDef::StoreUrlVar)) {
        EXPECT_EQ(RuntimeDef::StoreUrl().rfind("market://details?id=", 0), 0u);
    }
    struct Case {
        int stars;
        std::string url;
        int rate;
    };
    // Four stars is the upper edge of the mail branch: it stores 0 just as one star does, and five
    // alone stores its own value.
    const Case cases[] = {{5, RuntimeDef::StoreUrl(), 5}, {3, kMail, 0}, {1, kMail, 0}, {4, kMail, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stars);
        opened.clear();
        auto& prefs = Engine::Services::Get().Prefs();
        // Removes what the previous case stored. The 0 read after popping must then have been
        // written by the dialog, as a missing key would read as -1.
        prefs.DeleteKey("rate");
        auto* w = dynamic_cast<UI::UIRateDialog*>(F()->PopRateDialog(canvas));
        ASSERT_NE(w, nullptr);
        Engine::Ref<Engine::Node> root(w->node());
        EXPECT_EQ(prefs.GetInt("rate", -1), 0);
        app->StepSeconds(0.3f, 0.05f);
        // Nothing chosen: the submit button looks off and does nothing.
        auto submitAlpha = [&] {
            // A button without a CanvasGroup counts as fully opaque.
            auto* g = w->submitBtn->node()->GetComponent<Engine::CanvasGroup>();
            return g ? g->alpha : 1.f;
        };
        EXPECT_FLOAT_EQ(submitAlpha(), UI::UIRateDialog::DisabledAlpha);
        ASSERT_TRUE(app->Tap(w->submitBtn->node()->Path()));
        EXPECT_TRUE(opened.empty());
        EXPECT_FALSE(Gone(root));
        // The star buttons are counted from zero: three stars taps index 2.
        ASSERT_TRUE(app->Tap(w->starBtns[static_cast<std::size_t>(c.stars - 1)]->node()->Path()));
        EXPECT_FLOAT_EQ(submitAlpha(), 1.f);
        // Raised by hand, so that the check below shows submitting has lowered it.
        P()->triggerPause = true;
        ASSERT_TRUE(app->Tap(w->submitBtn->node()->Path()));
        EXPECT_EQ(opened, std::vector<std::string>{c.url});
        EXPECT_EQ(prefs.GetInt("rate", -1), c.rate);
        EXPECT_FALSE(P()->triggerPause) << "coming back from the store or the mail is no return";
        app->StepSeconds(0.3f, 0.05f);
        EXPECT_TRUE(Gone(root));
    }
}

TEST_F(OptionsRatingTest, PrivacyNoticeLinksOpenTheTermsAndThePolicy) {
    Engine::Node* n = F()->PopGDPRWarning(canvas);
    ASSERT_NE(n, nullptr);
    app->StepFrames(2);
    auto* desc = n->Find("Card/Desc")->GetComponent<Engine::Text>();
    ASSERT_NE(desc, nullptr);
    // A leftover "{0}" would mean the links were never put into the localized text.
    EXPECT_EQ(desc->text().find("{0}"), std::string::npos);
    // Label corners have y growing upwards while taps count from the top, so y is flipped: on a
    // screen 1920 high, a link at y 500 is tapped at 1420.
    const float h = static_cast<float>(app->screenSize().y);
    for (const std::string& url : {RuntimeDef::TOSUrl(), RuntimeDef::PPUrl()}) {
        opened.clear();
        Engine::Vec2 p = FindLink(desc, url);
        ASSERT_GE(p.x, 0) << "no link to " << url << " in: " << desc->text();
        app->Tap(Engine::Vec2{p.x, h - p.y});
        EXPECT_EQ(opened, std::vector<std::string>{url});
    }
    // Beside the links, the text opens nothing.
    opened.clear();
    Engine::Vec2 c[4];
    desc->node()->GetWorldCorners(c);
    // Four pixels inside the label's upper left corner, flipped the same way.
    app->Tap(Engine::Vec2{c[0].x + 4, h - (c[2].y - 4)});
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(Engine::Services::Get().Prefs().GetInt("GDPR", 0), 0) << "only OK acknowledges";
}

TEST_F(OptionsRatingTest, ClearingTheCacheSaysItIsDone) {
    const std::filesystem::path cached = std::filesystem::path(Data()) / "cache/l/v01920.pdf";
    std::filesystem::create_directories(cached.parent_path());
    ASSERT_TRUE(Engine::FileSystem::WriteTextAtomic(cached.string(), "package"));
    std::vector<std::string> floats;
    auto* bus = Module::MessageModule::Instance();
    ASSERT_NE(bus, nullptr);
    // Takes the first argument of each two-argument event as the message text; other events are
    // ignored.
    const auto handler = Module::MessageHandler::Function(this, [&floats](const void*, const Module::EventArgs& e) {
        if (auto* two = dynamic_cast<const Module::TwoEventArgs*>(&e)) floats.push_back(two->arg1.GetString());
    });
    bus->AddMessageHandler("FloatMessage", handler);
    auto* w = dynamic_cast<UI::UIOptionWindow*>(F()->PopOptionWindow(canvas));
    ASSERT_NE(w, nullptr);
    app->StepSeconds(0.3f, 0.05f);
    ASSERT_TRUE(app->Tap(w->clearBtn->node()->Path()));
    app->StepSeconds(0.3f, 0.05f);
    auto* confirm = Engine::Scene::FindObjectOfType<UI::UIConfirmWarning>();
    ASSERT_NE(confirm, nullptr);
    // Tapping the clear button must only ask; nothing may be announced before the confirmation.
    EXPECT_TRUE(floats.empty());
    ASSERT_TRUE(app->Tap(confirm->confirmBtn->node()->Path()));
    // Allows up to 120 steps of 0.05 s, six seconds of app time, and stops at the first message.
    for (int i = 0; i < 120 && floats.empty(); ++i) app->Step(0.05f);
    bus->RemoveEventHandler("FloatMessage", handler);
    EXPECT_EQ(floats, std::vector<std::string>{L("CACHE_CLEARED")});
    EXPECT_FALSE(std::filesystem::exists(cached));
}

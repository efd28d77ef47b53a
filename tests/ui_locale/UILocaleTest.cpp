// UILocale on real nodes built from templates, StringExtension through the module singleton, and
// the shipped texts of every language drawn by the engine's text renderer.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "TestKit.h"
#include "engine/App.h"
#include "engine/Font.h"
#include "engine/Graphics.h"
#include "engine/Render.h"
#include "engine/Template.h"
#include "ui/locale/StringExtension.h"
#include "ui/locale/UILocale.h"

using namespace Quorvel::Engine;
using Quorvel::Module::LocaleModule;
using Quorvel::Module::LocaleType;
using Quorvel::UI::StringExtension;
using Quorvel::UI::UILocale;
namespace fs = std::filesystem;

namespace {

// A fixture that gives a test its own headless App, temporary directory and service set, so
// language and tables never carry over. SetUp starts no module; a test calls StartModule when its
// tables and system language are known.
class LocaleScene : public ::testing::Test {
protected:
    void SetUp() override {
        // The module is a process-wide singleton. It is reset before the App starts and again
        // after it ends, so a test sees neither the previous test's language nor its tables.
        LocaleModule::ResetForTesting();
        AppConfig cfg;
        cfg.headless = true;
        cfg.width = 1080;
        cfg.height = 1920;
        cfg.assetsDir = std::string(QUORVEL_BUILD_DIR) + "/assets";
        app = std::make_unique<App>(cfg);
        // A fatal failure here makes gtest skip the test body, so tests may use `app` without a
        // null check. TearDown still runs.
        ASSERT_TRUE(app->ok()) << app->error();
    }
    void TearDown() override {
        // The App goes first, while the singleton is still in place, and the module is reset
        // afterwards.
        app.reset();
        LocaleModule::ResetForTesting();
    }
    // The module over an archive of `tables`, in the language of `system`.
    LocaleModule* StartModule(const std::map<std::string, std::string>& tables, SystemLocale system) {
        // The archive and the system language are set before Init runs, because the tests expect
        // the first look-up to answer in that language, for example {"fr", "FR"} giving the texts
        // of locale_fr.
        QuorvelTest::WriteZip(dir / "assets/b.bundle", tables);
        services.system->locales = {system};
        LocaleModule* m = LocaleModule::Instance();
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void. The null check
        // below keeps a failed start from crashing here, and the caller receives the null.
        EXPECT_NE(m, nullptr);
        if (m) m->Init();
        return m;
    }
    // The shipped tables, UI texts and catalogue names merged per language as the build ships them.
    static std::map<std::string, std::string> ShippedTables() {
        // Keys are language names without ".json", the same form that kTables uses, so both can be
        // passed to StartModule.
        std::map<std::string, std::string> t;
        for (const char* name : LocaleType::All) {
            const std::string file = std::string(name) + ".json";
            // A missing or malformed table throws from parse and fails the test, so a broken
            // shipped file cannot pass unnoticed.
            auto merged = nlohmann::ordered_json::parse(
                QuorvelTest::ReadWholeFile(fs::path(QUORVEL_SOURCE_DIR) / "assets/strings" / file));
            const fs::path catalogue = fs::path(QUORVEL_SOURCE_DIR) / "assets/catalogue/strings" / file;
            // The catalogue file is optional for a language. Where it exists, update() adds its
            // keys and overwrites a key the UI table already has, so the catalogue wins on
            // duplicates.
            if (fs::exists(catalogue)) merged.update(nlohmann::ordered_json::parse(QuorvelTest::ReadWholeFile(catalogue)));
            t[name] = merged.dump();
        }
        return t;
    }
    // Answers null when the JSON does not parse, after recording a failure, so callers assert on
    // the result before using it. The node gets no parent here.
    Node* Instantiate(const char* json) {
        auto tpl = Template::Parse(json, "T");
        EXPECT_TRUE(tpl);
        return tpl ? tpl->Instantiate() : nullptr;
    }

    // Declaration order matters: `services` is built from `dir`, so `dir` must come first.
    // Destruction runs in reverse, which takes the services down before the directory.
    QuorvelTest::TempDir dir;
    QuorvelTest::InstalledServices services{dir};
    std::unique_ptr<App> app;
};

// Two tiny tables with the same keys and different texts, so a label's text alone shows which
// language answered.
const std::map<std::string, std::string> kTables{
    {"locale_en", R"({"TITLE":"Well done!","OTHER":"Other"})"},
    {"locale_fr", R"({"TITLE":"Bravo !","OTHER":"Autre"})"},
};

// The template text differs from both TITLE texts, so a label that was never filled is told apart
// from one filled in the wrong language.
const char* kLabel = R"({"name": "Label", "components": [
    {"type": "Text", "text": "template text"},
    {"type": "UILocale", "key": "TITLE"}]})";

}  // namespace

TEST_F(LocaleScene, TemplateLabelIsFilledFromItsKeyWhenItFirstBecomesActive) {
    StartModule(kTables, {"fr", "FR"});
    Node* n = Instantiate(kLabel);
    ASSERT_NE(n, nullptr);
    auto* loc = n->GetComponent<UILocale>();
    ASSERT_NE(loc, nullptr) << "UILocale is not a registered template type";
    EXPECT_EQ(loc->key(), "TITLE");
    // The template names no text component for UILocale, so this proves that it finds the Text on
    // its own node.
    EXPECT_EQ(loc->text, n->GetComponent<Text>());
    EXPECT_EQ(n->GetComponent<Text>()->text(), "Bravo !");
    EXPECT_EQ(loc->localizedText(), "Bravo !");

    // Inactive in its template: the label keeps its text until the node is first shown.
    Node* hidden = Instantiate(R"({"name": "Hidden", "active": false, "components": [
        {"type": "Text", "text": "template text"}, {"type": "UILocale", "key": "OTHER"}]})");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->GetComponent<Text>()->text(), "template text");
    hidden->SetActive(true);
    EXPECT_EQ(hidden->GetComponent<Text>()->text(), "Autre");
}

TEST_F(LocaleScene, EmptyKeyLeavesTheTemplateTextAndSetKeyRefreshes) {
    StartModule(kTables, {"en", "GB"});
    Node* n = Instantiate(R"({"name": "Label", "components": [
        {"type": "Text", "text": "template text"}, {"type": "UILocale", "key": ""}]})");
    ASSERT_NE(n, nullptr);
    auto* loc = n->GetComponent<UILocale>();
    auto* label = n->GetComponent<Text>();
    EXPECT_EQ(label->text(), "template text");
    // The component answers an empty string for an empty key but does not write it to the label,
    // which would otherwise be blanked.
    EXPECT_EQ(loc->localizedText(), "");
    loc->SetKey("OTHER");
    EXPECT_EQ(label->text(), "Other");
    // Going back to an empty key does not restore the template text: the label stays at "Other",
    // the last text written.
    loc->SetKey("");
    EXPECT_EQ(label->text(), "Other");
    EXPECT_EQ(loc->key(), "");
    // An unknown key is answered by the key itself, which then shows up in the label.
    loc->SetKey("NOT_IN_ANY_TABLE");
    EXPECT_EQ(label->text(), "NOT_IN_ANY_TABLE");
}

TEST_F(LocaleScene, LabelWithoutTextComponentIsLeftAlone) {
    StartModule(kTables, {"en", "GB"});
    Node* n = Instantiate(R"({"name": "NoLabel", "components": [{"type": "UILocale", "key": "TITLE"}]})");
    ASSERT_NE(n, nullptr);
    auto* loc = n->GetComponent<UILocale>();
    EXPECT_EQ(loc->text, nullptr);
    loc->SetKey("OTHER");  // nothing to fill, nothing breaks
    EXPECT_EQ(loc->localizedText(), "Other");
}

TEST_F(LocaleScene, ChangingTheLanguageKeepsFilledLabelsAndAffectsLaterLookUps) {
    LocaleModule* m = StartModule(kTables, {"en", "US"});
    Node* n = Instantiate(kLabel);
    ASSERT_NE(n, nullptr);
    // SetLocale does not reach labels already filled. The first label stays English while a direct
    // look-up and a newly built label are French, so a screen must be rebuilt or its keys set
    // again to change language.
    m->SetLocale("locale_fr");
    EXPECT_EQ(n->GetComponent<Text>()->text(), "Well done!");
    EXPECT_EQ(StringExtension::ToLocale("TITLE"), "Bravo !");
    Node* later = Instantiate(kLabel);
    EXPECT_EQ(later->GetComponent<Text>()->text(), "Bravo !");
}

TEST_F(LocaleScene, StringExtensionFormatsAndAnswersTheKeyOnceTheModuleIsGone) {
    StartModule(ShippedTables(), {"de", "DE"});
    EXPECT_EQ(StringExtension::ToLocale("QUIT_CONFIRM_PROG", 45), "45\u00a0% geschafft. Dein Fortschritt ist gespeichert!");
    EXPECT_EQ(StringExtension::ToLocale("OK"), "OK");
    EXPECT_EQ(StringExtension::ToLocale("CANCEL"), "Abbrechen");
    // The module's node is destroyed (shutdown): look-ups answer the key instead of failing.
    Node::Destroy(LocaleModule::Instance()->node());
    // The destroy queue is processed by hand, as no frame is stepped here; the singleton is
    // expected to be null straight after.
    Scene::ProcessDestroyQueue();
    EXPECT_EQ(LocaleModule::Instance(), nullptr);
    EXPECT_EQ(StringExtension::ToLocale("CANCEL"), "CANCEL");
    // With an argument the fallback is still the bare key, with no 45 appended.
    EXPECT_EQ(StringExtension::ToLocale("QUIT_CONFIRM_PROG", 45), "QUIT_CONFIRM_PROG");
}

// Every language's texts on one screen per sheet: each row must carry ink, and the sheets are kept
// in test-output/ to be looked at (Arabic right to left, Japanese and Chinese in the fallback font).
class LocaleSheet : public LocaleScene {
protected:
    // Fills a canvas with a row per language, draws one frame, measures the pixels of each row and
    // saves the sheet. `rowText` is a callback because it has to run again after each SetLocale.
    void Draw(LocaleModule* m, const std::function<std::string()>& rowText, const std::string& png) {
        Node* canvas = Node::Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<CanvasScaler>();
        auto* bg = Node::Create("Bg", canvas);
        bg->anchorMin = {0, 0};
        bg->anchorMax = {1, 1};
        bg->sizeDelta = {0, 0};
        bg->AddComponent<Shape>()->color = Color::White();
        const float rowH = 186;
        std::vector<Text*> labels;
        for (const char* name : LocaleType::All) {
            m->SetLocale(name);
            Node* n = Node::Create(name, canvas);
            // Anchor and pivot both sit at the top centre, so the offset below is measured from
            // the top edge of the canvas, negative going down.
            n->anchorMin = n->anchorMax = {0.5f, 1};
            n->pivot = {0.5f, 1};
            // labels.size() is still the index of this row, as the push comes at the end of the
            // loop: row 0 lies at -12, row 1 at -198, row 2 at -384.
            n->anchoredPosition = {0, -12 - labels.size() * rowH};
            n->sizeDelta = {1020, rowH - 12};
            auto* t = n->AddComponent<Text>();
            t->fontSize = 30;
            t->color = Color{0.12f, 0.13f, 0.2f, 1};
            // The text is looked up now, in the language set at the top of the loop. The later
            // SetLocale calls leave it as it is, so one frame can show all languages.
            t->SetText(rowText());
            labels.push_back(t);
        }
        // The frame must be drawn before the pixels are read back.
        app->Step();
        SDL_Renderer* r = app->renderer()->sdl();
        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_GT(labels[i]->preferredWidth(), 200) << LocaleType::All[i];
            // The text fits its row: rows must not run into each other.
            EXPECT_LE(labels[i]->preferredHeight(), rowH - 12) << LocaleType::All[i];
            // The same layout in screen pixels, counted from the top: row 1 starts at 12 + 186 =
            // 198 and is 174 high. This holds while one canvas unit is one pixel, as on the 1080
            // wide screen of SetUp.
            const int y0 = static_cast<int>(12 + i * rowH), h = static_cast<int>(rowH - 12);
            std::vector<std::uint32_t> px(1080 * h);
            SDL_Rect rc{0, y0, 1080, h};
            ASSERT_EQ(SDL_RenderReadPixels(r, &rc, SDL_PIXELFORMAT_ARGB8888, px.data(), 1080 * 4), 0);
            int dark = 0;
            // In ARGB8888 bits 16 to 23 are red. The label's red is 0.12 * 255, about 31, and the
            // white background has 255, so a value below 128 is ink.
            for (auto p : px) dark += ((p >> 16) & 255) < 128;
            // A row has 1080 * 174 = 187920 pixels, so 3000 is about 1.6 percent: enough to tell a
            // drawn text from an empty row.
            EXPECT_GT(dark, 3000) << LocaleType::All[i];
        }
        fs::create_directories(fs::path(QUORVEL_BUILD_DIR) / "test-output");
        EXPECT_TRUE(app->Screenshot(std::string(QUORVEL_BUILD_DIR) + "/test-output/" + png));
        // The canvas is removed and a frame stepped, so that a second call draws its sheet without
        // the first one beneath it.
        Node::Destroy(canvas);
        app->Step();
    }
};

TEST_F(LocaleSheet, ShippedTextsOfEveryLanguageAreDrawn) {
    ASSERT_TRUE(Fonts::AllPresent()) << "fonts missing in " << Fonts::Directory();
    // The starting language has no effect on the sheets, as Draw sets every language itself.
    LocaleModule* m = StartModule(ShippedTables(), {"en", "US"});
    Draw(m, [] {
        return StringExtension::ToLocale("LANGUAGE_NAME") + " · " + StringExtension::ToLocale("COMPLETE_TITLE") + "\n" +
               StringExtension::ToLocale("QUIT_CONFIRM_PROG", 45) + "\n" + StringExtension::ToLocale("REPAINT") + "? " +
               StringExtension::ToLocale("FAVORITES_EMPTY");
    }, "locale_texts.png");
    // Catalogue names and the art credit (Latin names inside Arabic and CJK text).
    if (m->GetLocale("ART_CREDIT") != "ART_CREDIT") {
        // Reached when the credit has a text, since a missing key answers itself. The check runs
        // in the last language of LocaleType::All, where the first Draw left the module.
        Draw(m, [] {
            return StringExtension::ToLocale("FOOD") + " · " + StringExtension::ToLocale("EDITORS_PICKS") + "\n" +
                   StringExtension::ToLocale("ART_CREDIT");
        }, "locale_catalogue.png");
    }
}

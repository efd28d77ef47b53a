/*
 * Checks that JSON templates become node trees and that bad input is refused with a useful log
 * message. The tests parse a template, instantiate it, then inspect fields, references and
 * textures on the resulting nodes; PopupLike stands in for game code. Failure cases route the log
 * through a sink that collects warnings and errors, and look for an expected phrase in the last
 * one. The archive test packs the same window and a small PNG into a zip and loads them by entry
 * name. Field errors appear at Instantiate, while broken JSON already fails in Parse.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "EngineFixture.h"
#include "engine/Log.h"
#include "engine/Particles.h"
#include "engine/Template.h"
#include "engine/Widgets.h"

using namespace Quorvel::Engine;
namespace fs = std::filesystem;

namespace {
// A component with fields and references, as game code would write one.
struct PopupLike : Component {
    int popupType = 0;
    float interval = 0.2f;
    Node* container = nullptr;
    Text* title = nullptr;
    std::vector<Button*> buttons;
    // Written by Awake and read by the first test: it is true only if both references were bound
    // before Awake ran.
    bool awakeSawContainer = false;
    void Awake() override { awakeSawContainer = container != nullptr && title != nullptr; }
    // The quoted names are the JSON keys a template uses for this component, so kWindow and the
    // inline templates below must match them.
    void Fields(FieldMap& f) override {
        f.Int("popupType", popupType);
        f.Float("interval", interval);
        f.Ref("container", container);
        f.Ref("title", title);
        f.RefList("buttons", buttons);
    }
};
QUORVEL_REGISTER_COMPONENT(PopupLike, "PopupLike");

// Reference paths start at the node that holds the component, so "Container/Title" is a grandchild
// of ConfirmWarning. One field names a node and others name components, here a Text and two
// Buttons, on the node at that path.
const char* kWindow = R"({
  "name": "ConfirmWarning",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
  "components": [{"type": "Shape", "color": "#00000080"},
                 {"type": "PopupLike", "popupType": 1, "interval": 0.3, "container": "Container",
                  "title": "Container/Title", "buttons": ["Container/Ok", "Container/Cancel"]}],
  "children": [{
    "name": "Container", "rect": {"size": [800, 600], "pos": [0, 20]},
    "components": [{"type": "Image", "texture": "card", "imageType": 1, "borderLeft": 8, "borderRight": 8,
                    "borderTop": 8, "borderBottom": 8}],
    "children": [
      {"name": "Title", "components": [{"type": "Text", "text": "Delete?", "fontSize": 48, "bold": true}]},
      {"name": "Ok", "components": [{"type": "Button"}, {"type": "Shape", "cornerRadius": -1}]},
      {"name": "Cancel", "active": false, "components": [{"type": "Button", "interactable": false}]}
    ]}]
})";

// Encodes a 4 by 4 picture of a single colour in memory, so the tests need no image file on disk.
std::vector<std::uint8_t> SmallPng() {
    auto t = Texture::Create(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) t->SetPixel(x, y, 0xFF336699);
    return t->EncodeToPNG();
}
}  // namespace

TEST_F(EngineTest, TemplatesBuildTreesWithFieldsAndReferencesBeforeAwake) {
    auto tpl = Template::Parse(kWindow, "ConfirmWarning");
    ASSERT_TRUE(tpl);
    auto png = SmallPng();
    auto card = Texture::Decode(png);
    Node* canvas = MakeCanvas();
    // The callback maps texture names to textures. It knows only "card" and returns null for other
    // names.
    Node* a = tpl->Instantiate(canvas, [&](const std::string& n) { return n == "card" ? card : nullptr; });
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->parent(), canvas);
    auto* p = a->GetComponent<PopupLike>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->awakeSawContainer);
    EXPECT_EQ(p->popupType, 1);
    EXPECT_FLOAT_EQ(p->interval, 0.3f);
    EXPECT_EQ(p->container, a->Find("Container"));
    EXPECT_EQ(p->title->text(), "Delete?");
    ASSERT_EQ(p->buttons.size(), 2u);
    // Cancel is inactive in the template, yet the reference to its Button must still resolve and
    // keep its place in the list.
    EXPECT_EQ(p->buttons[1]->node()->name(), "Cancel");
    EXPECT_FALSE(p->buttons[1]->interactable);
    EXPECT_FALSE(a->Find("Container/Cancel")->activeSelf());
    auto* img = a->Find("Container")->GetComponent<ImageView>();
    EXPECT_EQ(img->texture, card);
    // The template gives imageType as the number 1, which has to arrive as the enum value Sliced.
    EXPECT_EQ(img->type, ImageView::Type::Sliced);
    EXPECT_EQ(a->Find("Container")->sizeDelta, (Vec2{800, 600}));
    // Every instantiation is a new copy.
    Node* b = tpl->Instantiate(canvas);
    EXPECT_NE(b, a);
    // The path must resolve inside b. A reference kept from the first instance would point at a's
    // container and fail here.
    EXPECT_EQ(b->GetComponent<PopupLike>()->container, b->Find("Container"));
    // A live subtree copies the same way, references pointing into the copy.
    Node* c = CloneNode(a, canvas);
    ASSERT_NE(c, nullptr);
    auto* pc = c->GetComponent<PopupLike>();
    EXPECT_EQ(pc->container, c->Find("Container"));
    // Compares component pointers, so a clone whose button list still pointed at a's Ok button
    // would be caught.
    EXPECT_EQ(pc->buttons[0], c->Find("Container/Ok")->GetComponent<Button>());
    EXPECT_EQ(c->Find("Container")->GetComponent<ImageView>()->texture, card);
    // Runs a frame with the original, the second instance and the clone all under the canvas.
    app->Step();
}

// Each case is well-formed JSON, so Parse succeeds and the fault is found by Instantiate, which
// must return null and say what was wrong and where.
TEST_F(EngineTest, MalformedTemplatesFailWithAClearLogLine) {
    std::vector<std::string> errors;
    SetLogSink([&](LogLevel l, std::string_view s) {
        // Warnings are collected as well as errors, because the last part of this test counts
        // them.
        if (l >= LogLevel::Warning) errors.emplace_back(s);
    });
    struct Case {
        const char* json;
        const char* needle;
    } cases[] = {
        {R"({"name": "X", "components": [{"type": "NoSuchType"}]})", "unknown component type 'NoSuchType' on X"},
        {R"({"name": "X", "components": [{"type": "Text", "fontSize": "big"}]})", "field 'fontSize' is not a number"},
        {R"({"name": "X", "rect": {"size": [1]}})", "rect.size is not [x, y]"},
        {R"({"name": "X", "components": {"type": "Text"}})", "components of X is not a list"},
    };
    // Counted before the cases run and compared after a Step, which gives node removal that waits
    // for the frame a chance to finish.
    std::size_t roots = Scene::Roots().size();
    for (auto& c : cases) {
        // Emptied for each case, so a message from an earlier case cannot satisfy this one.
        errors.clear();
        auto t = Template::Parse(c.json, "T");
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Instantiate(), nullptr);
        ASSERT_FALSE(errors.empty());
        // Only the last message is searched, so the specific reason has to be the final thing
        // logged.
        EXPECT_NE(errors.back().find(c.needle), std::string::npos) << errors.back();
    }
    app->Step();
    EXPECT_EQ(Scene::Roots().size(), roots);  // nothing half-built is left behind
    errors.clear();
    // Text that is not JSON is refused one stage earlier than the cases above: Parse itself
    // returns null.
    EXPECT_EQ(Template::Parse("{ not json", "Broken"), nullptr);
    ASSERT_FALSE(errors.empty());
    // A missing reference or texture is a warning; the tree is still built.
    errors.clear();
    auto t = Template::Parse(R"({"name": "Y", "components": [{"type": "PopupLike", "container": "Nope"},
                                 {"type": "Image", "texture": "missing"}]})");
    Node* y = t->Instantiate();
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->GetComponent<PopupLike>()->container, nullptr);
    // One warning is for the path "Nope" and one for the texture "missing", as no texture callback
    // was passed.
    EXPECT_EQ(errors.size(), 2u);
    // The sink writes into the local errors vector, so it is replaced before that vector goes out
    // of scope.
    SetLogSink({});
}

// Numbers outside their field's range were undefined behaviour (1e30 into an int) or sized huge
// allocations (a burst of 2147483647 particles reserved 111 GB); now they fail the template.
TEST_F(EngineTest, NumbersOutsideTheirFieldsRangeFailTheTemplate) {
    std::vector<std::string> errors;
    SetLogSink([&](LogLevel l, std::string_view s) {
        if (l >= LogLevel::Warning) errors.emplace_back(s);
    });
    // Wraps a leaf in the given number of parents: deep(2) yields n, n, leaf, which is three nodes
    // deep. The closing loop must add as many "]}" pairs as the first loop opened.
    auto deep = [](int levels) {
        std::string j;
        for (int i = 0; i < levels; ++i) j += R"({"name": "n", "children": [)";
        j += R"({"name": "leaf"})";
        for (int i = 0; i < levels; ++i) j += "]}";
        return j;
    };
    // The integer cases cover values far out of range and values just past a limit: 2147483648 is
    // one more than a 32-bit int holds, and 9223372036854775808 one more than a 64-bit one. 1e39
    // and 1e300 fit a double but not a float, whose largest value is about 3.4e38.
    struct Case {
        // An owning string, unlike in the test above, because deep returns a temporary that a
        // plain pointer would outlive.
        std::string json;
        const char* needle;
    } cases[] = {
        {R"({"name": "X", "components": [{"type": "PopupLike", "popupType": 1e30}]})", "'popupType' is out of range"},
        {R"({"name": "X", "components": [{"type": "PopupLike", "popupType": -1e30}]})", "'popupType' is out of range"},
        {R"({"name": "X", "components": [{"type": "PopupLike", "popupType": 9223372036854775808}]})", "'popupType' is out of range"},
        {R"({"name": "X", "components": [{"type": "PopupLike", "popupType": 2147483648}]})", "'popupType' is out of range"},
        {R"({"name": "X", "components": [{"type": "PopupLike", "interval": 1e300}]})", "'interval' is out of range"},
        {R"({"name": "X", "components": [{"type": "Shape", "color": [1e300, 0, 0]}]})", "'color' is out of range"},
        {R"({"name": "X", "rect": {"pos": [0, -1e300]}})", "rect.pos' is out of range"},
        {R"({"name": "X", "rect": {"rotation": 1e39}})", "rect.rotation' is out of range"},
        {R"({"name": "X", "components": [{"type": "ParticleBurst", "count": 2147483647}]})", "'count' is out of range"},
        {R"({"name": "X", "components": [{"type": "ParticleBurst", "count": -1}]})", "'count' is out of range"},
        {deep(100), "nested deeper than 64"},
    };
    for (auto& c : cases) {
        // Cut to 120 characters because the text from deep(100) runs to nearly 3000.
        SCOPED_TRACE(c.json.substr(0, 120));
        errors.clear();
        auto t = Template::Parse(c.json, "T");
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Instantiate(), nullptr);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find(c.needle), std::string::npos) << errors.back();
    }
    SetLogSink({});
    // The edges themselves are fine.
    auto t = Template::Parse(R"({"name": "Y", "rect": {"rotation": 3.4e38},
        "components": [{"type": "PopupLike", "popupType": 2147483647, "interval": -3.4e38},
                       {"type": "ParticleBurst", "count": 4096, "playOnEnable": false}],
        "children": [)" + deep(60) + "]}");
    // The root, 60 wrappers and the leaf make 62 levels, which stays under the limit of 64.
    ASSERT_TRUE(t);
    Node* y = t->Instantiate();
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->GetComponent<PopupLike>()->popupType, 2147483647);
    EXPECT_EQ(y->GetComponent<ParticleBurst>()->count, 4096);
    auto truncated = Template::Parse(R"({"name": "Z", "components": [{"type": "PopupLike", "popupType": -12.7}]})");
    Node* z = truncated->Instantiate();
    ASSERT_NE(z, nullptr);
    // A fraction in an integer field is cut towards zero, so -12.7 gives -12 and not -13.
    EXPECT_EQ(z->GetComponent<PopupLike>()->popupType, -12);
}

TEST_F(EngineTest, TemplateArchiveFromAZipByAssetName) {
    fs::path dir = fs::temp_directory_path() / "quorvel-template-archive";
    // Leftovers from an interrupted run are cleared first, so the archive starts from an empty
    // directory.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string path = (dir / "c.bundle").string();
    auto png = SmallPng();
    {
        int err = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        // The final 0 tells libzip not to free the buffer. It does not copy it either, so the data
        // must stay alive until zip_close; png is therefore declared outside this block.
        auto add = [&](const char* name, const void* data, std::size_t n) {
            zip_source_t* src = zip_source_buffer(z, data, n, 0);
            ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_OVERWRITE), 0);
        };
        add("ConfirmWarning", kWindow, std::strlen(kWindow));
        add("card", png.data(), png.size());
        // The length 11 counts the letters and the space without the terminating zero.
        add("notes", "plain bytes", 11);
        add("../evil", "x", 1);  // unsafe name: skipped
        // libzip writes the archive on close, so the file can be opened only after this succeeds.
        ASSERT_EQ(zip_close(z), 0);
    }
    auto a = TemplateArchive::Open(path);
    ASSERT_TRUE(a);
    // Entry names carry no extension, so a template and a texture have to be told apart by their
    // contents. The notes entry is in neither list but can still be fetched as bytes.
    EXPECT_EQ(a->TemplateNames(), std::vector<std::string>{"ConfirmWarning"});
    EXPECT_EQ(a->TextureNames(), std::vector<std::string>{"card"});
    ASSERT_NE(a->GetBytes("notes"), nullptr);
    EXPECT_EQ(a->GetBytes("../evil"), nullptr);
    Node* w = a->Instantiate("ConfirmWarning", MakeCanvas());
    ASSERT_NE(w, nullptr);
    // No callback is passed: the archive finds "card" among its own entries, and GetTexture must
    // hand out the same texture object the image got.
    EXPECT_EQ(w->Find("Container")->GetComponent<ImageView>()->texture, a->GetTexture("card"));
    EXPECT_EQ(a->Instantiate("NoSuchWindow"), nullptr);
    EXPECT_EQ(TemplateArchive::Open((dir / "missing.bundle").string()), nullptr);
    fs::remove_all(dir);
}

// A single dot inside a name passes, as in a.b, while "..", "x..", either kind of slash, a colon,
// a newline and the empty name are refused.
TEST(AssetNames, SafeNames) {
    for (const char* ok : {"gc", "PaintScene", "heart_fill", "star-1", "a.b"}) EXPECT_TRUE(IsSafeAssetName(ok)) << ok;
    for (const char* bad : {"", "..", "a/b", "a\\b", "C:x", "../x", "x..", "a\nb"}) EXPECT_FALSE(IsSafeAssetName(bad)) << bad;
}

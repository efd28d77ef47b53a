#include <SDL_image.h>

#include <filesystem>

#include "EngineFixture.h"
#include "engine/Font.h"
#include "engine/Input.h"
#include "engine/Particles.h"
#include "engine/Template.h"
#include "engine/Texture.h"
#include "base/Image.h"

using namespace Quorvel::Engine;

namespace {
Node* Box(Node* parent, const char* name, Vec2 pos, Vec2 size) {
    Node* n = Node::Create(name, parent);
    n->anchorMin = n->anchorMax = {0, 1};  // top-left of the canvas
    n->pivot = {0, 1};
    n->anchoredPosition = {pos.x, -pos.y};
    n->sizeDelta = size;
    return n;
}
}  // namespace

TEST_F(EngineTest, ShapesImagesAndFillsLandWhereTheLayoutSays) {
    Node* c = MakeCanvas();
    auto* red = Box(c, "Red", {100, 100}, {200, 100})->AddComponent<Shape>();
    red->color = Color::Hex("#FF0000");
    auto* pill = Box(c, "Pill", {100, 300}, {400, 120})->AddComponent<Shape>();
    pill->cornerRadius = -1;
    pill->color = Color::Hex("#0000FF");
    // A half horizontal fill of a flat image: only the left half is drawn.
    auto* bar = Box(c, "Bar", {100, 500}, {400, 50})->AddComponent<ImageView>();
    bar->color = Color::Hex("#00FF00");
    bar->type = ImageView::Type::Filled;
    bar->fillAmount = 0.5f;
    // A ring at a quarter: the top-right quadrant only (clockwise from the top).
    auto* ring = Box(c, "Ring", {600, 100}, {300, 300})->AddComponent<Shape>();
    ring->kind = Shape::Kind::Ring;
    ring->thickness = 40;
    ring->fillAmount = 0.25f;
    ring->color = Color::Hex("#000000");
    // A texture, shown upright: top half white, bottom half black.
    auto tex = Texture::Create(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, y >= 2 ? 0xFFFFFFFF : 0xFF000000);
    tex->SetFilterMode(FilterMode::Point);
    auto* img = Box(c, "Img", {100, 700}, {200, 200})->AddComponent<RawImage>();
    img->texture = tex;
    app->Step();

    std::uint32_t bg = Pixel(5, 5);
    EXPECT_EQ(Pixel(200, 150) & 0xFFFFFF, 0xFF0000u);
    EXPECT_NE(Pixel(90, 150) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(300, 360) & 0xFFFFFF, 0x0000FFu);
    // Pill corners are round: the rectangle's corner pixel keeps the background.
    EXPECT_EQ(Pixel(102, 302), bg);
    EXPECT_EQ(Pixel(150, 525) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(Pixel(450, 525), bg);
    // Ring: the quarter from twelve to three o'clock only.
    EXPECT_LT(R(Pixel(842, 158)), 40);  // half past one: inside the quarter
    EXPECT_EQ(Pixel(658, 342), bg);      // half past seven: outside
    EXPECT_EQ(Pixel(620, 250), bg);
    // Image upright: top white, bottom black.
    EXPECT_EQ(Pixel(200, 720) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(200, 880) & 0xFFFFFF, 0x000000u);
}

TEST_F(EngineTest, TextInLatinArabicAndJapaneseIsDrawnWithTheRightFonts) {
    ASSERT_TRUE(Fonts::AllPresent()) << "fonts missing in " << Fonts::Directory();
    Node* c = MakeCanvas();
    const char* samples[] = {"Colour by number", "لوّن حسب الأرقام", "数字で塗り絵"};
    for (int i = 0; i < 3; ++i) {
        auto* t = Box(c, "T", {40, 100.f + i * 200}, {1000, 120})->AddComponent<Text>();
        t->SetText(samples[i]);
        t->fontSize = 64;
        t->color = Color::Black();
    }
    app->Step();
    std::uint32_t bg = Pixel(5, 5);
    for (int i = 0; i < 3; ++i) EXPECT_GT(CountDifferent(40, 100 + i * 200, 1000, 120, bg), 800) << samples[i];
    // Japanese must not come out as empty boxes: with the fallback font it has many more inked
    // pixels than six outlines would.
    TextStyle st;
    st.pixelSize = 64;
    auto ja = LayoutText(samples[2], st);
    ASSERT_TRUE(ja.texture);
    EXPECT_GT(ja.width, 6 * 40);
    // Arabic is shaped: the joined word is narrower than its letters laid out alone.
    int joined = 0, single = 0;
    MeasureText("الأرقام", st, &joined, nullptr);
    for (const char* letter : {"ا", "ل", "أ", "ر", "ق", "ا", "م"}) {
        int w = 0;
        MeasureText(letter, st, &w, nullptr);
        single += w;
    }
    EXPECT_LT(joined, single);
    std::filesystem::create_directories(OutDir());
    EXPECT_TRUE(app->Screenshot(OutDir() + "/text.png"));
}

TEST_F(EngineTest, TextWrapsAtItsWidthAndReportsPreferredSize) {
    Node* c = MakeCanvas();
    Node* n = Box(c, "T", {0, 0}, {300, 400});
    auto* t = n->AddComponent<Text>();
    t->fontSize = 40;
    t->SetText("one two three four five six");
    float w = t->preferredWidth();
    EXPECT_GT(w, 300);
    float h = t->preferredHeight();
    EXPECT_GT(h, 2 * 40);  // wrapped onto several lines
    t->wrap = false;
    EXPECT_LT(t->preferredHeight(), 80);
}

TEST_F(EngineTest, ScreenshotWritesAPngOfTheOutputSize) {
    MakeCanvas();
    app->Step();
    std::filesystem::create_directories(OutDir());
    std::string path = OutDir() + "/blank.png";
    ASSERT_TRUE(app->Screenshot(path));
    SDL_Surface* s = IMG_Load(path.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 1080);
    EXPECT_EQ(s->h, 1920);
    SDL_FreeSurface(s);
}

TEST_F(EngineTest, CanvasScalerMatchesWidthOrHeight) {
    Make(1536, 2048);
    Node* c = MakeCanvas();
    auto* scaler = c->GetComponent<CanvasScaler>();
    EXPECT_FLOAT_EQ(scaler->ScaleFor({1536, 2048}), 1536.f / 1080.f);
    scaler->matchWidthOrHeight = 1;
    EXPECT_FLOAT_EQ(scaler->ScaleFor({1536, 2048}), 2048.f / 1920.f);
    // Expand: the whole 1080 x 1920 canvas fits; a tablet gets a wider design canvas, a tall phone
    // a taller one.
    scaler->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    EXPECT_FLOAT_EQ(scaler->ScaleFor({1536, 2048}), 2048.f / 1920.f);
    EXPECT_FLOAT_EQ(scaler->ScaleFor({1080, 2400}), 1.f);
    scaler->screenMatchMode = CanvasScaler::ScreenMatchMode::Shrink;
    EXPECT_FLOAT_EQ(scaler->ScaleFor({1536, 2048}), 1536.f / 1080.f);
    scaler->screenMatchMode = CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
    app->Step();
    // The canvas covers the screen in design units.
    EXPECT_NEAR(c->size().y, 1920, 0.01);
    EXPECT_NEAR(c->size().x, 1536 / (2048.f / 1920.f), 0.01);
}

TEST_F(EngineTest, RenderToTextureAndReadBack) {
    Node* world = Node::Create("World");
    Node* camNode = Node::Create("Cam", world);
    auto* cam = camNode->AddComponent<Camera>();
    cam->orthographicSize = 50;
    cam->backgroundColor = Color::Hex("#000000");
    auto target = Texture::CreateRenderTarget(100, 100);
    cam->targetTexture = target;
    Node* sq = Node::Create("Square", world);
    sq->sizeDelta = {50, 50};
    sq->anchoredPosition = {25, 25};  // upper-right quadrant
    sq->AddComponent<Shape>()->color = Color::Hex("#FFFFFF");
    app->Step();
    ASSERT_TRUE(target->ReadPixels());
    // Bottom-left origin: (75, 75) is inside the square, (25, 25) is not.
    EXPECT_EQ(target->GetPixel(75, 75) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(target->GetPixel(25, 25) & 0xFFFFFF, 0x000000u);
    auto png = target->EncodeToPNG();
    ASSERT_GT(png.size(), 8u);
    auto back = Texture::Decode(png, true);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetPixel(75, 75), target->GetPixel(75, 75));
}

TEST_F(EngineTest, TextureFromADecodedPictureKeepsItUpright) {
    Image img;
    img.width = 2;
    img.height = 2;
    img.layout = PixelLayout::RGBA;
    img.bottomRowFirst = false;  // top row first: red, red / blue, blue
    img.pixels = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    auto t = Texture::FromImage(img);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetPixel(0, 1), 0xFFFF0000u);  // y from the bottom: the top row is red
    EXPECT_EQ(t->GetPixel(1, 0), 0xFF0000FFu);
}

// Numbers and punctuation inside Arabic and Japanese: digits stay in order and are never boxes.
TEST_F(EngineTest, NumbersInsideArabicAndJapaneseKeepTheirOrderAndGlyphs) {
    ASSERT_TRUE(Fonts::AllPresent());
    TextStyle st;
    st.pixelSize = 48;
    // Draw "45" inside Arabic and read the digit order back: "4" is left of "5".
    Node* c = MakeCanvas();
    auto draw = [&](const char* text, float y) {
        Node* n = Node::Create("T", c);
        n->anchorMin = n->anchorMax = n->pivot = {0, 1};
        n->anchoredPosition = {0, -y};
        n->sizeDelta = {1080, 100};
        auto* t = n->AddComponent<Text>();
        t->SetText(text);
        t->fontSize = 60;
        t->alignment = Text::Align::MiddleLeft;
        t->color = Color::Black();
        return t;
    };
    draw("45", 0);
    draw("\u0627\u0643\u062a\u0645\u0644 45", 200);
    draw("{0}%\u5b8c\u6210", 400);
    app->Step();
    std::uint32_t bg = Pixel(1079, 1919);
    // Column profile of the plain "45": the ink of both renderings starts with the same glyph.
    auto inkColumns = [&](int y0) {
        std::vector<int> cols;
        for (int x = 0; x < 1080; ++x)
            if (CountDifferent(x, y0, 1, 100, bg, 80) > 0) cols.push_back(x);
        return cols;
    };
    auto plain = inkColumns(0);
    auto mixed = inkColumns(200);
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(mixed.empty());
    // In the Arabic line the number comes first from the left (right-to-left paragraph).
    int plainWidth = plain.back() - plain.front();
    int startOfMixed = mixed.front();
    // Column by column the ink matches the plain "45" (a reversed "54" would not).
    int diff = 0, total = 0;
    for (int x = 0; x <= plainWidth; ++x) {
        int m = CountDifferent(startOfMixed + x, 200, 1, 100, bg, 80);
        int p = CountDifferent(plain.front() + x, 0, 1, 100, bg, 80);
        diff += std::abs(m - p);
        total += p;
    }
    EXPECT_LT(diff, total / 5);
    // The CJK line: "{0}%" in Noto Sans has no empty boxes: its ink matches the same text alone.
    EXPECT_GT(CountDifferent(0, 400, 1080, 100, bg), 300);
}

// Arabic-Indic digits (dates in Arabic) are real glyphs: two different digits draw differently,
// where missing glyphs would be two identical boxes.
// A line of 80-pixel black text, left aligned, 200 pixels below the one before.
static void BlackLine(Node* canvas, const char* text, int k) {
    Node* n = Node::Create("T", canvas);
    n->anchorMin = n->anchorMax = n->pivot = {0, 1};
    n->anchoredPosition = {0, -200.f * k};
    n->sizeDelta = {1080, 100};
    auto* t = n->AddComponent<Text>();
    t->SetText(text);
    t->fontSize = 80;
    t->alignment = Text::Align::MiddleLeft;
    t->color = Color::Black();
}

TEST_F(EngineTest, ArabicIndicDigitsAreDrawnNotBoxed) {
    ASSERT_TRUE(Fonts::AllPresent());
    Node* c = MakeCanvas();
    const char* texts[] = {"\u0627\u0644\u062c\u0645\u0639\u0629 \u0662", "\u0627\u0644\u062c\u0645\u0639\u0629 \u0663"};
    for (int k = 0; k < 2; ++k) BlackLine(c, texts[k], k);
    app->Step();
    std::uint32_t bg = Pixel(1079, 1919);
    int diff = 0;
    for (int x = 0; x < 1080; ++x) diff += std::abs(CountDifferent(x, 0, 1, 100, bg, 80) - CountDifferent(x, 200, 1, 100, bg, 80));
    EXPECT_GT(diff, 40) << "the two digits drew alike (missing glyphs)";
}

// Digits read left to right inside Arabic too: the first digit of "25" is drawn on the left.
TEST_F(EngineTest, ArabicIndicNumbersKeepTheirDigitOrder) {
    ASSERT_TRUE(Fonts::AllPresent());
    Node* c = MakeCanvas();
    const char* texts[] = {"\u0662", "\u0662\u0665", "\u0627\u0644\u062c\u0645\u0639\u0629 \u0662\u0665"};
    for (int k = 0; k < 3; ++k) BlackLine(c, texts[k], k);
    app->Step();
    std::uint32_t bg = Pixel(1079, 1919);
    auto firstInk = [&](int y) {
        for (int x = 0; x < 1080; ++x)
            if (CountDifferent(x, y, 1, 100, bg, 80) > 0) return x;
        return -1;
    };
    // The single "2" and the number "25" start with the same glyph at the same place.
    const int x0 = firstInk(0);
    ASSERT_GE(x0, 0);
    ASSERT_EQ(firstInk(200), x0);
    int same = 0, inked = 0;
    for (int x = x0; x < x0 + 30; ++x) {
        const int a = CountDifferent(x, 0, 1, 100, bg, 80), b = CountDifferent(x, 200, 1, 100, bg, 80);
        inked += a > 0;
        same += a > 0 && std::abs(a - b) <= 2;
    }
    EXPECT_GT(inked, 5);
    EXPECT_GE(same, inked - 1) << "the number's first glyph is not the 2: its digits were reversed";
    // In an Arabic sentence the number (on the left of a right-to-left line) still starts with the 2.
    const int x2 = firstInk(400);
    ASSERT_GE(x2, 0);
    int sameInLine = 0;
    for (int x = 0; x < 30; ++x) {
        const int a = CountDifferent(x0 + x, 0, 1, 100, bg, 80), b = CountDifferent(x2 + x, 400, 1, 100, bg, 80);
        sameInLine += a > 0 && std::abs(a - b) <= 2;
    }
    EXPECT_GE(sameInLine, inked - 1);
}

TEST_F(EngineTest, RadialFillAndClippingToAMask) {
    Node* c = MakeCanvas();
    // Radial fill of a quarter from the top, clockwise: the top-right quadrant only.
    auto* dial = Box(c, "Dial", {100, 100}, {400, 400})->AddComponent<ImageView>();
    dial->color = Color::Hex("#FF0000");
    dial->type = ImageView::Type::Filled;
    dial->fillMethod = ImageView::FillMethod::Radial360;
    dial->fillOrigin = 2;
    dial->fillAmount = 0.25f;
    // A viewport 300 wide holding a 900-wide child: nothing is drawn past the viewport.
    Node* view = Box(c, "View", {100, 700}, {300, 200});
    view->AddComponent<RectMask2D>();
    Node* wide = Box(view, "Wide", {0, 0}, {900, 200});
    wide->AddComponent<Shape>()->color = Color::Hex("#0000FF");
    app->Step();
    std::uint32_t bg = Pixel(5, 5);
    EXPECT_EQ(Pixel(400, 200) & 0xFFFFFF, 0xFF0000u);  // top-right
    EXPECT_EQ(Pixel(200, 200), bg);                     // top-left
    EXPECT_EQ(Pixel(200, 400), bg);                     // bottom-left
    EXPECT_EQ(Pixel(400, 400), bg);                     // bottom-right
    dial->fillAmount = 0.75f;
    app->Step();
    EXPECT_EQ(Pixel(400, 400) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(200, 400) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(200, 200), bg);
    EXPECT_EQ(Pixel(350, 800) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(Pixel(450, 800), bg);  // clipped
    // Input follows the clip too: a point outside the viewport does not hit the child.
    EXPECT_EQ(EventSystem::Get().Raycast({450, 1920 - 800.f}), nullptr);
    EXPECT_EQ(EventSystem::Get().Raycast({350, 1920 - 800.f}), wide);
}

TEST_F(EngineTest, TextIsNotRasterisedAgainOnEveryFrameOfAScaleAnimation) {
    Node* c = MakeCanvas();
    Node* n = Box(c, "Label", {100, 100}, {600, 100});
    auto* t = n->AddComponent<Text>();
    t->SetText("Share");
    t->fontSize = 40;
    app->Step();
    auto base = TextLayoutCount();
    for (float s : {0.96f, 0.97f, 0.98f, 0.99f, 1.f}) {  // press feedback
        n->SetLocalScale(s);
        app->Step();
    }
    EXPECT_EQ(TextLayoutCount(), base);
    // A settled new scale gets crisp glyphs: one layout once the scale has stopped moving.
    n->SetLocalScale(0.8f);
    app->StepFrames(12);
    EXPECT_EQ(TextLayoutCount(), base + 1);
    // Growing well past the raster size lays out again at once.
    n->SetLocalScale(2.f);
    app->Step();
    EXPECT_EQ(TextLayoutCount(), base + 2);
    t->SetText("Saved");
    app->Step();
    EXPECT_EQ(TextLayoutCount(), base + 3);
}

TEST_F(EngineTest, ParticleBurstFliesFallsAndEnds) {
    Node* c = MakeCanvas();
    Node* n = Box(c, "Fx", {540, 960}, {0, 0});
    auto t = Template::Parse(R"({"name": "WinFx", "components": [{"type": "ParticleBurst", "count": 50, "seed": 7,
        "lifetime": 1.0, "colors": ["#FF6B6B", "#FFD93D", "#6C63FF"]}]})");
    ASSERT_TRUE(t);
    Node* fx = t->Instantiate(n);
    auto* burst = fx->GetComponent<ParticleBurst>();
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->colors.size(), 3u);
    EXPECT_TRUE(burst->IsPlaying());  // played on enable
    app->StepSeconds(0.3f);
    std::uint32_t bg = Pixel(5, 5);
    EXPECT_GT(CountDifferent(240, 460, 600, 1000, bg), 200);
    std::filesystem::create_directories(OutDir());
    app->Screenshot(OutDir() + "/particles.png");
    app->StepSeconds(0.8f);
    EXPECT_FALSE(burst->IsPlaying());
    app->Step();
    EXPECT_EQ(CountDifferent(0, 0, 1080, 1920, bg), 0);
}

// Display order of mixed-direction text: the pieces as drawn from the left, each piece in its
// own reading order (Arabic pieces are shaped right to left when drawn).
TEST_F(EngineTest, MixedDirectionTextKeepsLatinPhrasesAndNumbersInOrder) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Colour by number", "Colour by number"},
        {"اكتمل 45%.", ".45%اكتمل "},
        // An Arabic piece keeps its spaces in reading order: drawn right to left, a trailing space
        // shows at its left end.
        {"بموجب ترخيص CC-BY 4.0.", ".CC-BY 4.0بموجب ترخيص "},
        {"رسومات Twemoji، © Twitter, Inc ومساهمون", " ومساهمونTwemoji، © Twitter, Incرسومات "},
        {"{0}%完成", "{0}%完成"},
        {"Level 12 لون", "Level 12 لون"},
        {"لون ?", "?لون "},
    };
    for (auto& c : cases) {
        std::string shown;
        for (auto& r : DisplayRuns(c.text)) shown += r;
        EXPECT_EQ(shown, c.shown) << c.text;
    }
}

// The paint screen's draw buffer: a big readable texture in world space, seen through the camera;
// after a change only the changed rectangle is uploaded.
TEST_F(EngineTest, WorldTextureShowsASubRectangleUpdate) {
    Node* world = Node::Create("World");
    auto* cam = Node::Create("Cam", world)->AddComponent<Camera>();
    cam->orthographicSize = 960;  // one world unit per pixel
    auto tex = Texture::Create(1024, 1024);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) tex->SetPixel(x, y, 0xFF202020);
    tex->SetFilterMode(FilterMode::Point);
    Node* pic = Node::Create("Picture", world);
    pic->sizeDelta = {1024, 1024};  // one unit per pixel, centred on the origin
    auto* img = pic->AddComponent<RawImage>();
    img->texture = tex;
    app->Step();
    auto screenOf = [&](int px, int py) {  // texture pixel (y from the bottom) -> output pixel (y down)
        Vec2 s = cam->WorldToScreenPoint({px - 512.f + 0.5f, py - 512.f + 0.5f});
        return std::pair<int, int>{static_cast<int>(s.x), 1920 - 1 - static_cast<int>(s.y)};
    };
    auto [ax, ay] = screenOf(100, 100);
    EXPECT_EQ(Pixel(ax, ay) & 0xFFFFFF, 0x202020u);
    // Fill a 200 x 200 block at (100, 100) and upload only it.
    for (int y = 100; y < 300; ++y)
        for (int x = 100; x < 300; ++x) tex->SetPixel(x, y, 0xFFFF8800);
    tex->SetPixel(600, 600, 0xFF00FF00);  // changed but outside the uploaded rectangle
    tex->Apply(100, 100, 200, 200);
    app->Step();
    EXPECT_EQ(Pixel(ax, ay) & 0xFFFFFF, 0xFF8800u);
    auto [bx, by] = screenOf(299, 299);
    EXPECT_EQ(Pixel(bx, by) & 0xFFFFFF, 0xFF8800u);
    auto [cx, cy] = screenOf(600, 600);
    EXPECT_EQ(Pixel(cx, cy) & 0xFFFFFF, 0x202020u);  // not uploaded yet
    tex->Apply();
    app->Step();
    EXPECT_EQ(Pixel(cx, cy) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(EngineTest, RichTextLinksAreColouredUnderlinedAndFoundUnderThePointer) {
    Node* c = MakeCanvas();
    Node* n = Box(c, "Notice", {40, 100}, {1000, 200});
    auto* t = n->AddComponent<Text>();
    t->richText = true;
    t->fontSize = 44;
    t->color = Color::Hex("#333333");
    t->alignment = Text::Align::UpperLeft;
    t->SetText(R"(Read our <link="https://www.quorvel.example/privacy">Privacy Policy</link> and <color=#FF0000>enjoy</color>.)");
    app->Step();
    EXPECT_EQ(StripMarkup(t->text()), "Read our Privacy Policy and enjoy.");
    // Find the link colour and the red word on screen.
    int linkPixels = 0, redPixels = 0, linkX = -1;
    for (int x = 40; x < 1040; x += 2)
        for (int y = 100; y < 170; y += 2) {
            auto p = Pixel(x, y);
            if (std::abs(R(p) - 0x6C) < 20 && std::abs(G(p) - 0x63) < 20 && B(p) > 200) {
                ++linkPixels;
                if (linkX < 0) linkX = x;
            }
            if (R(p) > 200 && G(p) < 60 && B(p) < 60) ++redPixels;
        }
    EXPECT_GT(linkPixels, 50);
    EXPECT_GT(redPixels, 20);
    ASSERT_GE(linkX, 0);
    // Screen points are y-up; the first line's middle is 100 + ~30 pixels from the top.
    EXPECT_EQ(t->LinkAt({static_cast<float>(linkX + 20), 1920.f - 130}), "https://www.quorvel.example/privacy");
    EXPECT_EQ(t->LinkAt({60, 1920.f - 130}), "");  // "Read"
    EXPECT_EQ(t->LinkAt({static_cast<float>(linkX + 20), 1920.f - 300}), "");  // below the text
    // Plain text shows markup as it is.
    t->richText = false;
    app->Step();
    EXPECT_EQ(t->LinkAt({static_cast<float>(linkX + 20), 1920.f - 130}), "");
}

TEST_F(EngineTest, NestedCanvasWithItsOwnOrderDrawsOverALaterCanvas) {
    // Two root canvases: "Ui" (order 0) holds a popup layer with its own order 10; "Hud" (order 5)
    // covers the same place. The popup shows over the hud; without its own order it would not.
    Node* ui = MakeCanvas("Ui");
    Node* layer = Node::Create("PopupLayer", ui);
    layer->anchorMin = {0, 0};
    layer->anchorMax = {1, 1};
    layer->sizeDelta = {0, 0};
    auto* nested = layer->AddComponent<Canvas>();
    nested->overrideSorting = true;
    nested->sortingOrder = 10;
    Box(layer, "Popup", {100, 100}, {400, 400})->AddComponent<Shape>()->color = Color::Hex("#FF0000");
    Node* hud = MakeCanvas("Hud");
    hud->GetComponent<Canvas>()->sortingOrder = 5;
    Box(hud, "Bar", {0, 200}, {1080, 100})->AddComponent<Shape>()->color = Color::Hex("#0000FF");
    app->Step();
    EXPECT_EQ(Pixel(300, 250) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(800, 250) & 0xFFFFFF, 0x0000FFu);
    EXPECT_NEAR(layer->size().x, ui->size().x, 1e-3);  // laid out by its parent, not the screen
    EXPECT_EQ(EventSystem::Get().Raycast({300, 1920.f - 250}), layer->Find("Popup"));  // hits follow the order
    nested->overrideSorting = false;
    app->Step();
    EXPECT_EQ(Pixel(300, 250) & 0xFFFFFF, 0x0000FFu);
}

// Thumbnails: a subtree drawn into a texture on demand, fitted to it or seen through a camera.
TEST_F(EngineTest, RenderASubtreeIntoATextureOnDemand) {
    Node* world = Node::Create("World");
    Node* pic = Node::Create("Picture", world);
    pic->sizeDelta = {400, 200};
    auto* bg = pic->AddComponent<Shape>();
    bg->color = Color::Hex("#00FF00");
    Node* left = Node::Create("Left", pic);
    left->anchorMin = {0, 0};
    left->anchorMax = {0.5f, 1};
    left->sizeDelta = {0, 0};
    left->AddComponent<Shape>()->color = Color::Hex("#FF0000");
    app->Step();
    // Fitted: the picture's rectangle covers the whole 100 x 50 target.
    auto fit = Texture::CreateRenderTarget(100, 50);
    app->renderer()->RenderToTexture(*fit, pic, nullptr);
    ASSERT_TRUE(fit->ReadPixels());
    EXPECT_EQ(fit->GetPixel(10, 25) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(fit->GetPixel(90, 25) & 0xFFFFFF, 0x00FF00u);
    // Through a camera looking at the right half only.
    Node* camNode = Node::Create("ThumbCam", world);
    auto* cam = camNode->AddComponent<Camera>();
    cam->isMain = false;
    cam->orthographicSize = 100;
    camNode->anchoredPosition = {100, 0};
    cam->backgroundColor = Color::Hex("#000000");
    auto shot = Texture::CreateRenderTarget(100, 100);
    app->renderer()->RenderToTexture(*shot, nullptr, cam);
    ASSERT_TRUE(shot->ReadPixels());
    EXPECT_EQ(shot->GetPixel(50, 50) & 0xFFFFFF, 0x00FF00u);  // centre of the right half
    EXPECT_EQ(shot->GetPixel(50, 5) & 0xFFFFFF, 0x00FF00u);
    auto jpg = shot->EncodeToJPG(90);
    ASSERT_GT(jpg.size(), 100u);
    auto back = Texture::Decode(jpg, true);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 100);
}

TEST_F(EngineTest, ManyFontSizesKeepWorking) {
    TextStyle st;
    st.pixelSize = 40;
    int w40 = 0;
    MeasureText("Colour لون 色", st, &w40, nullptr);
    for (int px = 8; px < 300; px += 2) {  // far more sizes than the font cache keeps
        st.pixelSize = px;
        int w = 0;
        MeasureText("Colour لون 色", st, &w, nullptr);
        EXPECT_GT(w, 0) << px;
    }
    st.pixelSize = 40;
    int again = 0;
    MeasureText("Colour لون 色", st, &again, nullptr);
    EXPECT_EQ(again, w40);
}

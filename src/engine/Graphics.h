#pragma once
// Drawable components and the canvas/camera that place them on screen.
//
//   Node* root = Node::Create("Canvas");
//   root->AddComponent<Canvas>();                       // screen overlay
//   root->AddComponent<CanvasScaler>();                 // 1080 x 1920 design canvas
//   auto* card = Node::Create("Card", root)->AddComponent<Shape>();
//   card->cornerRadius = 24; card->color = Color::Hex("#FFFFFF"); card->shadow = true;
//   auto* t = Node::Create("Title", card->node())->AddComponent<Text>();
//   t->SetText("Hello"); t->fontSize = 48; t->bold = true;
//
// World-space content (the picture) lives under root nodes without an overlay Canvas and is seen
// through an orthographic Camera.
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Texture.h"

struct SDL_Renderer;

namespace Quorvel::Engine {

class Camera;
struct DrawContext;

class Canvas : public Component {
public:
    enum class RenderMode { ScreenSpaceOverlay, WorldSpace };
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    // On a node inside another canvas: draw this subtree in its own sorting order (over or under
    // other canvases) instead of in place. Its layout stays that of its parent.
    bool overrideSorting = false;
    // Design units to screen pixels (set by the CanvasScaler; 1 without one).
    float scaleFactor() const { return scaleFactor_; }
    // Lays the canvas node over a screen of that many pixels (called by the renderer each frame).
    void Layout(Vec2 screenPixels);
    // Lays out at once over the current output, so code building a screen sees real sizes.
    void OnEnable() override;
    void LayoutNow();
    void Fields(FieldMap& f) override;

private:
    float scaleFactor_ = 1;
};

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    // MatchWidthOrHeight: blend of the two ratios (matchWidthOrHeight). Expand: the whole reference
    // canvas fits and the design canvas grows along the longer side (a tablet gets a wider canvas
    // of the full 1920 height). Shrink: the reference canvas covers the screen.
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;  // 0: match width, 1: match height (blended in log space)
    // On a shape wider than a tablet held upright (engine/ScreenShape.h) design units keep their
    // physical size instead, and the canvas grows with the window.
    bool physicalWhenWide = false;
    float ScaleFor(Vec2 screenPixels) const;
    void OnEnable() override;  // re-lays the canvas with the new scale
    void Fields(FieldMap& f) override;
};

// Multiplies the alpha of everything below; can make a subtree ignore input.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    void Fields(FieldMap& f) override;
};

// Clips the children to this node's rectangle (scroll viewports).
class RectMask2D : public Component {
public:
    void Fields(FieldMap&) override {}
};

class Camera : public Component {
public:
    float orthographicSize = 960;  // half the view height in world units
    Color backgroundColor = Color::Hex("#F6F7FB");
    bool clearColor = true;
    int cameraDepth = 0;
    bool isMain = true;
    TexturePtr targetTexture;  // render to texture when set

    static Camera* main();
    // Screen points are pixels, y-up, (0,0) = bottom-left of the output.
    Vec2 WorldToScreenPoint(Vec2 world) const;
    Vec2 ScreenToWorldPoint(Vec2 screen) const;
    // World to y-up pixel transform for an output of that size.
    Affine ViewMatrix(Vec2 outputPixels) const;
    Vec2 pixelSize() const;  // size of the output it draws to
    void Fields(FieldMap& f) override;
};

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
    // Under a right-to-left layout the rectangle always takes its mirrored place; this says whether
    // what is drawn in it is mirrored too (shapes, directional icons) or stays the right way round
    // (pictures, text; such graphics see DrawContext::flippedBack).
    bool mirrorWithLayout = true;
    virtual bool MirrorsWithLayout() const { return mirrorWithLayout; }
    float alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
    // Draws into the current frame. ctx.toPixels maps local space to SDL pixels.
    virtual void Draw(DrawContext& ctx) = 0;
    // Local-space hit test within the rectangle (shapes refine it).
    virtual bool HitTest(Vec2 local, const Rect& rect) const { return rect.Contains(local); }
    void Fields(FieldMap& f) override;
};

class ImageView : public Graphic {
public:
    ImageView() { mirrorWithLayout = false; }
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    TexturePtr texture;             // none: a flat rectangle of `color`
    std::string textureName;        // asset name, resolved by templates
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;
    int fillOrigin = 0;             // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top, 3 left
    bool fillClockwise = true;
    bool preserveAspect = false;
    float border[4] = {0, 0, 0, 0};  // sliced: left, bottom, right, top, in texture pixels
    float borderScale = 1;           // design units per texture pixel of the border
    void Draw(DrawContext& ctx) override;
    void Fields(FieldMap& f) override;
};

class RawImage : public Graphic {
public:
    RawImage() { mirrorWithLayout = false; }
    TexturePtr texture;
    std::string textureName;
    Rect uvRect{0, 0, 1, 1};
    float cornerRadius = 0;  // design units; rounds the picture's corners (thumbnails on cards)
    void Draw(DrawContext& ctx) override;
    void Fields(FieldMap& f) override;
};

// Vector shapes with smooth edges.
class Shape : public Graphic {
public:
    enum class Kind { RoundedRect, Circle, Ring };
    Kind kind = Kind::RoundedRect;
    float cornerRadius = 0;      // design units; negative = fully round (pill)
    float thickness = 8;         // ring width
    float startAngle = 90;       // ring: degrees, counter-clockwise from +x (90 = top)
    float sweep = 360;           // ring: degrees drawn, clockwise from startAngle
    float fillAmount = 1;        // multiplies sweep (progress rings)
    bool roundCaps = false;      // ring ends
    float outlineWidth = 0;      // border drawn inside the edge
    Color outlineColor = Color::Clear();
    bool shadow = false;         // soft drop shadow under the shape
    float shadowBlur = 24;
    Vec2 shadowOffset{0, -6};
    Color shadowColor{0.07f, 0.09f, 0.2f, 0.10f};
    void Draw(DrawContext& ctx) override;
    bool HitTest(Vec2 local, const Rect& rect) const override;
    void Fields(FieldMap& f) override;
};

struct TextLayoutResult;

class Text : public Graphic {
public:
    enum class Align { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                       LowerLeft, LowerCenter, LowerRight };
    Text();
    ~Text() override;
    const std::string& text() const { return text_; }
    void SetText(std::string t);
    float fontSize = 36;
    bool bold = false;
    Align alignment = Align::MiddleCenter;
    bool wrap = true;            // wrap at the rectangle's width
    float lineSpacing = 1;
    float outlineWidth = 0;      // halo around the glyphs, design units
    Color outlineColor = Color::White();
    // Markup: <link="url">Privacy Policy</link>, <color=#RRGGBB>..</color>.
    bool richText = false;
    Color linkColor = Color::Hex("#6C63FF");
    bool underlineLinks = true;
    // The link id under a screen point (pixels, y-up) as last drawn; empty when none.
    std::string LinkAt(Vec2 screenPoint) const;
    // Size the text wants at its font size: unwrapped width, and height at the current width.
    float preferredWidth() const;
    float preferredHeight() const;
    // The size its letters were last drawn at, in screen pixels (0 before the first draw).
    float DrawnPixelSize() const { return drawnPixels_; }
    void Draw(DrawContext& ctx) override;
    void Fields(FieldMap& f) override;
    bool HitTest(Vec2 local, const Rect& rect) const override { return rect.Contains(local); }

private:
    std::string text_;
    struct Cache;
    std::unique_ptr<Cache> cache_;
    float drawnPixels_ = 0;
};

}  // namespace Quorvel::Engine

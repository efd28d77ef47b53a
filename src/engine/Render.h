#pragma once
// The frame renderer over SDL_Renderer: walks cameras and canvases, draws graphics, records what
// can be hit by the pointer, and offers the primitive drawing routines the graphics use.
#include <SDL.h>

#include <vector>

#include "engine/Graphics.h"
#include "engine/Math.h"

namespace Quorvel::Engine {

struct DrawContext {
    SDL_Renderer* r = nullptr;
    Affine toPixels;        // local space -> SDL pixels (y down)
    Rect rect;              // the node's local rectangle
    float alpha = 1;        // accumulated group alpha
    SDL_Rect clip{0, 0, 0, 0};
    bool clipped = false;
    float pixelScale = 1;   // pixels per local unit (vertical)
    Node* node = nullptr;
    // The node's rectangle is mirrored on screen but this graphic is drawn the right way round
    // (toPixels is flipped back about the rectangle's centre): a text aligned to the left is
    // then aligned to the right, a horizontal fill starts on the other side.
    bool flippedBack = false;
};

// Something that was drawn and can be hit, in draw order.
struct HitEntry {
    Ref<Graphic> graphic;  // weak: the list outlives end-of-frame destruction
    Node* node;            // valid only while graphic.get() is
    Affine fromPixels;      // SDL pixels -> local
    Rect rect;
    SDL_Rect clip;
    bool clipped;
};

class Renderer {
public:
    explicit Renderer(SDL_Renderer* r);
    ~Renderer();
    SDL_Renderer* sdl() const { return r_; }
    Vec2 outputSize() const;
    // Draws the whole scene into the current target (window or headless surface).
    void RenderFrame();
    // Draws one subtree into a render target texture, as seen from `camera` (world content) or,
    // without a camera, laying the subtree's root over the whole texture.
    void RenderToTexture(Texture& target, Node* root, Camera* camera);
    // What the pointer can hit, top-most last, from the last RenderFrame.
    const std::vector<HitEntry>& hitList() const { return hits_; }
    // Per-frame figures.
    int drawCalls = 0;
    int triangles = 0;

    static Renderer* Current();

private:
    void DrawNode(Node* n, const Affine& parentM, Vec2 parentSize, Vec2 parentPivot, float alpha, bool clipped,
                  SDL_Rect clip, bool raycasts);
    struct Deferred {
        int order;
        Node* node;
        Affine parentM;
        Vec2 ps, pp;
        float alpha;
        bool clipped;
        SDL_Rect clip;
        bool raycasts;
    };
    SDL_Renderer* r_;
    std::vector<Deferred> deferred_;  // nested canvases with their own sorting order
    bool collectNested_ = false;
    Node* drawingDeferred_ = nullptr;
    std::vector<HitEntry> hits_;
    bool recordHits_ = true;
};

// Primitive routines (SDL pixel space).
namespace Draw {
// Convex polygon (points in local space, mapped by m), filled with c, with a smooth edge of
// featherPixels. hollow: only the edge band (a shadow under an opaque surface).
void ConvexPolygon(SDL_Renderer* r, const Affine& m, const Vec2* pts, int n, SDL_Color c, float featherPixels = 1.f,
                   bool hollow = false);
// Rounded rectangle in local space; radius in local units.
void RoundedRect(SDL_Renderer* r, const Affine& m, const Rect& rect, float radius, SDL_Color c, float featherPixels = 1.f,
                 bool hollow = false);
// Ring arc between radii, from startDeg sweeping clockwise by sweepDeg.
void RingArc(SDL_Renderer* r, const Affine& m, Vec2 center, float rOuter, float rInner, float startDeg,
             float sweepDeg, SDL_Color c, bool roundCaps);
// Textured quad: local rect showing the uv rect of the image (0..1, v up: 0 = bottom row).
void TexturedQuad(SDL_Renderer* r, Texture& t, const Affine& m, const Rect& rect, Rect uv, SDL_Color c);
// Textured convex fan (points and image uvs paired, v up).
void TexturedFan(SDL_Renderer* r, Texture& t, const Affine& m, const Vec2* pts, const Vec2* uvs, int n, SDL_Color c);
SDL_Color ToSDL(const Color& c, float alpha = 1);
int Segments(float radiusPixels, float sweepDeg);
extern int* g_drawCalls;
extern int* g_triangles;
}  // namespace Draw

}  // namespace Quorvel::Engine

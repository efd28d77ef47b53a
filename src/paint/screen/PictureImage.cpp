/*
 * Draws the part of a picture that falls within the clip rectangle, cut out in whole texels. Draw
 * maps the clip back into the image's local space, intersects it with the image and widens the
 * result to texel borders; cases this cannot handle go to ImageView.
 */
#include "paint/screen/PictureImage.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "engine/Render.h"
#include "engine/Template.h"

namespace Quorvel::GamePlay {

using namespace Engine;

QUORVEL_REGISTER_COMPONENT(PictureImage, "PictureImage");

void PictureImage::Draw(DrawContext& ctx) {
    lastTexelsW = lastTexelsH = 0;
    // Under a rotation the clip would not be an upright rectangle in local space, and two corners
    // could not describe it.
    if (!texture || type != Type::Simple || preserveAspect || !ctx.toPixels.IsAxisAligned() || !ctx.clipped) {
        ImageView::Draw(ctx);
        return;
    }
    SDL_Color c = Draw::ToSDL(color, ctx.alpha);
    const Rect& r = ctx.rect;
    if (c.a == 0 || r.width <= 0 || r.height <= 0) return;
    // The screen's clip rectangle in local space.
    Affine inv = ctx.toPixels.Inverse();
    Vec2 a = inv.Apply({float(ctx.clip.x), float(ctx.clip.y)});
    Vec2 b = inv.Apply({float(ctx.clip.x + ctx.clip.w), float(ctx.clip.y + ctx.clip.h)});
    Rect view = Rect::MinMax(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    Rect vis = view.Intersect(r);
    if (vis.width <= 0 || vis.height <= 0) return;
    // Whole texels only, so the picture does not shimmer while it moves.
    const float W = float(texture->width()), H = float(texture->height());
    // Floor and ceil widen to full texels: with 2048 texels over 1024 units, a view from 100.3 to
    // 300.2 units in gives texels 200 to 601.
    int tx0 = std::max(0, int(std::floor((vis.xMin() - r.x) / r.width * W)));
    int tx1 = std::min(int(W), int(std::ceil((vis.xMax() - r.x) / r.width * W)));
    int ty0 = std::max(0, int(std::floor((vis.yMin() - r.y) / r.height * H)));
    int ty1 = std::min(int(H), int(std::ceil((vis.yMax() - r.y) / r.height * H)));
    if (tx1 <= tx0 || ty1 <= ty0) return;
    Rect sub(r.x + tx0 / W * r.width, r.y + ty0 / H * r.height, (tx1 - tx0) / W * r.width, (ty1 - ty0) / H * r.height);
    Rect uv(tx0 / W, ty0 / H, (tx1 - tx0) / W, (ty1 - ty0) / H);
    // Skipping the blend is right only with full tint alpha; a fading picture must mix.
    if (SDL_Texture* t = texture->GetSDL(ctx.r))
        SDL_SetTextureBlendMode(t, opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    lastTexelsW = tx1 - tx0;
    lastTexelsH = ty1 - ty0;
    Draw::TexturedQuad(ctx.r, *texture, ctx.toPixels, sub, uv, c);
}

void PictureImage::Fields(FieldMap& f) {
    ImageView::Fields(f);
    f.Bool("opaque", opaque);
}

}  // namespace Quorvel::GamePlay

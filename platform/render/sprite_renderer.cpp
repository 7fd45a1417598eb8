/*
 * Draws a sprite as a quad centred on its object's origin: localQuad sizes it in world units, and
 * both bounds and Draw put that same quad through the object's world matrix.
 */
#include "platform/render/sprite_renderer.h"

#include <algorithm>

#include "platform/core/fields.h"
#include "platform/render/renderer.h"
#include "platform/render/resources.h"

namespace tessoro::platform {

void SpriteRenderer::Bind(Fields& f) {
  sprite = f.SpriteOr("sprite", nullptr);
  color = f.ColorOr("color", color);
  order = f.IntOr("order", order);
}

Rect SpriteRenderer::localQuad() const {
  if (!sprite) return {};
  const float w = sprite->worldWidth(), h = sprite->worldHeight();
  return {-w / 2, -h / 2, w, h};
}

Rect SpriteRenderer::bounds() const {
  const Rect q = localQuad();
  const Affine m = object().WorldMatrix();
  // A turned object can have any corner outermost, so all four are taken: a 2 × 2 quad turned by
  // 45° gives a box about 2.83 wide.
  const Vec2 c[4] = {m.Apply({q.x, q.y}), m.Apply({q.xMax(), q.y}), m.Apply({q.x, q.yMax()}),
                     m.Apply({q.xMax(), q.yMax()})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) {
    x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

void SpriteRenderer::Draw(Renderer& r, const Affine& toScreen) {
  if (!sprite) return;
  // The right-hand matrix acts first: object to world, then world to screen.
  const Affine m = toScreen * object().WorldMatrix();
  if (sprite->sliced()) r.DrawSliced(*sprite, m, localQuad(), color, sprite->ppu);
  else r.DrawSprite(*sprite, m, localQuad(), color);
}

}  // namespace tessoro::platform

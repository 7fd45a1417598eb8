/*
 * Bind reads the picture's settings, and Draw turns the element's local rectangle into a single
 * renderer call: a plain rectangle without a sprite, otherwise a simple, sliced or filled one.
 * preserveAspect narrows the rectangle before the type is looked at, so it affects all three.
 */
#include "platform/ui/image.h"

#include <algorithm>

#include "platform/core/fields.h"
#include "platform/render/renderer.h"
#include "platform/render/resources.h"

namespace tessoro::platform {

void Image::Bind(Fields& f) {
  sprite = f.SpriteOr("sprite", nullptr);
  color = f.ColorOr("color", color);
  const std::string t = f.StringOr("imageType", sprite && sprite->sliced() ? "sliced" : "simple");
  if (t == "simple") type = Type::Simple;
  else if (t == "sliced") type = Type::Sliced;
  else if (t == "filled") type = Type::Filled;
  else f.Error("imageType", "expected simple, sliced or filled");
  fillAmount = f.FloatOr("fillAmount", fillAmount);
  preserveAspect = f.BoolOr("preserveAspect", preserveAspect);
  raycastTarget = f.BoolOr("raycastTarget", raycastTarget);
  // Has to follow the reading of the sprite, since SetNativeSize returns at once without one.
  if (f.BoolOr("nativeSize", false)) SetNativeSize();
}

void Image::SetNativeSize() {
  if (!sprite || !object().isUI()) return;
  // 100 design pixels per world unit.
  object().rect().sizeDelta = {sprite->worldWidth() * 100.f, sprite->worldHeight() * 100.f};
}

void Image::Draw(Renderer& r, const Affine& toScreen) {
  if (!object().isUI()) return;
  const Affine m = toScreen * object().WorldMatrix();
  Rect local = object().LocalRect();
  if (!sprite) {
    r.DrawRect(m, local, color);
    return;
  }
  if (preserveAspect && sprite->height > 0) {
    const float aspect = float(sprite->width) / sprite->height;
    // The largest rectangle of the sprite's shape that fits: a 200 by 100 sprite in a 100 by 100
    // box has aspect 2, so w is 100, h is 50 and y moves up by 25.
    const float w = std::min(local.w, local.h * aspect), h = w / aspect;
    local = {local.x + (local.w - w) / 2, local.y + (local.h - h) / 2, w, h};
  }
  switch (type) {
    case Type::Sliced:
      // Borders keep their design size: image px / 2 per design px.
      r.DrawSliced(*sprite, m, local, color, sprite->ppu / 100.f);
      break;
    case Type::Filled: {
      const float f = std::clamp(fillAmount, 0.f, 1.f);
      if (f <= 0) return;
      // Rectangle and source region are cut by the same fraction, so the picture is cropped rather
      // than squeezed.
      r.DrawSprite(*sprite, m, {local.x, local.y, local.w * f, local.h}, color, {0, 0, f, 1});
      break;
    }
    case Type::Simple: r.DrawSprite(*sprite, m, local, color); break;
  }
}

}  // namespace tessoro::platform

// A sprite drawn in the world, centred on its object.
#pragma once

#include "platform/core/object.h"
#include "platform/render/drawable.h"

namespace tessoro::platform {

struct Sprite;

class SpriteRenderer : public Component, public Drawable {
 public:
  Sprite* sprite = nullptr;
  Color color{};
  int order = 0;

  void Bind(Fields& f) override;
  void Draw(Renderer& r, const Affine& toScreen) override;
  int sortingOrder() const override { return order; }
  bool drawsSomething() const override { return sprite && color.a > 0; }

  // Displayed bounds in world units (axis-aligned box around the drawn quad).
  Rect bounds() const;
  // The quad in local units.
  Rect localQuad() const;
};

}  // namespace tessoro::platform

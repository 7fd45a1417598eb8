// What the engine's render pass draws: world sprites through the main camera,
// UI elements in canvas pixels.
#pragma once

#include "platform/core/math.h"

namespace tessoro::platform {

class Renderer;

class Drawable {
 public:
  virtual ~Drawable() = default;
  // toScreen maps the object's world space to design pixels (y up).
  virtual void Draw(Renderer& r, const Affine& toScreen) = 0;
  virtual int sortingOrder() const { return 0; }
  // Something is drawn at all (sprite set, not fully transparent, ...).
  virtual bool drawsSomething() const = 0;
};

}  // namespace tessoro::platform

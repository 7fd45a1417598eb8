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
  // Drawn after every other UI element: a mark that comes and goes with the
  // pointer or the keys (the hover glow, the focus ring) then lies under
  // nothing, and what is under it stays in the renderer's still layer.
  virtual bool drawnOnTop() const { return false; }
};

}  // namespace tessoro::platform

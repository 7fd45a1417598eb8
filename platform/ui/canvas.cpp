/*
 * Pins the object's rectangle to its parent's bottom-left corner at the engine's screen size, read
 * during Awake.
 */
#include "platform/ui/canvas.h"

#include "platform/core/engine.h"

namespace tessoro::platform {

void Canvas::Awake() {
  RectLayout l;
  l.anchorMin = l.anchorMax = {0, 0};
  l.pivot = {0, 0};
  l.sizeDelta = engine().screenSize();
  if (!object().isUI()) object().MakeUI(l);
  else object().rect() = l;
  object().SetLocalPosition({0, 0, 0});
}

}  // namespace tessoro::platform

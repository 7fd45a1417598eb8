// The root of the UI: a rectangle covering the screen in design pixels. UI
// elements below it are laid out by anchors and drawn over the world.
#pragma once

#include "platform/core/object.h"

namespace tessoro::platform {

class Canvas : public Component {
 public:
  void Awake() override;
};

}  // namespace tessoro::platform

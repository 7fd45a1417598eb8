// Sizes a UI element's width to its label's text plus padding, so a
// display grows with the number it shows.
#pragma once

#include "platform/core/object.h"

namespace tessoro::platform {

class ContentSizeFitter : public Component {
 public:
  ObjectRef label;
  float padding = 0;
  float minWidth = 0;
  void Bind(Fields& f) override;
  void LateUpdate() override;
};

}  // namespace tessoro::platform

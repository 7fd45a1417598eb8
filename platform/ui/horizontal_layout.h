// Lines up the active children of a UI element in a centred row.
#pragma once

#include "platform/core/object.h"

namespace tessoro::platform {

class HorizontalLayout : public Component {
 public:
  float spacing = 0;
  // Children taller than the row are scaled down to fit it.
  bool fitHeight = true;
  void Bind(Fields& f) override;
  void LateUpdate() override;
};

}  // namespace tessoro::platform

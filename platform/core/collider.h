// The area of a world object that takes pointer events: a box in the
// object's local space (world units), turned and scaled with it.
#pragma once

#include "platform/core/object.h"

namespace tessoro::platform {

class BoxCollider : public Component {
 public:
  Vec2 size{1, 1};
  Vec2 offset{};
  void Bind(Fields& f) override;
  bool ContainsWorld(Vec2 p) const;
};

}  // namespace tessoro::platform

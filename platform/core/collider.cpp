/*
 * Reads a box's size and centre offset from scene data, and tests world points by taking them into
 * the object's local space.
 */
#include "platform/core/collider.h"

#include "platform/core/fields.h"

namespace tessoro::platform {

void BoxCollider::Bind(Fields& f) {
  size = f.Vec2Or("size", size);
  offset = f.Vec2Or("offset", offset);
}

bool BoxCollider::ContainsWorld(Vec2 p) const {
  const Vec2 local = object().WorldMatrix().Inverse().Apply(p);
  return Rect{offset.x - size.x / 2, offset.y - size.y / 2, size.x, size.y}.Contains(local);
}

}  // namespace tessoro::platform

/*
 * Maps world units to design pixels and back for the main camera, and registers or withdraws the
 * component as the engine's main camera as it wakes and is destroyed. The conversions read the
 * screen size, the object's position and pixelsPerUnit afresh, so moving the object takes effect
 * on the next call.
 */
#include "platform/render/camera.h"

#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace tessoro::platform {

void Camera::Bind(Fields& f) {
  orthographicSize = f.FloatOr("orthographicSize", orthographicSize);
  background = f.ColorOr("background", background);
}

void Camera::Awake() {
  // The first camera to wake keeps the role; a later one does not displace it.
  if (!engine().mainCamera()) engine().SetMainCamera(this);
}

void Camera::OnDestroy() {
  if (engine().mainCamera() == this) engine().SetMainCamera(nullptr);
}

float Camera::aspect() const {
  const Vec2 s = engine().screenSize();
  return s.x / s.y;
}

// With orthographicSize 5, a screen 1000 pixels high gives 1000 / 10 = 100 pixels per unit.
float Camera::pixelsPerUnit() const { return engine().screenSize().y / (2 * orthographicSize); }

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  const Vec2 s = engine().screenSize();
  const Vec3 c = object().position();
  const float ppu = pixelsPerUnit();
  return {c.x + (screen.x - s.x / 2) / ppu, c.y + (screen.y - s.y / 2) / ppu, screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Vec2 s = engine().screenSize();
  const Vec3 c = object().position();
  const float ppu = pixelsPerUnit();
  return {(world.x - c.x) * ppu + s.x / 2, (world.y - c.y) * ppu + s.y / 2, world.z};
}

Affine Camera::WorldToScreen() const {
  const Vec2 s = engine().screenSize();
  const Vec3 c = object().position();
  const float ppu = pixelsPerUnit();
  // WorldToScreenPoint multiplied out, its constant part gathered into the translation.
  return {ppu, 0, 0, ppu, s.x / 2 - c.x * ppu, s.y / 2 - c.y * ppu};
}

}  // namespace tessoro::platform

// The orthographic main camera: its object's position is the centre of the
// view, orthographicSize half the visible height in world units.
#pragma once

#include "platform/core/object.h"

namespace tessoro::platform {

class Camera : public Component {
 public:
  float orthographicSize = 5;
  Color background = Color::FromRgba8(30, 20, 60);

  void Bind(Fields& f) override;
  void Awake() override;
  void OnDestroy() override;

  float aspect() const;
  // Screen points are design pixels with y up and the origin bottom-left.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
  // World → screen pixels as a matrix (for the renderer).
  Affine WorldToScreen() const;
  float pixelsPerUnit() const;
};

}  // namespace tessoro::platform

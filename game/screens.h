// Components of the screens: the home screen's layout and the sound switch.
#pragma once

#include "platform/core/object.h"
#include "platform/core/math.h"

// Keeps the home screen's coin display a fixed gap after its score display,
// however wide the score makes it.
class BeginView : public tessoro::platform::Component {
 public:
  tessoro::platform::ObjectRef scoreView;
  tessoro::platform::ObjectRef coinView;
  void Bind(tessoro::platform::Fields& f) override;
  void Update() override;
};

// The sound switch on the settings screen: label and knob at the ends that
// show the state, and the track green when on, grey when off.
class SoundSettingsItem : public tessoro::platform::Component {
 public:
  tessoro::platform::ObjectRef textTransform;
  tessoro::platform::ObjectRef imageTransform;
  tessoro::platform::ObjectRef btnTransform;
  tessoro::platform::Color onColor = tessoro::platform::Color::FromRgba8(120, 210, 120);
  tessoro::platform::Color offColor = tessoro::platform::Color::FromRgba8(150, 150, 160);
  void Bind(tessoro::platform::Fields& f) override;
  void Start() override;
  void Update() override;
};

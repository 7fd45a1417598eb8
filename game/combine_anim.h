// The effects a merge and an explosion leave on the board: merge connectors
// and explosion bursts. Each plays its own animation and removes itself.
#pragma once

#include "platform/core/object.h"

class CombineAnim : public tessoro::platform::Component {
 public:
  bool isPlaying = true;
  void AnimOverCallback();
  void ChangeColor(tessoro::platform::Color destColor, float time);
  const tessoro::platform::HandlerTable* Handlers() const override;
};

class ExplodeAnim : public tessoro::platform::Component {
 public:
  void ExplodeAnimCompleteCallback();
  const tessoro::platform::HandlerTable* Handlers() const override;
};

// Draws the sprites of its object and children above the board by a fixed
// amount (pieces over cells, effects over pieces).
class SortingGroup : public tessoro::platform::Component {
 public:
  int order = 0;
  void Bind(tessoro::platform::Fields& f) override;
  void Awake() override;
};

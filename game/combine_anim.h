// The effects a merge and an explosion leave on the board: merge connectors
// and explosion bursts. Each plays its own animation and removes itself.
#pragma once

#include <functional>

#include "platform/core/object.h"

class CombineAnim final : public tessoro::platform::Component {
 public:
  bool isPlaying = true;
  void AnimOverCallback();
  void ChangeColor(tessoro::platform::Color destColor, float time);
  const tessoro::platform::HandlerTable* Handlers() const override;
};

class ExplodeAnim : public tessoro::platform::Component {
 public:
  // Called once, when the burst has played; whoever set off the explosion
  // sets it. The burst then removes itself.
  std::function<void()> onComplete;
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

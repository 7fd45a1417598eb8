// Components of the coin offers: amount labels, the rewarded-video buttons'
// state, and the bonus button's end of animation.
#pragma once

#include <string>

#include "economy/reward_types.h"
#include "platform/core/object.h"

namespace tessoro::platform {
class Button;
class Text;
}  // namespace tessoro::platform

class UpdateBonusText : public tessoro::platform::Component {
 public:
  BonusDialogType type = BonusDialogType::BonusDialogTypeGamingBonusBtn;
  void Bind(tessoro::platform::Fields& f) override;
  void OnEnable() override;
  void Update() override;

 private:
  void Refresh();
};

class RewardVideoBtnEnable : public tessoro::platform::Component {
 public:
  std::string enableText;
  tessoro::platform::Ref<tessoro::platform::Button> button;
  tessoro::platform::Ref<tessoro::platform::Text> text;
  void Bind(tessoro::platform::Fields& f) override;
  void Start() override;
  void Update() override;
};

class BonusBtnAnimComplete : public tessoro::platform::Component {
 public:
  void OnAnimationComplete();
  const tessoro::platform::HandlerTable* Handlers() const override;
};

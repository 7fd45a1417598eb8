// Display widgets: labels that show the controller's and the store's numbers,
// the background that covers the screen, and the camera fitter.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/object.h"

// The coin balance, counting up or down to each new value instead of
// jumping, so the player sees what came in or went out.
class UpdateCoinsView : public tessoro::platform::Component {
 public:
  double countSeconds = 0.6;
  void Bind(tessoro::platform::Fields& f) override;
  void OnEnable() override;
  void Update() override;

 private:
  void Show(int32_t value);
  int32_t shown_ = 0, target_ = 0;
  bool known_ = false;
  std::uint64_t tween_ = 0;
};

class UpdateCurrentScore : public tessoro::platform::Component {
 public:
  void Update() override;
};

class UpdateHighScore : public tessoro::platform::Component {
 public:
  void Update() override;
};

// Names the mode whose high score the home screen shows beside it.
class UpdateHighScoreMode : public tessoro::platform::Component {
 public:
  void Update() override;
};

class UpdateMergedText : public tessoro::platform::Component {
 public:
  void OnEnable() override;
};

class UpdateBGSpriteSize : public tessoro::platform::Component {
 public:
  void Start() override;
};

namespace Common {

class CameraScaler : public tessoro::platform::Component {
 public:
  float devWidth = 6.4f;
  void Bind(tessoro::platform::Fields& f) override;
  void Start() override;
};

}  // namespace Common

// A picture shown only during a game, put at its place when it is switched on.
class UpdateRotateBGPosition : public tessoro::platform::Component {
 public:
  tessoro::platform::ObjectRef placeholder;
  void Bind(tessoro::platform::Fields& f) override;
  void Update() override;
};

namespace tessoro::platform {
struct Sprite;
}

// The end screen's score drawn with digit pictures and a thousands separator,
// made fresh each time the screen shows.
class EndScoreView : public tessoro::platform::Component {
 public:
  std::vector<tessoro::platform::Sprite*> numberSprites;  // 0 … 9, then the separator
  std::vector<tessoro::platform::ObjectRef> addedImages;
  void Bind(tessoro::platform::Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;
};

// Display widgets: labels that show the controller's and the store's numbers,
// the background that covers the screen, and the camera fitter.
#pragma once

#include <vector>

#include "platform/core/object.h"

class UpdateCoinsView : public tessoro::platform::Component {
 public:
  void Update() override;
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

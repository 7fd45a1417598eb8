// The loading scene: loads the game scene in the background and shows the
// progress on a bar with a marker riding on its end.
#pragma once

#include <memory>

#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace tessoro::platform {
class Image;
}

class LoadingSceneManager : public tessoro::platform::Component {
 public:
  tessoro::platform::ObjectRef progressView;
  tessoro::platform::Ref<tessoro::platform::Image> progressBar;
  tessoro::platform::ObjectRef progressHeader;
  std::shared_ptr<tessoro::platform::SceneLoad> async;

  void Bind(tessoro::platform::Fields& f) override;
  void Start() override;
  void Update() override;

 private:
  tessoro::platform::Routine UpdateProgress();
};

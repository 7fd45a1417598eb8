// The loading scene: loads the game scene in the background and shows the
// progress on a bar with a marker riding on its end. A load that is refused
// puts its fault on the screen in place of the bar.
#pragma once

#include <memory>

#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace tessoro::platform {
class Image;
class Text;
}

class LoadingSceneManager : public tessoro::platform::Component {
 public:
  tessoro::platform::ObjectRef progressView;
  tessoro::platform::Ref<tessoro::platform::Image> progressBar;
  tessoro::platform::ObjectRef progressHeader;
  tessoro::platform::ObjectRef loadingText;
  tessoro::platform::Ref<tessoro::platform::Text> errorText;
  std::shared_ptr<tessoro::platform::SceneLoad> async;

  void Bind(tessoro::platform::Fields& f) override;
  void Start() override;
  void Update() override;

 private:
  tessoro::platform::Routine UpdateProgress();
  void ShowFault(const std::string& fault);
};

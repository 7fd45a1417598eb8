#include "game/loading_scene_manager.h"

#include "economy/helper.h"
#include "platform/app/application.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/locale/localization.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

using namespace tessoro::platform;

void LoadingSceneManager::Bind(Fields& f) {
  progressView = f.ObjectAt("progressView");
  progressBar = f.ComponentAt<Image>("progressBar");
  progressHeader = f.ObjectAt("progressHeader");
  loadingText = f.ObjectAt("loadingText");
  errorText = f.ComponentAt<Text>("errorText");
}

void LoadingSceneManager::Start() {
  // The device's language from the first frame: the game would switch to it
  // anyway once it starts, and the loading text should not change under the
  // player's eyes.
  Localization::SetLanguage(Common::Helper::LoadSystemLanguage(engine().app()));
  async = engine().LoadSceneAsync(1);
  StartRoutine(UpdateProgress());
}

Routine LoadingSceneManager::UpdateProgress() {
  while (!async->isDone()) {
    // A held load reports up to 0.9 when ready, so the bar runs 0 … 1.
    if (Image* bar = progressBar.get()) bar->fillAmount = async->progress() / 0.9f;
    co_await WaitSeconds{0.1};
    if (async->progress() >= 0.9f) {
      if (Image* bar = progressBar.get()) bar->fillAmount = 1;
      co_await WaitSeconds{0.1};
      async->allowSceneActivation = true;
    }
    co_await NextFrame{};
  }
  if (!async->error().empty()) ShowFault(async->error());
}

void LoadingSceneManager::ShowFault(const std::string& fault) {
  // Nothing is loading any more: the bar and its caption go.
  if (Object* view = progressView.get()) view->SetActive(false);
  if (Object* caption = loadingText.get()) caption->SetActive(false);
  Text* t = errorText.get();
  if (!t) {
    log::Error("the loading screen has no label for the fault");
    return;
  }
  t->SetText("The game cannot start:\n" + fault);
  t->object().SetActive(true);
}

void LoadingSceneManager::Update() {
  Image* bar = progressBar.get();
  Object* view = progressView.get();
  Object* header = progressHeader.get();
  if (!bar || !view || !header) return;
  header->SetPosition({bar->fillAmount * view->Size().x, header->position().y, 0});
}

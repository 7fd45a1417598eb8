/*
 * Feeds labels, pictures and the camera from the controller and the settings store. The score
 * labels are refreshed at every update, the merged value and the end score only when their objects
 * are enabled, and the background and camera are fitted once at Start. The coin label also
 * remembers the number shown and the balance it is heading for, so that it can count between them.
 * Widgets that need the controller change nothing while there is none.
 */
#include "game/widgets.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "board/macros.h"
#include "game/game_mng.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"
#include "platform/locale/localization.h"
#include "platform/render/camera.h"
#include "platform/render/resources.h"
#include "platform/render/sprite_renderer.h"
#include "platform/store/settings_store.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

using namespace tessoro::platform;
using Common::Macros;

namespace {
void SetLabel(Component& c, int32_t value) {
  if (auto* t = c.object().GetComponent<Text>()) t->SetText(std::to_string(value));
}
}  // namespace

void UpdateCoinsView::Bind(Fields& f) { countSeconds = f.FloatOr("countSeconds", static_cast<float>(countSeconds)); }

void UpdateCoinsView::Show(int32_t value) {
  shown_ = value;
  SetLabel(*this, value);
}

void UpdateCoinsView::OnEnable() {
  // A screen that comes up shows the balance as it is; only changes count.
  if (tween_) scene().tweens().Kill(tween_);
  tween_ = 0;
  target_ = engine().store().GetInt(Macros::kUserSettingsCoins, 0);
  known_ = true;
  Show(target_);
}

// target_ takes the new balance before the count starts, so the next update does not start it
// again. A change in mid-count goes on from the number shown: at 130 on the way to 160, a new
// balance of 200 is counted to from 130.
void UpdateCoinsView::Update() {
  const int32_t stored = engine().store().GetInt(Macros::kUserSettingsCoins, 0);
  // Covers an update that comes before OnEnable, which would otherwise count up from 0.
  if (!known_) OnEnable();
  if (stored == target_) return;
  target_ = stored;
  if (tween_) scene().tweens().Kill(tween_);
  const int32_t from = shown_;
  tween_ = scene().tweens().Value(&object(), 0, 1, countSeconds).SetEase(Ease::OutQuad)
               .OnUpdate([this, from, stored](float k) {
                 // From 100 to 160, k = 0.5 gives 130. The difference is taken in double because
                 // two 32-bit values can lie too far apart for a 32-bit result.
                 Show(static_cast<int32_t>(std::lround(from + (static_cast<double>(stored) - from) * k)));
               })
               .OnComplete([this, stored] {
                 tween_ = 0;
                 Show(stored);
               })
               .id();
}

void UpdateCurrentScore::Update() {
  if (GameMng* g = GameMng::instance.get()) SetLabel(*this, g->score);
}

void UpdateHighScore::Update() {
  GameMng* g = GameMng::instance.get();
  if (!g) return;
  const char* key = nullptr;
  switch (g->gameMode) {
    case GameMng::GAME_MODE::Normal: key = Macros::kUserSettingsNormalScore; break;
    case GameMng::GAME_MODE::Invisible: key = Macros::kUserSettingsInvisibleScore; break;
    case GameMng::GAME_MODE::Time: key = Macros::kUserSettingsTimeScore; break;
  }
  // A mode without a case leaves key null, and the label keeps its text.
  if (key) SetLabel(*this, engine().store().GetInt(key, 0));
}

void UpdateHighScoreMode::Update() {
  GameMng* g = GameMng::instance.get();
  auto* t = object().GetComponent<Text>();
  if (!g || !t) return;
  const char* mode = nullptr;
  switch (g->gameMode) {
    case GameMng::GAME_MODE::Normal: mode = "UI.Home.Normal"; break;
    case GameMng::GAME_MODE::Invisible: mode = "UI.Home.Invisible"; break;
    case GameMng::GAME_MODE::Time: mode = "UI.Home.Time"; break;
  }
  if (mode) t->SetText(Localization::Format("UI.Home.BestOf", {Localization::Format(mode)}));
}

void UpdateMergedText::OnEnable() {
  if (GameMng* g = GameMng::instance.get()) SetLabel(*this, g->merged);
}

void UpdateBGSpriteSize::Start() {
  auto* sr = object().GetComponent<SpriteRenderer>();
  if (!sr || !sr->sprite) return;
  const float w = sr->sprite->worldWidth(), h = sr->sprite->worldHeight();
  const Vec2 screen = engine().screenSize();
  const float ppu = static_cast<float>(Macros::kPixelsPerUnit);
  // The larger ratio covers the screen both ways: for a screen of 7.2 by 12.8 units and a sprite
  // of 6 by 16 it is 1.2, not 0.8, and the extra height runs past the edges.
  const float s = std::max((screen.x / ppu) / w, (screen.y / ppu) / h);
  object().SetLocalScale({s, s, object().localScale().z});
}

void Common::CameraScaler::Bind(Fields& f) { devWidth = f.FloatOr("devWidth", devWidth); }

void Common::CameraScaler::Start() {
  auto* cam = object().GetComponent<Camera>();
  if (!cam) return;
  const Vec2 screen = engine().screenSize();
  const float H = screen.y;
  log::Debug("screenHeight = {}", H);
  const float aspect = screen.x / H;
  const float cameraWidth = 2 * cam->orthographicSize * aspect;
  log::Debug("cameraWidth = {}", cameraWidth);
  if (cameraWidth < devWidth) {
    // The view is only ever widened. Size 5 at aspect 0.5 shows 5 units, so a devWidth of 6.4
    // makes the size 6.4 / (2 * 0.5) = 6.4.
    const float newSize = devWidth / (2 * aspect);
    log::Debug("new orthographicSize = {}", newSize);
    cam->orthographicSize = newSize;
  }
}

void UpdateRotateBGPosition::Bind(Fields& f) { placeholder = f.ObjectAt("placeholder"); }

void UpdateRotateBGPosition::Update() {
  auto* sr = object().GetComponent<SpriteRenderer>();
  GameMng* g = GameMng::instance.get();
  if (!sr || !g) return;
  // The renderer's own enabled flag serves as the memory of the last state, so the position is
  // taken only at the moment of switching on.
  if (!sr->enabled() && g->IsGaming()) {
    sr->SetEnabled(true);
    if (Object* p = placeholder.get()) object().SetPosition(p->position());
  } else if (sr->enabled() && !g->IsGaming()) {
    sr->SetEnabled(false);
  }
}

void EndScoreView::Bind(Fields& f) {
  numberSprites = f.Sprites("numberSprites");
  if (numberSprites.size() != 11) f.Error("numberSprites", "needs the ten digits and the separator");
}

// Walks the digits from the right, where the groups of three begin, and reverses the result: 1234
// gives 4, 3, 2, separator, 1, which becomes 1, separator, 2, 3, 4.
void EndScoreView::OnEnable() {
  GameMng* g = GameMng::instance.get();
  if (!g || numberSprites.size() != 11) return;
  const std::string digits = std::to_string(g->score);
  std::vector<Sprite*> pictures;
  int i = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++i) {
    if (i != 0 && i % 3 == 0) pictures.push_back(numberSprites.back());
    // A negative score's sign has no picture.
    if (*it >= '0' && *it <= '9') pictures.push_back(numberSprites[static_cast<std::size_t>(*it - '0')]);
  }
  std::reverse(pictures.begin(), pictures.end());
  for (Sprite* s : pictures) {
    Object& o = scene().CreateObject("Digit", &object());
    o.MakeUI();
    auto& img = o.AddComponent<Image>();
    img.sprite = s;
    img.raycastTarget = false;
    img.SetNativeSize();
    o.SetLocalScale({1, 1, 1});
    o.SetActive(true);
    addedImages.push_back(o.ref());
  }
}

// Without this the next OnEnable would add its digits to the old ones.
void EndScoreView::OnDisable() {
  for (auto& r : addedImages)
    if (Object* o = r.get()) scene().Destroy(o);
  addedImages.clear();
}

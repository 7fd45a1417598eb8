/*
 * Lays out the score and coin displays and the sound switch afresh at each update, from their
 * current sizes. Bind looks up the objects, and the switch takes its own object in Start; until
 * all of them are there, Update leaves everything as it is. The switch only reads the stored music
 * setting, so a change made elsewhere shows at its next update.
 */
#include "game/screens.h"

#include "board/macros.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/locale/localization.h"
#include "platform/store/settings_store.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

using namespace tessoro::platform;

void BeginView::Bind(Fields& f) {
  scoreView = f.ObjectAt("scoreView");
  coinView = f.ObjectAt("coinView");
}

void BeginView::Update() {
  Object* score = scoreView.get();
  Object* coin = coinView.get();
  if (!score || !coin || !score->isUI() || !coin->isUI()) return;
  score->rect().anchoredPosition.x = 100;
  // With a score 240 wide the coins stand at 100 + 240 + 50 = 390.
  coin->rect().anchoredPosition.x = score->rect().anchoredPosition.x + score->rect().sizeDelta.x + 50;
}

void SoundSettingsItem::Bind(Fields& f) {
  textTransform = f.ObjectAt("textTransform");
  imageTransform = f.ObjectAt("imageTransform");
  onColor = f.ColorOr("onColor", onColor);
  offColor = f.ColorOr("offColor", offColor);
}

void SoundSettingsItem::Start() { btnTransform = object().ref(); }

void SoundSettingsItem::Update() {
  Object* btn = btnTransform.get();
  Object* label = textTransform.get();
  Object* knob = imageTransform.get();
  if (!btn || !label || !knob || !label->isUI() || !knob->isUI()) return;
  const float W = btn->Size().x;
  const float lw = label->Size().x, kw = knob->Size().x;
  auto* text = label->GetComponent<Text>();
  const bool on = engine().store().GetInt(Common::Macros::kUserSettingsMusic) == 1;
  // The track's colour says the state as well as the knob does.
  if (auto* track = btn->GetComponent<Image>()) track->color = on ? onColor : offColor;
  if (on) {
    if (text) text->SetText(Localization::Format("QMX.Settings.SoundOn"));
    // With W = 200, lw = 80 and kw = 40, on puts the label at -60 and the knob at 80; off puts the
    // knob at -80 and the label at 60.
    label->rect().anchoredPosition.x = -W / 2 + lw / 2;
    knob->rect().anchoredPosition.x = W / 2 - kw / 2;
  } else {
    knob->rect().anchoredPosition.x = -W / 2 + kw / 2;
    if (text) text->SetText(Localization::Format("QMX.Settings.SoundOff"));
    label->rect().anchoredPosition.x = W / 2 - lw / 2;
  }
}

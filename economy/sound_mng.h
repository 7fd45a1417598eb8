// The sound manager: the one entry the game uses to play effects and music.
// The clips and the manager's own work arrive with the sound step; until
// then its operations exist with their final names and play nothing.
#pragma once

#include "economy/sound_effect_type.h"
#include "platform/core/singleton.h"

class SoundMng : public tessoro::platform::PersistentSingleton<SoundMng> {
 public:
  void PlaySoundEffect(Common::SoundEffectType type);
  void PlayBgMusic();
  void StopBGMusic();
  void PlayAllEffect();
  void StopAllEffect();
};

// The sound manager: plays the background music on its music source and
// every effect on a fresh source of its own, released when the clip is over.
// Nothing plays while the stored sound switch "music" is off.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "economy/sound_effect_type.h"
#include "platform/audio/audio.h"
#include "platform/core/singleton.h"

class SoundMng : public tessoro::platform::PersistentSingleton<SoundMng> {
 public:
  using AudioSource = tessoro::platform::AudioSource;
  using AudioClip = tessoro::platform::AudioClip;

  tessoro::platform::Ref<AudioSource> muiscSource;
  std::vector<tessoro::platform::Ref<AudioSource>> soundSources;
  AudioClip* bgMusic = nullptr;
  AudioClip *buttonClickSound = nullptr, *coinInSound = nullptr, *coinOutSound = nullptr,
            *openWindowSound = nullptr, *closeWindowSound = nullptr, *deleteSound = nullptr,
            *cannotDropSound = nullptr, *dropSound = nullptr, *rotateSound = nullptr, *merge1Sound = nullptr,
            *merge2Sound = nullptr, *merge3Sound = nullptr, *merge4Sound = nullptr, *merge5Sound = nullptr,
            *merge6Sound = nullptr, *merge7Sound = nullptr, *bombSound = nullptr, *gameOverSound = nullptr;

  void Bind(tessoro::platform::Fields& f) override;

  void PlaySoundEffect(Common::SoundEffectType type);
  void PlayAudioInSource(AudioSource* source, AudioClip* clip);
  void PlayBgMusic();
  void StopBGMusic();
  void PlayAllEffect();
  void StopAllEffect();

  // Effects that started playing since the last call, by name (console).
  std::vector<std::string> TakeStartedEffects();

 protected:
  void GameSetup() override;

 private:
  void PlayEffect(AudioSource* soundSource, Common::SoundEffectType type);
  AudioClip* ClipOf(Common::SoundEffectType type) const;
  std::vector<std::string> started_;
};

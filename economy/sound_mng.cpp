/*
 * Plays effects and music through audio sources and gathers the names of started effects.
 * PlaySoundEffect adds a source to this object; PlayEffect then checks the stored switch, looks up
 * the clip and passes both to PlayAudioInSource, which starts the clip and schedules the source's
 * release. Music takes that last step too, but on one lasting source. Bind has to fill the clips
 * and the music source first. StopAllEffect and PlayAllEffect work on the handles in soundSources,
 * so they leave the music alone.
 */
#include "economy/sound_mng.h"

#include <string>

#include "board/macros.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/store/settings_store.h"

using namespace tessoro::platform;
using Common::SoundEffectType;

namespace {
// Indexed by the enum's number, so the order must follow SoundEffectType: BOMB is 9 and sits
// before MERGE1.
const char* const kEffectNames[] = {"CLICK",  "COIN_IN", "COIN_OUT", "WINDOW_OPEN", "WINDOW_CLOSE", "DELETE",
                                    "CANNOTDROP", "DROP", "ROTATE", "BOMB", "MERGE1", "MERGE2",
                                    "MERGE3", "MERGE4", "MERGE5", "MERGE6", "MERGE7", "GAMEOVER"};
}

const char* Common::ToString(SoundEffectType t) {
  const auto i = static_cast<int32_t>(t);
  // 17 is the last index of kEffectNames; a new effect needs both changed.
  if (i < 0 || i > 17) return "?";
  return kEffectNames[i];
}

void SoundMng::Bind(Fields& f) {
  muiscSource = f.ComponentAt<AudioSource>("muiscSource");
  if (!f.Has("bgMusic")) f.Error("bgMusic", "the music clip is missing");
  bgMusic = f.Clip("bgMusic");
  // Pairs each field name with the address of its member, so one loop loads and checks all
  // eighteen effect clips.
  const std::pair<const char*, AudioClip**> clips[] = {
      {"buttonClickSound", &buttonClickSound}, {"coinInSound", &coinInSound},
      {"coinOutSound", &coinOutSound},         {"openWindowSound", &openWindowSound},
      {"closeWindowSound", &closeWindowSound}, {"deleteSound", &deleteSound},
      {"cannotDropSound", &cannotDropSound},   {"dropSound", &dropSound},
      {"rotateSound", &rotateSound},           {"merge1Sound", &merge1Sound},
      {"merge2Sound", &merge2Sound},           {"merge3Sound", &merge3Sound},
      {"merge4Sound", &merge4Sound},           {"merge5Sound", &merge5Sound},
      {"merge6Sound", &merge6Sound},           {"merge7Sound", &merge7Sound},
      {"bombSound", &bombSound},               {"gameOverSound", &gameOverSound}};
  for (auto& [key, field] : clips) {
    *field = f.Clip(key);
    if (!f.Has(key)) f.Error(key, "every effect needs its clip");
  }
}

void SoundMng::GameSetup() {
  PersistentSingleton::GameSetup();
  soundSources.clear();
}

AudioClip* SoundMng::ClipOf(SoundEffectType type) const {
  switch (type) {
    case SoundEffectType::CLICK: return buttonClickSound;
    case SoundEffectType::COIN_IN: return coinInSound;
    case SoundEffectType::COIN_OUT: return coinOutSound;
    case SoundEffectType::WINDOW_OPEN: return openWindowSound;
    case SoundEffectType::WINDOW_CLOSE: return closeWindowSound;
    case SoundEffectType::DELETE: return deleteSound;
    case SoundEffectType::CANNOTDROP: return cannotDropSound;
    case SoundEffectType::DROP: return dropSound;
    case SoundEffectType::ROTATE: return rotateSound;
    case SoundEffectType::BOMB: return bombSound;
    case SoundEffectType::MERGE1: return merge1Sound;
    case SoundEffectType::MERGE2: return merge2Sound;
    case SoundEffectType::MERGE3: return merge3Sound;
    case SoundEffectType::MERGE4: return merge4Sound;
    case SoundEffectType::MERGE5: return merge5Sound;
    case SoundEffectType::MERGE6: return merge6Sound;
    case SoundEffectType::MERGE7: return merge7Sound;
    case SoundEffectType::GAMEOVER: return gameOverSound;
  }
  // Reached only for a number outside the enum; PlayEffect takes null as nothing to play.
  return nullptr;
}

void SoundMng::PlaySoundEffect(SoundEffectType type) {
  // Released sources are gone; drop their handles so the list stays short.
  std::erase_if(soundSources, [](const Ref<AudioSource>& s) { return !s; });
  AudioSource& source = object().AddComponent<AudioSource>();
  PlayEffect(&source, type);
  soundSources.push_back(source.ref(&source));
}

void SoundMng::PlayEffect(AudioSource* soundSource, SoundEffectType type) {
  AudioClip* clip = ClipOf(type);
  // The caller has already added the source, so it must be destroyed here or it would stay on the
  // object unused. Any stored value but 1 counts as off.
  if (engine().store().GetInt(Common::Macros::kUserSettingsMusic) != 1 || !clip) {
    scene().Destroy(soundSource);
    return;
  }
  // Noted after the checks, so a muted effect is not listed as started.
  started_.push_back(Common::ToString(type));
  PlayAudioInSource(soundSource, clip);
}

void SoundMng::PlayAudioInSource(AudioSource* source, AudioClip* clip) {
  if (!source) return;
  source->clip = clip;
  source->Play();
  // The music source is spared because PlayBgMusic uses it again; an effect's source goes once its
  // clip has had time to end, or with no delay when there is no clip.
  if (source != muiscSource.get()) scene().Destroy(source, clip ? clip->length : 0);
}

void SoundMng::PlayBgMusic() {
  AudioSource* m = muiscSource.get();
  if (!m) return;
  m->ignoreListenerVolume = true;
  PlayAudioInSource(m, bgMusic);
}

void SoundMng::StopBGMusic() {
  if (AudioSource* m = muiscSource.get()) m->Stop();
}

void SoundMng::StopAllEffect() {
  for (auto& s : soundSources)
    if (AudioSource* a = s.get(); a && a->enabled()) a->Stop();
}

void SoundMng::PlayAllEffect() {
  // Restarts the effects whose sources still exist; the release set when each first started is not
  // put off.
  for (auto& s : soundSources)
    if (AudioSource* a = s.get(); a && a->enabled()) a->Play();
}

std::vector<std::string> SoundMng::TakeStartedEffects() { return std::exchange(started_, {}); }


#include "economy/sound_mng.h"

#include <string>

#include "platform/core/engine.h"

namespace {
const char* const kEffectNames[] = {"CLICK",  "COIN_IN", "COIN_OUT", "WINDOW_OPEN", "WINDOW_CLOSE", "DELETE",
                                    "CANNOTDROP", "DROP", "ROTATE", "BOMB", "MERGE1", "MERGE2",
                                    "MERGE3", "MERGE4", "MERGE5", "MERGE6", "MERGE7", "GAMEOVER"};
}

const char* Common::ToString(SoundEffectType t) {
  const auto i = static_cast<int32_t>(t);
  if (i < 0 || i > 17) return "?";
  return kEffectNames[i];
}

void SoundMng::PlaySoundEffect(Common::SoundEffectType) {}
void SoundMng::PlayBgMusic() {}
void SoundMng::StopBGMusic() {}
void SoundMng::PlayAllEffect() {}
void SoundMng::StopAllEffect() {}

/*
 * Decode puts a clip's bare file name in its handle, and the play calls copy that name into the
 * public record.
 */
#include "platform/audio/null_audio.h"

namespace tessoro::platform {

namespace {
struct NullSound : ClipSound {
  std::string file;
};
}  // namespace

std::unique_ptr<ClipSound> NullAudio::Decode(const std::filesystem::path& file, bool, double* seconds, std::string*) {
  auto sound = std::make_unique<NullSound>();
  sound->file = file.filename().string();
  *seconds = clipSeconds;
  return sound;
}

int NullAudio::PlayEffect(const ClipSound& sound, bool, float) {
  // The cast is unchecked, so sound must come from this backend's Decode.
  voices.push_back(static_cast<const NullSound&>(sound).file);
  return static_cast<int>(voices.size()) - 1;
}

void NullAudio::StopEffect(int voice, const ClipSound&) {
  // The slot stays, emptied, so later voices' numbers still index their own entries.
  if (voice >= 0 && voice < static_cast<int>(voices.size())) voices[voice].clear();
}

void NullAudio::PlayMusic(ClipSound& sound, bool, float volume) {
  music = static_cast<const NullSound&>(sound).file;
  musicVolume = volume;
}

}  // namespace tessoro::platform

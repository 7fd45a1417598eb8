// SDL_mixer, opened when the first sound is wanted rather than when the
// program starts: it brings a dozen codec libraries with it (fluidsynth and
// its own dependencies among them), and the window comes first.
#pragma once

#include <SDL_mixer.h>

#include <memory>
#include <string>

namespace tessoro::platform {

// The functions of SDL_mixer the game uses.
struct MixerLibrary {
  int (*OpenAudio)(int frequency, Uint16 format, int channels, int chunkSize);
  void (*CloseAudio)();
  int (*Init)(int flags);
  int (*AllocateChannels)(int count);
  int (*QuerySpec)(int* frequency, Uint16* format, int* channels);
  Mix_Chunk* (*LoadWAV_RW)(SDL_RWops* src, int freeSrc);
  Mix_Music* (*LoadMUS)(const char* file);
  double (*MusicDuration)(Mix_Music* music);
  void (*FreeChunk)(Mix_Chunk* chunk);
  void (*FreeMusic)(Mix_Music* music);
  int (*PlayChannelTimed)(int channel, Mix_Chunk* chunk, int loops, int ticks);
  int (*Volume)(int channel, int volume);
  int (*Playing)(int channel);
  Mix_Chunk* (*GetChunk)(int channel);
  int (*HaltChannel)(int channel);
  int (*PlayMusic)(Mix_Music* music, int loops);
  int (*VolumeMusic)(int volume);
  int (*HaltMusic)();
};

// The shared library the game's sound comes from.
inline constexpr const char* kMixerLibraryFile = "libSDL2_mixer-2.0.so.0";

// Opens `file` and finds every function in it; null, with *error naming the
// file and what was wrong, when it cannot. Each call opens it anew.
std::unique_ptr<const MixerLibrary> OpenMixerLibrary(const char* file, std::string* error);

// kMixerLibraryFile, opened once (thread-safe); later calls give the same
// result and, on failure, the same error.
const MixerLibrary* Mixer(std::string* error = nullptr);

}  // namespace tessoro::platform

// SDL_mixer, opened when the first sound is wanted rather than when the
// program starts: it brings a dozen codec libraries with it (fluidsynth and
// its own dependencies among them), and the window comes first.
#pragma once

#include <SDL_mixer.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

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
  void (*FreeChunk)(Mix_Chunk* chunk);
  int (*PlayChannelTimed)(int channel, Mix_Chunk* chunk, int loops, int ticks);
  int (*Volume)(int channel, int volume);
  int (*Playing)(int channel);
  Mix_Chunk* (*GetChunk)(int channel);
  int (*HaltChannel)(int channel);
  void (*HookMusic)(void (SDLCALL* mix)(void* data, Uint8* stream, int len), void* data);
};

// The functions of libvorbisfile the music is decoded with (SDL_mixer's own
// Ogg decoder, so loaded with it).
struct VorbisLibrary {
  int (*Fopen)(const char* path, OggVorbis_File* vf);
  vorbis_info* (*Info)(OggVorbis_File* vf, int link);
  ogg_int64_t (*PcmTotal)(OggVorbis_File* vf, int link);
  long (*Read)(OggVorbis_File* vf, char* buffer, int length, int bigEndian, int word, int sgned, int* bitstream);
  int (*Clear)(OggVorbis_File* vf);
};

// The shared library the game's sound comes from.
inline constexpr const char* kMixerLibraryFile = "libSDL2_mixer-2.0.so.0";
inline constexpr const char* kVorbisLibraryFile = "libvorbisfile.so.3";

// Opens `file` and finds every function in it; null, with *error naming the
// file and what was wrong, when it cannot. Each call opens it anew.
std::unique_ptr<const MixerLibrary> OpenMixerLibrary(const char* file, std::string* error);

// kMixerLibraryFile, opened once (thread-safe); later calls give the same
// result and, on failure, the same error.
const MixerLibrary* Mixer(std::string* error = nullptr);

// kVorbisLibraryFile, opened once in the same way.
const VorbisLibrary* Vorbis(std::string* error = nullptr);

}  // namespace tessoro::platform

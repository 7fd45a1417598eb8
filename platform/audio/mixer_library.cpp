/*
 * Fills tables of function pointers from the SDL_mixer and vorbisfile shared libraries at run
 * time. Mixer and Vorbis each keep their result in a function-local static, so the library is
 * opened at the first call, not at program start. Callers go through these tables instead of
 * linking to the functions directly.
 */
#include "platform/audio/mixer_library.h"

#include <memory>

#include "platform/core/shared_library.h"

namespace tessoro::platform {

// Kept open for the rest of the run: its decoders and its audio callback may
// run until the program ends.
std::unique_ptr<const MixerLibrary> OpenMixerLibrary(const char* file, std::string* error) {
  return OpenFunctionTable<MixerLibrary>(file, error, [](MixerLibrary& m, auto find) {
    // The && chain stops at the first name that is not found, so the table counts as good only
    // when every function is there. A function added to MixerLibrary needs its line here too.
    return find("Mix_OpenAudio", m.OpenAudio) && find("Mix_CloseAudio", m.CloseAudio) && find("Mix_Init", m.Init) &&
           find("Mix_AllocateChannels", m.AllocateChannels) && find("Mix_QuerySpec", m.QuerySpec) &&
           find("Mix_LoadWAV_RW", m.LoadWAV_RW) && find("Mix_FreeChunk", m.FreeChunk) &&
           find("Mix_PlayChannelTimed", m.PlayChannelTimed) && find("Mix_Volume", m.Volume) &&
           find("Mix_Playing", m.Playing) && find("Mix_GetChunk", m.GetChunk) &&
           find("Mix_HaltChannel", m.HaltChannel) && find("Mix_HookMusic", m.HookMusic);
  });
}

const MixerLibrary* Mixer(std::string* error) {
  static OpenedOnce<MixerLibrary> mixer;
  return mixer.Get([](std::string* why) { return OpenMixerLibrary(kMixerLibraryFile, why); }, error);
}

const VorbisLibrary* Vorbis(std::string* error) {
  static OpenedOnce<VorbisLibrary> vorbis;
  return vorbis.Get(
      [](std::string* why) {
        return OpenFunctionTable<VorbisLibrary>(kVorbisLibraryFile, why, [](VorbisLibrary& v, auto find) {
          // Each exported C name is paired with the field whose signature must match it.
          return find("ov_fopen", v.Fopen) && find("ov_info", v.Info) && find("ov_pcm_total", v.PcmTotal) &&
                 find("ov_read", v.Read) && find("ov_clear", v.Clear);
        });
      },
      error);
}

}  // namespace tessoro::platform

#include "platform/audio/mixer_library.h"

#include <memory>

#include "platform/core/shared_library.h"

namespace tessoro::platform {

namespace {

template <typename F>
bool Find(void* lib, const char* name, F*& out, const char* file, std::string* error) {
  return FindFunction(lib, file, name, out, error);
}

}  // namespace

std::unique_ptr<const MixerLibrary> OpenMixerLibrary(const char* file, std::string* error) {
  // Kept open for the rest of the run: its decoders and its audio callback
  // may run until the program ends.
  void* lib = OpenSharedLibrary(file, error);
  if (!lib) return nullptr;
  auto m = std::make_unique<MixerLibrary>();
  const bool ok = Find(lib, "Mix_OpenAudio", m->OpenAudio, file, error) &&
                  Find(lib, "Mix_CloseAudio", m->CloseAudio, file, error) &&
                  Find(lib, "Mix_Init", m->Init, file, error) &&
                  Find(lib, "Mix_AllocateChannels", m->AllocateChannels, file, error) &&
                  Find(lib, "Mix_QuerySpec", m->QuerySpec, file, error) &&
                  Find(lib, "Mix_LoadWAV_RW", m->LoadWAV_RW, file, error) &&
                  Find(lib, "Mix_FreeChunk", m->FreeChunk, file, error) &&
                  Find(lib, "Mix_PlayChannelTimed", m->PlayChannelTimed, file, error) &&
                  Find(lib, "Mix_Volume", m->Volume, file, error) &&
                  Find(lib, "Mix_Playing", m->Playing, file, error) &&
                  Find(lib, "Mix_GetChunk", m->GetChunk, file, error) &&
                  Find(lib, "Mix_HaltChannel", m->HaltChannel, file, error) &&
                  Find(lib, "Mix_HookMusic", m->HookMusic, file, error);
  if (!ok) {
    CloseSharedLibrary(lib);
    return nullptr;
  }
  return m;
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
          return find("ov_fopen", v.Fopen) && find("ov_info", v.Info) && find("ov_pcm_total", v.PcmTotal) &&
                 find("ov_read", v.Read) && find("ov_clear", v.Clear);
        });
      },
      error);
}

}  // namespace tessoro::platform

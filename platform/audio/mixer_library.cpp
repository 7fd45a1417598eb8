#include "platform/audio/mixer_library.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>

namespace tessoro::platform {

namespace {

template <typename F>
bool Find(void* lib, const char* name, F*& out, const char* file, std::string* error) {
  out = reinterpret_cast<F*>(dlsym(lib, name));
  if (!out && error) *error = std::string(file) + " has no function " + name;
  return out != nullptr;
}

// Kept open for the rest of the run: its decoders and its audio callback
// may run until the program ends.
void* Load(const char* file, std::string* error) {
  void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!lib && error) {
    const char* why = dlerror();
    *error = std::string("cannot load ") + file + " (" + (why ? why : "unknown reason") + ")";
  }
  return lib;
}

}  // namespace

std::unique_ptr<const MixerLibrary> OpenMixerLibrary(const char* file, std::string* error) {
  void* lib = Load(file, error);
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
    dlclose(lib);
    return nullptr;
  }
  return m;
}

const MixerLibrary* Mixer(std::string* error) {
  static std::once_flag once;
  static std::unique_ptr<const MixerLibrary> lib;
  static std::string why;
  std::call_once(once, [] { lib = OpenMixerLibrary(kMixerLibraryFile, &why); });
  if (!lib && error) *error = why;
  return lib.get();
}

const VorbisLibrary* Vorbis(std::string* error) {
  static std::once_flag once;
  static std::unique_ptr<const VorbisLibrary> lib;
  static std::string why;
  std::call_once(once, [] {
    const char* file = kVorbisLibraryFile;
    void* h = Load(file, &why);
    if (!h) return;
    auto v = std::make_unique<VorbisLibrary>();
    if (Find(h, "ov_fopen", v->Fopen, file, &why) && Find(h, "ov_info", v->Info, file, &why) &&
        Find(h, "ov_pcm_total", v->PcmTotal, file, &why) && Find(h, "ov_read", v->Read, file, &why) &&
        Find(h, "ov_clear", v->Clear, file, &why))
      lib = std::move(v);
    else
      dlclose(h);
  });
  if (!lib && error) *error = why;
  return lib.get();
}

}  // namespace tessoro::platform

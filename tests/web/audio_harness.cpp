// The browser audio backend alone, for audio_test.mjs: the page calls these
// through ccall with the clips embedded under /sounds.
#include <emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/web/web_audio.h"

namespace {
std::unique_ptr<tessoro::platform::WebAudio> gAudio;  // lives as long as the page
std::vector<std::unique_ptr<tessoro::platform::ClipSound>> gClips;
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void harness_prefer_fallback() { tessoro::platform::WebAudio::PreferFallback(); }

EMSCRIPTEN_KEEPALIVE int harness_open() {
  if (!gAudio) gAudio = std::make_unique<tessoro::platform::WebAudio>();
  return gAudio->Open() ? 1 : 0;
}

// The clip's number, its length in *seconds; -1 with the fault logged.
EMSCRIPTEN_KEEPALIVE int harness_decode(const char* file, int music, double* seconds) {
  std::string error;
  auto clip = gAudio->Decode(file, music != 0, seconds, &error);
  if (!clip) {
    emscripten_log(EM_LOG_CONSOLE, "decode: %s", error.c_str());
    return -1;
  }
  gClips.push_back(std::move(clip));
  return static_cast<int>(gClips.size()) - 1;
}

EMSCRIPTEN_KEEPALIVE int harness_play(int clip, int loop) { return gAudio->PlayEffect(*gClips[clip], loop, 0.5f); }
EMSCRIPTEN_KEEPALIVE void harness_stop(int voice, int clip) { gAudio->StopEffect(voice, *gClips[clip]); }
EMSCRIPTEN_KEEPALIVE void harness_music(int clip) { gAudio->PlayMusic(*gClips[clip], true, 0.25f); }
EMSCRIPTEN_KEEPALIVE void harness_stop_music() { gAudio->StopMusic(); }
EMSCRIPTEN_KEEPALIVE void harness_free(int clip) { gClips[clip].reset(); }
}

int main() { return 0; }

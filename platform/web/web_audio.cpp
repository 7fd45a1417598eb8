#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/audio/ogg_length.h"
#include "platform/core/log.h"

// The page's side. Its state is one object on Module, made by the first
// call; clips and voices are numbered there and C++ keeps only the numbers.
// clang-format off
EM_JS(int, tessoro_audio_open, (), {
  if (Module.tessoroAudio) return Module.tessoroAudio.ctx ? 1 : 0;
  const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
  const a = Module.tessoroAudio = { ctx: null, next: 1, clips: new Map(), voices: new Map(),
                                    music: null, musicWanted: false, hidden: false,
                                    touched: false };
  if (!Context) return 0;
  a.ctx = new Context();
  // The music waits for the same gesture as the effects: until then the
  // context is locked, and an element that did start would be heard alone.
  a.playMusic = () => {
    if (!a.music || !a.musicWanted || a.hidden || (!a.touched && a.ctx.state !== "running")) return;
    a.music.el.play().catch(() => {});
  };
  // The browser lets sound start only inside a gesture's handler.
  const gestures = ["pointerdown", "touchend", "click", "keydown"];
  const unlock = () => {
    if (a.hidden) return;
    a.touched = true;
    a.ctx.resume().then(() => {
      if (a.ctx.state !== "running") return;
      for (const g of gestures) window.removeEventListener(g, unlock, true);
    }).catch(() => {});
    a.playMusic();
  };
  for (const g of gestures) window.addEventListener(g, unlock, true);
  a.unlock = unlock;
  // A hidden page is paused: its sound stops with it.
  document.addEventListener("visibilitychange", () => {
    a.hidden = document.visibilityState === "hidden";
    if (a.hidden) {
      a.ctx.suspend().catch(() => {});
      if (a.music) a.music.el.pause();
    } else {
      a.ctx.resume().catch(() => {});
      a.playMusic();
    }
  });
  return 1;
});

EM_JS(int, tessoro_audio_plays_vorbis, (), {
  const el = document.createElement("audio");
  return el.canPlayType && el.canPlayType("audio/ogg; codecs=vorbis") !== "" ? 1 : 0;
});

EM_JS(int, tessoro_audio_decode, (const char* name, const unsigned char* bytes, int size), {
  const a = Module.tessoroAudio;
  const id = a.next++;
  const clip = { buffer: null, name: UTF8ToString(name) };
  a.clips.set(id, clip);
  // decodeAudioData takes the buffer over: it gets a copy of the bytes.
  a.ctx.decodeAudioData(HEAPU8.slice(bytes, bytes + size).buffer).then(
      (buffer) => { clip.buffer = buffer; },
      (e) => { console.warn("audio: " + clip.name + " cannot be decoded: " + e); });
  return id;
});

EM_JS(int, tessoro_audio_music, (const char* name, const unsigned char* bytes, int size), {
  const a = Module.tessoroAudio;
  const id = a.next++;
  a.clips.set(id, { name: UTF8ToString(name), bytes: HEAPU8.slice(bytes, bytes + size), el: null, url: null });
  return id;
});

EM_JS(void, tessoro_audio_free, (int id), {
  const a = Module.tessoroAudio;
  const clip = a && a.clips.get(id);
  if (!clip) return;
  if (clip.el) {
    clip.el.pause();
    URL.revokeObjectURL(clip.url);
    if (a.music === clip) a.music = null;
  }
  a.clips.delete(id);
});

EM_JS(int, tessoro_audio_play, (int clipId, int loop, float volume), {
  const a = Module.tessoroAudio;
  const clip = a.clips.get(clipId);
  if (!clip || !clip.buffer || a.ctx.state !== "running") return -1;
  const source = a.ctx.createBufferSource();
  source.buffer = clip.buffer;
  source.loop = loop !== 0;
  const gain = a.ctx.createGain();
  gain.gain.value = volume;
  source.connect(gain).connect(a.ctx.destination);
  const voice = a.next++;
  a.voices.set(voice, { source: source, clip: clipId });
  source.onended = () => { a.voices.delete(voice); };
  source.start();
  return voice;
});

EM_JS(void, tessoro_audio_stop, (int voice, int clipId), {
  const a = Module.tessoroAudio;
  const v = a.voices.get(voice);
  if (!v || v.clip !== clipId) return;
  v.source.stop();
  a.voices.delete(voice);
});

EM_JS(void, tessoro_audio_play_music, (int clipId, int loop, float volume), {
  const a = Module.tessoroAudio;
  const clip = a.clips.get(clipId);
  if (!clip) return;
  if (a.music && a.music !== clip) a.music.el.pause();
  if (!clip.el) {
    // Made at the first play: the element decodes as it goes.
    clip.url = URL.createObjectURL(new Blob([clip.bytes], { type: "audio/ogg" }));
    clip.el = new Audio(clip.url);
    clip.bytes = null;
  }
  clip.el.loop = loop !== 0;
  clip.el.volume = Math.min(1, Math.max(0, volume));
  clip.el.currentTime = 0;
  a.music = clip;
  a.musicWanted = true;
  a.playMusic();
});

EM_JS(void, tessoro_audio_stop_music, (), {
  const a = Module.tessoroAudio;
  a.musicWanted = false;
  if (a.music) a.music.el.pause();
});

EM_JS(void, tessoro_audio_close, (), {
  const a = Module.tessoroAudio;
  if (!a || !a.ctx) return;
  if (a.music) a.music.el.pause();
  a.ctx.close().catch(() => {});
  for (const g of ["pointerdown", "touchend", "click", "keydown"]) window.removeEventListener(g, a.unlock, true);
  Module.tessoroAudio = null;
});
// clang-format on

namespace tessoro::platform {

namespace {

struct WebClip : ClipSound {
  explicit WebClip(int clipId) : id(clipId) {}
  ~WebClip() override { tessoro_audio_free(id); }
  WebClip(const WebClip&) = delete;
  WebClip& operator=(const WebClip&) = delete;
  int id;
};

bool ReadAll(const std::filesystem::path& file, std::string* bytes, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  if (!in.good() && !in.eof()) {
    *error = fmt::format("{}: cannot be read", file.string());
    return false;
  }
  *bytes = std::move(s).str();
  if (bytes->empty()) {
    *error = fmt::format("{}: missing or empty", file.string());
    return false;
  }
  return true;
}

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

WebAudio::~WebAudio() { tessoro_audio_close(); }

bool WebAudio::Open() {
  if (opened_ < 0) {
    opened_ = tessoro_audio_open();
    if (opened_ == 0) {
      log::Warn("audio: this browser has no Web Audio; the game runs silent");
    } else if (!tessoro_audio_plays_vorbis()) {
      log::Warn("audio: this browser does not decode Ogg Vorbis; the game runs silent");
    }
  }
  return opened_ == 1;
}

std::unique_ptr<ClipSound> WebAudio::Decode(const std::filesystem::path& file, bool isMusic, double* seconds,
                                            std::string* error) {
  *seconds = 0;
  std::string bytes;
  if (!ReadAll(file, &bytes, error)) return nullptr;
  *seconds = OggVorbisSeconds(bytes);
  if (*seconds <= 0) {
    *error = fmt::format("{}: not an Ogg Vorbis clip", file.string());
    return nullptr;
  }
  const auto name = file.filename().string();
  const int size = static_cast<int>(bytes.size());
  const int id = isMusic ? tessoro_audio_music(name.c_str(), Bytes(bytes), size)
                         : tessoro_audio_decode(name.c_str(), Bytes(bytes), size);
  return std::make_unique<WebClip>(id);
}

double WebAudio::SilentLength(const std::filesystem::path& file) {
  std::string bytes, error;
  return ReadAll(file, &bytes, &error) ? OggVorbisSeconds(bytes) : 0;
}

int WebAudio::PlayEffect(const ClipSound& sound, bool loop, float volume) {
  const auto* clip = dynamic_cast<const WebClip*>(&sound);
  if (opened_ != 1 || !clip) return -1;
  return tessoro_audio_play(clip->id, loop ? 1 : 0, volume);
}

void WebAudio::StopEffect(int voice, const ClipSound& sound) {
  const auto* clip = dynamic_cast<const WebClip*>(&sound);
  if (opened_ == 1 && clip && voice >= 0) tessoro_audio_stop(voice, clip->id);
}

void WebAudio::PlayMusic(ClipSound& sound, bool loop, float volume) {
  const auto* clip = dynamic_cast<const WebClip*>(&sound);
  if (opened_ == 1 && clip) tessoro_audio_play_music(clip->id, loop ? 1 : 0, volume);
}

void WebAudio::StopMusic() {
  if (opened_ == 1) tessoro_audio_stop_music();
}

}  // namespace tessoro::platform

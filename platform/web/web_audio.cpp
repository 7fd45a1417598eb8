/*
 * Passes audio calls to the page's script, which knows clips and voices by integer ids. Open
 * settles opened_, and the calls that play or stop a sound do nothing unless it is 1. Decode reads
 * a clip's file, takes its length from the Ogg data and wraps the page's id in a WebClip, which
 * the playing calls unwrap again.
 */
#include "platform/web/web_audio.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/audio/ogg_length.h"
#include "platform/core/log.h"

// The page's side, in web_audio.js.
extern "C" {
int tessoro_audio_open();
void tessoro_audio_prefer_fallback();
int tessoro_audio_plays_fallback();
int tessoro_audio_decode(const char* name, const unsigned char* bytes, int size);
int tessoro_audio_music(const char* name, const unsigned char* bytes, int size);
void tessoro_audio_free(int id);
int tessoro_audio_play(int clipId, int loop, float volume);
void tessoro_audio_stop(int voice, int clipId);
void tessoro_audio_play_music(int clipId, int loop, float volume);
void tessoro_audio_stop_music();
void tessoro_audio_close();
}

namespace tessoro::platform {

namespace {

// Owns one clip id on the page's side: destroying the object frees the id, and copying is deleted
// so that no id is freed twice.
struct WebClip : ClipSound {
  explicit WebClip(int clipId) : id(clipId) {}
  ~WebClip() override { tessoro_audio_free(id); }
  WebClip(const WebClip&) = delete;
  WebClip& operator=(const WebClip&) = delete;
  int id;
};

// Reading through rdbuf() leaves the state of `in` alone, so the test below it catches a file that
// did not open, while an empty one is caught by the check on bytes. The error pointer must not be
// null here.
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

// Runs whatever opened_ holds, even if Open was never called.
WebAudio::~WebAudio() { tessoro_audio_close(); }

void WebAudio::PreferFallback() { tessoro_audio_prefer_fallback(); }

bool WebAudio::Open() {
  // A failure is remembered as well as a success, so the page is asked once per object and the
  // warning is logged once.
  if (opened_ < 0) {
    opened_ = tessoro_audio_open();
    if (opened_ == 0) {
      log::Warn("audio: this browser has no Web Audio; the game runs silent");
    } else if (tessoro_audio_plays_fallback()) {
      log::Info("audio: the clips' MP3 copies are played (this browser does not decode Ogg Vorbis, or was asked to)");
    }
  }
  return opened_ == 1;
}

std::unique_ptr<ClipSound> WebAudio::Decode(const std::filesystem::path& file, bool isMusic, double* seconds,
                                            std::string* error) {
  *seconds = 0;
  std::string bytes;
  // The file is read and its length checked before the page is given anything, so a failure up to
  // there leaves no id to free.
  if (!ReadAll(file, &bytes, error)) return nullptr;
  *seconds = OggVorbisSeconds(bytes);
  if (*seconds <= 0) {
    *error = fmt::format("{}: not an Ogg Vorbis clip", file.string());
    return nullptr;
  }
  const auto name = file.filename().string();
  const int size = static_cast<int>(bytes.size());
  // The name and the bytes are locals, so the pointers handed over are good only until Decode
  // returns.
  const int id = isMusic ? tessoro_audio_music(name.c_str(), Bytes(bytes), size)
                         : tessoro_audio_decode(name.c_str(), Bytes(bytes), size);
  return std::make_unique<WebClip>(id);
}

// Needs no audio context and never calls the page. A file that cannot be read gives 0, and the
// reason is dropped.
double WebAudio::SilentLength(const std::filesystem::path& file) {
  std::string bytes, error;
  return ReadAll(file, &bytes, &error) ? OggVorbisSeconds(bytes) : 0;
}

int WebAudio::PlayEffect(const ClipSound& sound, bool loop, float volume) {
  // The cast gives null for a ClipSound of another kind, which then answers -1, the same as when
  // there is no context.
  const auto* clip = dynamic_cast<const WebClip*>(&sound);
  if (opened_ != 1 || !clip) return -1;
  return tessoro_audio_play(clip->id, loop ? 1 : 0, volume);
}

void WebAudio::StopEffect(int voice, const ClipSound& sound) {
  const auto* clip = dynamic_cast<const WebClip*>(&sound);
  // A negative voice is ignored, so a caller can hand back the -1 from PlayEffect without checking
  // it.
  if (opened_ == 1 && clip && voice >= 0) tessoro_audio_stop(voice, clip->id);
}

// Unlike an effect, music returns no voice, and StopMusic names no clip.
void WebAudio::PlayMusic(ClipSound& sound, bool loop, float volume) {
  const auto* clip = dynamic_cast<const WebClip*>(&sound);
  if (opened_ == 1 && clip) tessoro_audio_play_music(clip->id, loop ? 1 : 0, volume);
}

void WebAudio::StopMusic() {
  if (opened_ == 1) tessoro_audio_stop_music();
}

}  // namespace tessoro::platform

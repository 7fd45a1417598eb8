// Audio sources on a backend that plays nothing: what they ask the backend
// to play and stop, with no sound library in the way.
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "engine_test_support.h"
#include "platform/audio/audio.h"
#include "platform/audio/null_audio.h"
#include "platform/core/engine.h"

namespace tessoro::platform {
namespace {

using testing::ScratchDir;

static_assert(!std::is_copy_constructible_v<AudioSource>, "two copies of a source would stop each other's voice");

class AudioSources : public ::testing::Test {
 protected:
  AudioSources() : engine_(Configured()) {}
  EngineConfig Configured() {
    EngineConfig c = testing::Config(dir_.path());
    c.audioBackend = [this] {
      auto a = std::make_unique<NullAudio>();
      a->clipSeconds = 0.25;
      null_ = a.get();
      return a;
    };
    return c;
  }
  AudioSource& Source(const char* name, const char* clip, bool loop = false) {
    AudioSource& s = engine_.scene().CreateObject(name).AddComponent<AudioSource>();
    std::string error;
    s.clip = engine_.audio().GetClip(clip, &error);
    EXPECT_NE(s.clip, nullptr) << error;
    s.loop = loop;
    return s;
  }

  ScratchDir dir_;
  NullAudio* null_ = nullptr;
  Engine engine_;
};

// Only the source that started the music stops it: stopping or losing any
// other source (an effect, a second music source that was replaced) leaves
// the music playing.
TEST_F(AudioSources, OnlyTheSourceOnTheMusicPlayerStopsTheMusic) {
  AudioSource& first = Source("First", "bgmusic", true);
  AudioSource& second = Source("Second", "bgmusic", true);
  AudioSource& click = Source("Click", "click");
  first.Play();
  EXPECT_EQ(null_->music, "bgmusic.ogg");
  second.Play();  // takes the player over
  first.Stop();
  EXPECT_EQ(null_->music, "bgmusic.ogg") << "a source that no longer had the music stopped it";
  click.Play();
  click.Stop();
  EXPECT_EQ(null_->music, "bgmusic.ogg") << "an effect stopped the music";
  EXPECT_EQ(null_->voices, (std::vector<std::string>{""})) << "the effect's voice was not stopped";

  engine_.scene().Destroy(&second.object());
  engine_.scene().FlushDestroyed(0);
  EXPECT_EQ(null_->music, "") << "the music outlives its source";
}

// The volume reaches the backend as the listener hears it, and a clip's
// length is what the backend decoded.
TEST_F(AudioSources, TheListenersVolumeAppliesUnlessTheSourceIgnoresIt) {
  AudioSource& music = Source("Music", "bgmusic", true);
  EXPECT_DOUBLE_EQ(music.clip->length, 0.25);
  engine_.audio().listenerVolume = 0.5f;
  music.volume = 0.8f;
  music.Play();
  EXPECT_FLOAT_EQ(null_->musicVolume, 0.4f);
  music.ignoreListenerVolume = true;
  music.Play();
  EXPECT_FLOAT_EQ(null_->musicVolume, 0.8f);
  music.volume = 3;
  music.Play();
  EXPECT_FLOAT_EQ(null_->musicVolume, 1.f) << "a volume above one reached the backend";
}

}  // namespace
}  // namespace tessoro::platform

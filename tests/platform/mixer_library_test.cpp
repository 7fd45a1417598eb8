// SDL_mixer is found by name when the first sound is wanted: every function
// the game calls, or one line that names the file and what was wrong.
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/mixer_library.h"

namespace tessoro::platform {
namespace {

TEST(MixerLibrary, OpensWithEveryFunctionOrSaysWhichFileAndWhy) {
  struct Case {
    const char* file;
    bool opens;
    const char* error;  // a part of the message
  };
  const Case cases[] = {
      {kMixerLibraryFile, true, ""},
      {"libtessoro-no-such-mixer.so.0", false, "cannot load libtessoro-no-such-mixer.so.0 ("},
      // A library that is there but is not SDL_mixer.
      {"libSDL2-2.0.so.0", false, "libSDL2-2.0.so.0 has no function Mix_OpenAudio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    const auto lib = OpenMixerLibrary(c.file, &error);
    EXPECT_EQ(lib != nullptr, c.opens) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    if (!lib) continue;
    EXPECT_TRUE(error.empty()) << error;
    // Every function of the set, read as a list of pointers.
    const auto* f = reinterpret_cast<void* const*>(lib.get());
    for (std::size_t i = 0; i < sizeof(MixerLibrary) / sizeof(void*); ++i) EXPECT_NE(f[i], nullptr) << "function " << i;
  }
  EXPECT_NE(Mixer(), nullptr) << "the game's own copy";
  std::string error;
  EXPECT_NE(Vorbis(&error), nullptr) << error;
}

}  // namespace
}  // namespace tessoro::platform

// A clip's length read from its Ogg pages, against the length the decoder
// finds in the same file, and the files it must refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/audio/music.h"
#include "platform/audio/ogg_length.h"

namespace tessoro::platform {
namespace {

// Opened as binary so that the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(OggLength, EveryShippedClipLastsWhatTheDecoderSays) {
  int clips = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TESSORO_ASSET_DIR) / "sounds")) {
    if (entry.path().extension() != ".ogg") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::string error;
    const auto track = MusicTrack::Open(entry.path(), &error);
    ASSERT_TRUE(track) << error;
    ASSERT_GT(track->seconds(), 0);
    EXPECT_NEAR(OggVorbisSeconds(ReadAll(entry.path())), track->seconds(), 1e-6);
    ++clips;
  }
  // Guards against a loop that passes because it found no clips to compare.
  EXPECT_GT(clips, 10);
}

TEST(OggLength, RefusesWhatGivesNoLength) {
  const std::string clip = ReadAll(std::filesystem::path(TESSORO_ASSET_DIR) / "sounds" / "click.ogg");
  ASSERT_GT(clip.size(), 200u);
  std::string noRate = clip;
  // An Ogg page header is 27 bytes plus one byte per segment, and byte 26 holds the segment count.
  // In the Vorbis packet that follows, the sample rate starts at byte 12, after the type (1),
  // "vorbis" (6), version (4) and channels (1). With one segment that is bytes 40 to 43. The cast
  // keeps a count above 127 from turning negative.
  for (std::size_t i = 0; i < 4; ++i) noRate[27 + static_cast<unsigned char>(clip[26]) + 12 + i] = 0;
  std::string otherCodec = clip;
  // One byte past the packet's type is the first letter of "vorbis", so the page stays Ogg but
  // names another codec.
  otherCodec[27 + static_cast<unsigned char>(clip[26]) + 1] = 'x';
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not ogg", std::string("RIFF....WAVEfmt ") + std::string(64, '\0')},
      {"first page cut short", clip.substr(0, 40)},
      {"only the headers' first page", clip.substr(0, 58)},
      {"rate zero", noRate},
      {"not vorbis", otherCodec},
  };
  for (const auto& c : cases) EXPECT_EQ(OggVorbisSeconds(c.bytes), 0) << c.name;
}

TEST(OggLength, ACutFileEndsAtItsLastWholePage) {
  const std::string clip = ReadAll(std::filesystem::path(TESSORO_ASSET_DIR) / "sounds" / "bgmusic.ogg");
  const double whole = OggVorbisSeconds(clip);
  const double cut = OggVorbisSeconds(clip.substr(0, clip.size() / 2));
  EXPECT_GT(cut, 0);
  EXPECT_LT(cut, whole * 0.75);
  // Half a page more changes nothing: the torn page gives no length.
  const std::size_t last = clip.rfind("OggS");
  // Thirty bytes take in the last page's 27-byte header and 3 bytes more, so the page has begun
  // but is not whole.
  EXPECT_EQ(OggVorbisSeconds(clip.substr(0, last + 30)), OggVorbisSeconds(clip.substr(0, last)));
}

}  // namespace
}  // namespace tessoro::platform

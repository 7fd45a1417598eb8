/*
 * Checks the start of a PNG file and reports its dimensions, along with the reduced size and pitch
 * the pixels would have, leaving their data null. The checks run before `out` is touched, so a
 * failed call leaves it as it was.
 */
#include "platform/render/null_image_decoder.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace tessoro::platform {

bool NullImageDecoder::Decode(std::span<const std::byte> file, double factor, DecodedImage* out,
                              std::string* error) const {
  // The signature, then the IHDR chunk: length, type, width, height.
  static constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto fail = [error](const char* what) {
    if (error) *error = what;
    return false;
  };
  // 24 bytes reach to the end of the height: 8 of signature, then four fields of 4. The later
  // reads rely on this.
  if (file.size() < 24 || std::memcmp(file.data(), kSignature.data(), kSignature.size()) != 0)
    return fail("not a PNG file");
  if (std::memcmp(file.data() + 12, "IHDR", 4) != 0) return fail("a PNG file without its header chunk");
  auto word = [&](std::size_t at) {
    std::uint32_t v = 0;
    // Most significant byte first: 00 00 01 00 gives 256.
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | std::to_integer<std::uint32_t>(file[at + i]);
    return v;
  };
  const std::uint32_t w = word(16), h = word(20);
  // PNG's own limit, and one that keeps the sizes in an int.
  if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return fail("a PNG file of no size");
  out->fileWidth = static_cast<int>(w);
  out->fileHeight = static_cast<int>(h);
  // Drops any buffer a reused `out` still holds.
  out->pixels = {};
  ReducedSize(out->fileWidth, out->fileHeight, factor, &out->pixels.width, &out->pixels.height);
  out->pixels.pitch = out->pixels.width * 4;
  return true;
}

}  // namespace tessoro::platform

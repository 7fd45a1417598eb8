/*
 * Decodes a PNG or JPEG held in memory into ARGB words. stb_image expands the file to four bytes a
 * pixel, the loop repacks them, and FinishDecode gets the result with the factor and gives the
 * answer.
 */
#include "platform/web/stb_image_decoder.h"

#include <cstring>
#include <limits>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
// The page's background is a JPEG (tools/web_assets.py).
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace tessoro::platform {

bool StbImageDecoder::Decode(std::span<const std::byte> file, double factor, DecodedImage* out,
                             std::string* error) const {
  // stb_image takes the length as an int, which a larger size would not fit.
  if (file.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    if (error) *error = "too large to decode";
    return false;
  }
  int w = 0, h = 0, channels = 0;
  // The last argument asks for RGBA whatever the file holds; channels only receives the file's own
  // count.
  stbi_uc* rgba = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()), static_cast<int>(file.size()),
                                        &w, &h, &channels, 4);
  if (!rgba) {
    if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "does not decode";
    return false;
  }
  // RGBA bytes into the ARGB words every backend takes.
  Pixels argb = Pixels::Allocate(w, h);
  for (int y = 0; y < h; ++y) {
    const stbi_uc* from = rgba + static_cast<std::size_t>(y) * w * 4;
    std::uint32_t* to = argb.Row(y);
    // The bytes 10 20 30 FF (hex, in R, G, B, A order) become the word 0xFF102030.
    for (int x = 0; x < w; ++x, from += 4)
      to[x] = std::uint32_t{from[3]} << 24 | std::uint32_t{from[0]} << 16 | std::uint32_t{from[1]} << 8 | from[2];
  }
  stbi_image_free(rgba);
  return FinishDecode(std::move(argb), factor, out, error);
}

}  // namespace tessoro::platform

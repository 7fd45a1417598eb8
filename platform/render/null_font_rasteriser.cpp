/*
 * Stands in for real text layout by computing sizes from the character count and the pixel size.
 * Open stores the size in a NullFont, which Measure and Rasterise read back; Rasterise adds the
 * outline and wrapping to what Measure gives.
 */
#include "platform/render/null_font_rasteriser.h"

#include <algorithm>

namespace tessoro::platform {

namespace {

class NullFont final : public Font {
 public:
  explicit NullFont(int px) : px(px) {}
  int px;
};

int CodePoints(const std::string& text) {
  // Skips UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts once.
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xc0) != 0x80; }));
}

}  // namespace

std::unique_ptr<Font> NullFontRasteriser::Open(const std::filesystem::path& file, int pixelSize, std::string* error) {
  // With an error_code, a failed lookup gives false instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    if (error) *error = "no such font file";
    return nullptr;
  }
  return std::make_unique<NullFont>(std::max(1, pixelSize));
}

bool NullFontRasteriser::Measure(Font& font, const std::string& text, int* w, int* h) {
  // The cast needs a font that came from this class's Open.
  const int px = static_cast<NullFont&>(font).px;
  *w = CodePoints(text) * px / 2;
  *h = px;
  return true;
}

Pixels NullFontRasteriser::Rasterise(Font& font, const std::string& text, int outline, int wrapWidth) {
  int w = 0, h = 0;
  Measure(font, text, &w, &h);
  Pixels p;
  p.width = w + 2 * outline;
  p.height = h + 2 * outline;
  // A width of 250 wrapped at 100 gives (250 + 99) / 100 = 3 lines.
  if (wrapWidth > 0 && p.width > wrapWidth) {
    // As many lines as the width takes.
    const int lines = (p.width + wrapWidth - 1) / wrapWidth;
    p.width = wrapWidth;
    p.height *= lines;
  }
  p.pitch = p.width * 4;
  if (p.width <= 0) p = {};
  return p;
}

}  // namespace tessoro::platform

// A font rasteriser with made-up metrics and no pixels: each character
// (UTF-8 code point) half the pixel size wide, a line the pixel size high.
// Layouts come out close to, not equal to, those of the real font.
//
// It does not read the font file beyond checking that it is there, shape
// text or draw glyphs.
#pragma once

#include "platform/render/font_rasteriser.h"

namespace tessoro::platform {

class NullFontRasteriser final : public FontRasteriser {
 public:
  std::unique_ptr<Font> Open(const std::filesystem::path& file, int pixelSize, std::string* error) override;
  bool Measure(Font& font, const std::string& text, int* w, int* h) override;
  Pixels Rasterise(Font& font, const std::string& text, int outline, int wrapWidth) override;
};

}  // namespace tessoro::platform

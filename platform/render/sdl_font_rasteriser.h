// Text laid out and drawn by SDL_ttf (FreeType, HarfBuzz): blended, white,
// the outline by the library's own stroker.
//
// It does not cache glyphs or lines beyond what SDL_ttf does, does not pick
// a fallback font for missing glyphs, and is for the main thread only.
#pragma once

#include "platform/render/font_rasteriser.h"

namespace tessoro::platform {

class SdlFontRasteriser final : public FontRasteriser {
 public:
  std::unique_ptr<Font> Open(const std::filesystem::path& file, int pixelSize, std::string* error) override;
  bool Measure(Font& font, const std::string& text, int* w, int* h) override;
  Pixels Rasterise(Font& font, const std::string& text, int outline, int wrapWidth) override;
};

}  // namespace tessoro::platform

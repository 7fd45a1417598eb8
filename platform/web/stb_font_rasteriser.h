// The shipped font rasterised by stb_truetype inside the WebAssembly, from
// the same file the desktop opens: the same glyphs in both builds, and no
// canvas round trip per label. Lines wrap at spaces, or anywhere in text
// without them (Chinese). It does not: hint glyphs, shape scripts that
// need it (Arabic, Indic), or fall back to another font for a missing glyph.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/render/font_rasteriser.h"

namespace tessoro::platform {

class StbFontRasteriser final : public FontRasteriser {
 public:
  std::unique_ptr<Font> Open(const std::filesystem::path& file, int pixelSize, std::string* error) override;
  bool Measure(Font& font, const std::string& text, int* w, int* h) override;
  Pixels Rasterise(Font& font, const std::string& text, int outline, int wrapWidth) override;

 private:
  // Every size of a file shares its bytes.
  std::mutex mutex_;
  std::map<std::filesystem::path, std::shared_ptr<const std::vector<unsigned char>>> files_;
};

}  // namespace tessoro::platform

// The shipped font rasterised by stb_truetype inside the WebAssembly, from
// the same file the desktop opens: the same glyphs in both builds, and no
// canvas round trip per label (laid out by glyph_layout.h). It does not:
// hint glyphs, shape scripts that need it (Arabic, Indic), or fall back to
// another font for a missing glyph.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/web/glyph_layout.h"

namespace tessoro::platform {

class StbFontRasteriser final : public GlyphRasteriser {
 public:
  std::unique_ptr<Font> Open(const std::filesystem::path& file, int pixelSize, std::string* error) override;

 private:
  // Every size of a file shares its bytes.
  std::mutex mutex_;
  std::map<std::filesystem::path, std::shared_ptr<const std::vector<unsigned char>>> files_;
};

}  // namespace tessoro::platform

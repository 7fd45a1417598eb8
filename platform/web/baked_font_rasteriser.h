// Text from glyphs baked at build time (tools/bake_glyphs.cpp): a size with
// an atlas beside the font (fonts/baked/tessoro-N.png and .json) copies
// its glyphs from it; a size without one, a character the atlas lacks, or
// an atlas that cannot be used (named in the log) is rasterised at run time
// by stb_truetype from the same font, with the same advances, so a label
// lays out the same either way. A page built with baked glyphs takes it on
// ?text=baked (docs/web-drawing.md: why that is not the default).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/web/stb_font_rasteriser.h"

namespace tessoro::platform {

class BakedFontRasteriser final : public GlyphRasteriser {
 public:
  // The page asks for this one (the query's ?text=baked); read by the
  // engine's defaults.
  static void Prefer();
  static bool Preferred();

  std::unique_ptr<Font> Open(const std::filesystem::path& file, int pixelSize, std::string* error) override;

  // What went to run time: sizes opened without an atlas, and glyphs of a
  // baked size drawn without one.
  struct Misses {
    int sizes = 0, glyphs = 0;
  };
  const Misses& misses() const { return *misses_; }

 private:
  std::shared_ptr<StbFontRasteriser> runtime_ = std::make_shared<StbFontRasteriser>();
  std::shared_ptr<Misses> misses_ = std::make_shared<Misses>();
  // Each font file's, read once.
  std::map<std::filesystem::path, std::string> fingerprints_;
};

// Where the atlas of `font` at `pixelSize` lies: `font`'s folder/baked/<stem>-<size>.json.
std::filesystem::path BakedMetricsFile(const std::filesystem::path& font, int pixelSize);

}  // namespace tessoro::platform

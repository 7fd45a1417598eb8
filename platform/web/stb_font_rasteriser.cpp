/*
 * Opens TrueType files with stb_truetype and serves their metrics and glyph coverage to the shared
 * text layout. Open reads a file's bytes at its first use and keeps them in files_ under the
 * mutex; each call then builds its own StbFont, with its own scale, on those shared bytes.
 */
#include "platform/web/stb_font_rasteriser.h"

#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "platform/web/glyph_layout.h"

namespace tessoro::platform {

namespace {

class StbFont final : public GlyphFace {
 public:
  // stbtt_fontinfo keeps a bare pointer into the file's data, so each font holds a share of the
  // bytes for as long as it lives.
  std::shared_ptr<const std::vector<unsigned char>> bytes;
  stbtt_fontinfo info{};
  float scale_ = 1;
  int ascent_ = 0, descent_ = 0, lineGap_ = 0;  // font units
  std::vector<unsigned char> glyph;  // the last glyph drawn

  float scale() const override { return scale_; }
  int ascent() const override { return ascent_; }
  int descent() const override { return descent_; }
  int lineGap() const override { return lineGap_; }
  int Advance(char32_t cp) override {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info, static_cast<int>(cp), &advance, &bearing);
    return advance;
  }
  int Kern(char32_t a, char32_t b) override {
    return stbtt_GetCodepointKernAdvance(&info, static_cast<int>(a), static_cast<int>(b));
  }
  GlyphCover Cover(char32_t cp, float shift) override {
    GlyphCover g;
    int x1 = 0, y1 = 0;
    // The box is in whole pixels from the baseline, y growing downwards, so y0 is usually
    // negative. A box from (1, -10) to (8, 0) gives w 7 and h 10: 70 bytes, 7 to a row.
    stbtt_GetCodepointBitmapBoxSubpixel(&info, static_cast<int>(cp), scale_, scale_, shift, 0, &g.x0, &g.y0, &x1, &y1);
    g.w = x1 - g.x0;
    g.h = y1 - g.y0;
    if (g.w <= 0 || g.h <= 0) return {};
    glyph.assign(static_cast<std::size_t>(g.w) * g.h, 0);
    stbtt_MakeCodepointBitmapSubpixel(&info, glyph.data(), g.w, g.h, g.w, scale_, scale_, shift, 0,
                                      static_cast<int>(cp));
    g.cover = glyph.data();
    g.stride = g.w;
    return g;
  }
};

}  // namespace

std::unique_ptr<Font> StbFontRasteriser::Open(const std::filesystem::path& file, int pixelSize, std::string* error) {
  std::shared_ptr<const std::vector<unsigned char>> bytes;
  {
    // The lock is held through the read, so two threads opening the same new file read it once.
    std::lock_guard lock(mutex_);
    auto& slot = files_[file];
    if (!slot) {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        if (error) *error = "cannot open " + file.string();
        // The lookup has already inserted an empty entry. Erasing it leaves slot dangling, so
        // nothing may use slot after this.
        files_.erase(file);
        return nullptr;
      }
      slot = std::make_shared<const std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                                std::istreambuf_iterator<char>());
    }
    bytes = slot;
  }
  auto f = std::make_unique<StbFont>();
  f->bytes = bytes;
  // The size is tested first, so a bad one is refused without parsing the font. Index 0 takes the
  // first font where the file is a collection.
  if (pixelSize <= 0 || !stbtt_InitFont(&f->info, bytes->data(), stbtt_GetFontOffsetForIndex(bytes->data(), 0))) {
    if (error) *error = pixelSize <= 0 ? "a font size must be above 0" : file.string() + " is not a TrueType font";
    return nullptr;
  }
  // The size is the em square in pixels, as the desktop's font library takes it.
  f->scale_ = stbtt_ScaleForMappingEmToPixels(&f->info, static_cast<float>(pixelSize));
  stbtt_GetFontVMetrics(&f->info, &f->ascent_, &f->descent_, &f->lineGap_);
  return f;
}

}  // namespace tessoro::platform

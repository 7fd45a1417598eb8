// Lines of text laid out and drawn from a font at one size, whatever makes
// its glyphs: stb_truetype at run time, or an atlas baked at build time.
// Both give the same advances in the same font units, so a label is as
// wide either way. Lines wrap at spaces, or anywhere in text without them
// (Chinese).
#pragma once

#include <string>
#include <vector>

#include "platform/render/font_rasteriser.h"

namespace tessoro::platform {

// One glyph's coverage, placed from the pen at the baseline.
struct GlyphCover {
  int x0 = 0, y0 = 0, w = 0, h = 0;
  const unsigned char* cover = nullptr;  // w × h, `stride` bytes a row
  int stride = 0;
};

class GlyphFace : public Font {
 public:
  // Pixels per font unit, and the vertical metrics in font units.
  virtual float scale() const = 0;
  virtual int ascent() const = 0;
  virtual int descent() const = 0;
  virtual int lineGap() const = 0;
  // In font units.
  virtual int Advance(char32_t cp) = 0;
  virtual int Kern(char32_t a, char32_t b) = 0;
  // The glyph with the pen `shift` (0 to 1) of a pixel right of a whole
  // pixel; valid until the next call. Empty for a blank glyph.
  virtual GlyphCover Cover(char32_t cp, float shift) = 0;

  int height() const;
  int lineSkip() const;
};

// The code points of UTF-8 text; a malformed byte stands for U+FFFD.
std::vector<char32_t> DecodeUtf8(const std::string& s);

// The width of one line in pixels (rounded up) and the face's line height.
void MeasureLine(GlyphFace& face, const std::string& text, int* w, int* h);

// White on transparent, alpha the coverage; see FontRasteriser::Rasterise.
Pixels DrawText(GlyphFace& face, const std::string& text, int outline, int wrapWidth);

// A rasteriser whose fonts are all GlyphFaces, laid out as above.
class GlyphRasteriser : public FontRasteriser {
 public:
  bool Measure(Font& font, const std::string& text, int* w, int* h) final {
    MeasureLine(static_cast<GlyphFace&>(font), text, w, h);
    return true;
  }
  Pixels Rasterise(Font& font, const std::string& text, int outline, int wrapWidth) final {
    return DrawText(static_cast<GlyphFace&>(font), text, outline, wrapWidth);
  }
};

}  // namespace tessoro::platform

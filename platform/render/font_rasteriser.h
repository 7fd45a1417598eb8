// Lays out and draws text in the game font: opened at a pixel size, a line
// measured, a line (or a paragraph wrapped to a width) drawn to pixels.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/render/pixels.h"

namespace tessoro::platform {

// A font opened at one pixel size; closed when freed.
class Font {
 public:
  virtual ~Font() = default;
};

class FontRasteriser {
 public:
  virtual ~FontRasteriser() = default;
  // Null with *error saying why the file cannot be used.
  virtual std::unique_ptr<Font> Open(const std::filesystem::path& file, int pixelSize, std::string* error) = 0;
  // The size in pixels of one line of UTF-8 text; false when it cannot be
  // laid out.
  virtual bool Measure(Font& font, const std::string& text, int* w, int* h) = 0;
  // The text in white on transparent, its alpha the glyphs' coverage; with
  // `outline` > 0 the glyphs grown by that many pixels all round. Wrapped at
  // `wrapWidth` pixels when above 0. Empty when nothing can be drawn.
  virtual Pixels Rasterise(Font& font, const std::string& text, int outline, int wrapWidth) = 0;
};

}  // namespace tessoro::platform

/*
 * Sizes a canvas's backing store from its place on the page, and turns RGBA pixels into a PNG
 * file. The two functions share no state and need no order between them.
 */
#include "platform/web/page_canvas.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace tessoro::platform {

namespace {
// The art is drawn at twice the design size: a denser backing store only
// costs pixels.
constexpr double kMaxScale = 2;
}  // namespace

void BackingSize(const std::string& canvas, Vec2 design, int* w, int* h) {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(canvas.c_str(), &cssW, &cssH);
  const double ratio = emscripten_get_device_pixel_ratio();
  double pw = cssW * ratio, ph = cssH * ratio;
  // The smaller ratio is the scale at which the whole design fits. For a 1000×500 design on
  // 3000×2000 device pixels it is min(3, 4) = 3, so both sides shrink by 2/3, to 2000×1333.
  const double scale = std::min(pw / design.x, ph / design.y);
  if (scale > kMaxScale) {
    pw *= kMaxScale / scale;
    ph *= kMaxScale / scale;
  }
  *w = std::max(1, static_cast<int>(std::lround(pw)));
  *h = std::max(1, static_cast<int>(std::lround(ph)));
}

bool WritePng(const std::filesystem::path& file, const unsigned char* rgba, int w, int h, std::string* error) {
  std::string png;
  auto append = [](void* to, void* data, int n) { static_cast<std::string*>(to)->append(static_cast<char*>(data), n); };
  if (!stbi_write_png_to_func(append, &png, w, h, 4, rgba, w * 4)) {
    if (error) *error = "cannot encode the picture";
    return false;
  }
  // The file is opened only once the whole PNG is in memory, so a failed encoding leaves an
  // existing file as it was.
  std::FILE* f = std::fopen(file.string().c_str(), "wb");
  const bool written = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
  if (f) std::fclose(f);
  if (!written && error) *error = "cannot write " + file.string();
  return written;
}

}  // namespace tessoro::platform

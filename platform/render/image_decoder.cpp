/*
 * Settles the size a decoded image is kept at and brings its pixels to that size, recording the
 * file's own size alongside.
 */
#include "platform/render/image_decoder.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessoro::platform {

void ReducedSize(int w, int h, double factor, int* outW, int* outH) {
  const int rw = std::max(1, static_cast<int>(std::lround(w * factor)));
  const int rh = std::max(1, static_cast<int>(std::lround(h * factor)));
  // Both sides must shrink: 100 × 1 at 0.5 gives 50 × 1, so it stays 100 × 1.
  const bool smaller = rw < w && rh < h;
  *outW = smaller ? rw : w;
  *outH = smaller ? rh : h;
}

bool FinishDecode(Pixels argb, double factor, DecodedImage* out, std::string* error) {
  out->fileWidth = argb.width;
  out->fileHeight = argb.height;
  int w = 0, h = 0;
  ReducedSize(argb.width, argb.height, factor, &w, &h);
  // Already the right size: the buffer is moved on, not copied.
  if (w == argb.width && h == argb.height) {
    out->pixels = std::move(argb);
    return true;
  }
  out->pixels = ReduceImage(argb, w, h);
  // Happens when `argb` has a size but no data.
  if (out->pixels.empty()) {
    if (error) *error = "cannot be reduced";
    return false;
  }
  return true;
}

}  // namespace tessoro::platform

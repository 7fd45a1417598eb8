#include "platform/render/image_decoder.h"

#include <algorithm>
#include <cmath>

namespace tessoro::platform {

void ReducedSize(int w, int h, double factor, int* outW, int* outH) {
  const int rw = std::max(1, static_cast<int>(std::lround(w * factor)));
  const int rh = std::max(1, static_cast<int>(std::lround(h * factor)));
  const bool smaller = rw < w && rh < h;
  *outW = smaller ? rw : w;
  *outH = smaller ? rh : h;
}

}  // namespace tessoro::platform

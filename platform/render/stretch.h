// Bilinear resampling of 32-bit ARGB pixels with the very arithmetic of
// SDL's linear software stretch (pixel centres mapped in 16.16 fixed point,
// 7-bit weights, the vertical blend kept whole until the horizontal one),
// so that a copy made here and one SDL makes agree to the bit. It is
// quicker than SDL's: the column weights are worked out once per copy
// rather than once per pixel, and a tint is applied in the same pass.
#pragma once

#include <cstdint>
#include <vector>

namespace tessoro::platform {

struct StretchTint {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Keeps the column weights and a row between copies (a tween makes one
// most frames), no larger than the largest copy's.
class LinearStretch {
 public:
  // sw × sh pixels (rows `srcPitch` bytes apart) resampled into dw × dh
  // (rows `dstPitch` apart), then each channel times the tint's over 255,
  // cut down, as SDL modulates. Nothing is drawn for a size that is not
  // positive.
  void operator()(const std::uint32_t* src, int srcPitch, int sw, int sh, std::uint32_t* dst, int dstPitch, int dw,
                  int dh, StretchTint tint = {});

 private:
  // Where each output pixel along one axis samples: the source pixel and
  // the weight (0 … 127) of the one after it.
  struct Axis {
    std::vector<int> index, frac;
    void Map(int in, int out);
  };
  Axis across_, down_;
  std::vector<std::uint16_t> row_;     // one source row blended down, four channels a pixel
  std::vector<std::int16_t> weights_;  // each output column's pair of weights, four times over
};

}  // namespace tessoro::platform

// Turns the bytes of an image file into pixels at the size they are shown
// at. Runs on the loader's threads: Decode must be safe to call from
// several at once.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/render/pixels.h"

namespace tessoro::platform {

struct DecodedImage {
  Pixels pixels;                 // reduced where asked to
  int fileWidth = 0, fileHeight = 0;  // the file's own size
};

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  // The image in `file`, reduced by `factor` (ReducedSize) where that makes
  // it smaller, never enlarged. False with *error saying what is wrong.
  virtual bool Decode(std::span<const std::byte> file, double factor, DecodedImage* out,
                      std::string* error) const = 0;
};

// A decoder's last step: `argb`, the whole file decoded, into *out, reduced
// by `factor` as Decode promises. False with *error when it cannot be.
bool FinishDecode(Pixels argb, double factor, DecodedImage* out, std::string* error);

// The size an image of w × h is shown at, scaled by `factor`: at least one
// pixel, and w × h itself where it would not shrink both ways.
void ReducedSize(int w, int h, double factor, int* outW, int* outH);

}  // namespace tessoro::platform

// Image files decoded by SDL_image (PNG set up; whatever else the library
// was built with), converted to ARGB and reduced with ReduceImage.
//
// It does not read files (the caller hands it the bytes), keeps nothing
// between calls, and does not encode.
#pragma once

#include "platform/render/image_decoder.h"

namespace tessoro::platform {

class SdlImageDecoder final : public ImageDecoder {
 public:
  bool Decode(std::span<const std::byte> file, double factor, DecodedImage* out, std::string* error) const override;
};

}  // namespace tessoro::platform

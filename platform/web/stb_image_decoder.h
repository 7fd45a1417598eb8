// PNG and JPEG files decoded by stb_image inside the WebAssembly. The
// browser's own decoder answers only asynchronously (createImageBitmap), and
// a load's jobs decode synchronously. It does not: decode other formats, or
// honour a file's gamma or colour profile.
#pragma once

#include "platform/render/image_decoder.h"

namespace tessoro::platform {

class StbImageDecoder final : public ImageDecoder {
 public:
  bool Decode(std::span<const std::byte> file, double factor, DecodedImage* out, std::string* error) const override;
};

}  // namespace tessoro::platform

// An image decoder that reads only a PNG file's header: the size comes out
// right (sprites keep their world size, layouts their shape) and no pixel is
// decoded or kept.
//
// It does not decode pixels, and knows no format but PNG.
#pragma once

#include "platform/render/image_decoder.h"

namespace tessoro::platform {

class NullImageDecoder final : public ImageDecoder {
 public:
  bool Decode(std::span<const std::byte> file, double factor, DecodedImage* out, std::string* error) const override;
};

}  // namespace tessoro::platform

// Pixels as the drawing backends hand them over: 32-bit ARGB words
// (0xAARRGGBB, not premultiplied), rows `pitch` bytes apart. The memory
// belongs to whoever made it (a decoder's own buffer, say), kept alive by
// `owner`: handing pixels on never copies them. The null backends give the
// size of a picture with no memory behind it (data null).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tessoro::platform {

struct Pixels {
  int width = 0, height = 0;
  int pitch = 0;  // bytes
  std::uint32_t* data = nullptr;
  std::shared_ptr<void> owner;

  // w × h pixels of our own, all transparent black.
  static Pixels Allocate(int w, int h);
  bool empty() const { return width <= 0 || height <= 0; }
  std::uint32_t* Row(int y) const {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::byte*>(data) + static_cast<std::ptrdiff_t>(y) * pitch);
  }
};

// Whether no pixel is see-through (false without pixels to look at).
bool Opaque(const Pixels& p);

// Averages whole and partial source pixels under each output pixel, weighted
// by alpha, so a reduced edge neither darkens nor bleeds. New pixels of
// w × h; empty when the source has none or the size is not positive.
Pixels ReduceImage(const Pixels& src, int w, int h);

}  // namespace tessoro::platform

#include "platform/audio/ogg_length.h"

#include <cstdint>
#include <cstring>

namespace tessoro::platform {

namespace {

constexpr std::size_t kPageHeader = 27;  // up to and with the segment count

std::uint64_t LittleEndian(std::string_view b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The page starting at `at`, if one does and it is all there: its body's
// offset and size.
bool PageAt(std::string_view b, std::size_t at, std::size_t* body, std::size_t* size) {
  if (at + kPageHeader > b.size() || b.compare(at, 4, "OggS") != 0 || b[at + 4] != 0) return false;
  const std::size_t segments = static_cast<unsigned char>(b[at + 26]);
  if (at + kPageHeader + segments > b.size()) return false;
  std::size_t n = 0;
  for (std::size_t i = 0; i < segments; ++i) n += static_cast<unsigned char>(b[at + kPageHeader + i]);
  *body = at + kPageHeader + segments;
  *size = n;
  return *body + n <= b.size();
}

}  // namespace

double OggVorbisSeconds(std::string_view b) {
  std::size_t body = 0, size = 0;
  // The identification header: packet type 1, "vorbis", version, channels, rate.
  if (!PageAt(b, 0, &body, &size) || size < 16 || b.compare(body, 7, "\x01vorbis") != 0) return 0;
  const auto serial = LittleEndian(b, 14, 4);
  const auto rate = LittleEndian(b, body + 12, 4);
  if (rate == 0) return 0;
  // The last whole page of this stream that ends a packet (granule -1: none does).
  for (std::size_t at = b.rfind("OggS"); at != std::string_view::npos && at > 0; at = b.rfind("OggS", at - 1)) {
    if (!PageAt(b, at, &body, &size) || LittleEndian(b, at + 14, 4) != serial) continue;
    const auto granule = LittleEndian(b, at + 6, 8);
    if (granule == ~std::uint64_t{0}) continue;
    return static_cast<double>(granule) / static_cast<double>(rate);
  }
  return 0;
}

}  // namespace tessoro::platform

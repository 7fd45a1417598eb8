// How long an Ogg Vorbis clip lasts, read from its bytes without decoding
// it: the sample rate from the first page's identification header, the
// frame count from the last page's granule position. For backends whose
// decoder cannot be asked synchronously (the browser decodes in the
// background) while the game needs a clip's length as it starts to play.
#pragma once

#include <string_view>

namespace tessoro::platform {

// Seconds, or 0 when the bytes are no Ogg Vorbis stream or end before a
// page that gives the length.
double OggVorbisSeconds(std::string_view bytes);

}  // namespace tessoro::platform

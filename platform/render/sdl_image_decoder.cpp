#include "platform/render/sdl_image_decoder.h"

#include <SDL.h>

#include "platform/render/draw_libraries.h"
#include "platform/render/sdl_handles.h"

namespace tessoro::platform {

bool SdlImageDecoder::Decode(std::span<const std::byte> file, double factor, DecodedImage* out,
                             std::string* error) const {
  const ImageLibrary* images = Images(error);
  if (!images) return false;
  SurfacePtr raw(images->LoadRW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1));
  if (!raw) {
    if (error) *error = SDL_GetError();
    return false;
  }
  // The converted surface is handed on as it is (a palette or a colour key
  // made into alpha); the decoded one goes now.
  Pixels argb = SurfacePixels(SurfacePtr(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_ARGB8888, 0)));
  raw.reset();
  if (argb.empty()) {
    if (error) *error = SDL_GetError();
    return false;
  }
  return FinishDecode(std::move(argb), factor, out, error);
}

}  // namespace tessoro::platform

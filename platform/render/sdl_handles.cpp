#include "platform/render/sdl_handles.h"

#include "platform/render/draw_libraries.h"

namespace tessoro::platform {

void SdlFree::operator()(TTF_Font* f) const {
  // A font exists only once the library was opened.
  if (const FontLibrary* fonts = Fonts()) fonts->CloseFont(f);
}

Pixels SurfacePixels(SurfacePtr s) {
  Pixels p;
  if (!s || s->format->format != SDL_PIXELFORMAT_ARGB8888) return p;
  p.width = s->w;
  p.height = s->h;
  p.pitch = s->pitch;
  p.data = static_cast<std::uint32_t*>(s->pixels);
  p.owner = std::shared_ptr<SDL_Surface>(std::move(s));
  return p;
}

}  // namespace tessoro::platform

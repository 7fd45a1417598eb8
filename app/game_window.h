// The desktop window and its renderer, chosen before the window is made so
// it is mapped once. Where the only OpenGL is a software rasteriser (no GPU
// device, or Mesa's llvmpipe), SDL's software renderer draws the same frame
// for a quarter of the CPU, so it is chosen there; a real GPU keeps OpenGL.
#pragma once

#include <memory>
#include <string>

#include "app/window_state.h"
#include "platform/render/sdl_handles.h"

using tessoro::platform::SdlRendererPtr;
using tessoro::platform::SdlWindowPtr;

struct GameWindow {
  SdlWindowPtr window;  // first, so it outlives the renderer drawing into it
  SdlRendererPtr renderer;
  std::string name;    // the SDL render driver: "software", "opengl", ...
  std::string reason;  // why it was chosen, for the log

  // Gives both back to SDL, the renderer first.
  void Close() {
    renderer.reset();
    window.reset();
  }
};

// `want` is "auto", "software" or "opengl". False with a message when no
// window or renderer could be made.
bool OpenGameWindow(const std::string& want, const char* title, const ScreenRect& at, GameWindow& out,
                    std::string* error);

// Whether an OpenGL renderer string names a software rasteriser.
bool IsSoftwareRasteriser(const std::string& glRenderer);

/*
 * Decides between SDL's software and OpenGL renderers and opens a window with the chosen one. An
 * explicit request is followed as given, with no fallback. Otherwise an environment variable and
 * then the device nodes are checked before a window exists; if neither rules OpenGL out, a GL
 * window is opened and the driver's own renderer string has the last word. A failed or rejected
 * OpenGL attempt ends in a second, software window.
 */
#include "app/game_window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// A GPU the kernel knows of: a DRM device or NVIDIA's own nodes. Without one
// every OpenGL on Linux is a software rasteriser.
bool HasGpuDevice(std::string* which) {
  std::error_code ec;
  // With an error_code, a missing /dev/dri gives an empty range instead of an exception, and the
  // search goes on to the NVIDIA node.
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string n = e.path().filename().string();
    // rfind at position 0 is a prefix test: "renderD128" and "card0" match, "by-path" does not.
    if (n.rfind("renderD", 0) == 0 || n.rfind("card", 0) == 0) {
      *which = e.path().string();
      return true;
    }
  }
  if (std::filesystem::exists("/dev/nvidia0", ec)) {
    *which = "/dev/nvidia0";
    return true;
  }
  return false;
}

std::string GlRendererString() {
  using GetString = const unsigned char* (*)(unsigned int);
  // Needs a current GL context, which creating SDL's OpenGL renderer in Open has set up by the
  // time this is called.
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned int kGlRenderer = 0x1F01;
  const unsigned char* s = get ? get(kGlRenderer) : nullptr;
  return s ? reinterpret_cast<const char*>(s) : "";
}

bool Open(GameWindow& w, bool software, const char* title, const ScreenRect& at, std::string* error) {
  // The software renderer draws into the window's own surface (shared
  // memory on X11), not into a texture of an OpenGL renderer behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, software ? "0" : "1");
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (software ? 0 : SDL_WINDOW_OPENGL);
  w.window.reset(SDL_CreateWindow(title, at.x, at.y, at.w, at.h, flags));
  if (!w.window) {
    if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  for (int i = 0; i < SDL_GetNumRenderDrivers() && !w.renderer; ++i) {
    SDL_RendererInfo info{};
    if (SDL_GetRenderDriverInfo(i, &info) != 0) continue;
    const std::string name = info.name ? info.name : "";
    // The match is exact, so "opengles2" does not pass for "opengl".
    if (software ? name != "software" : name != "opengl") continue;
    w.renderer.reset(SDL_CreateRenderer(w.window.get(), i,
                                        software ? SDL_RENDERER_SOFTWARE
                                                 : SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (w.renderer) w.name = name;
  }
  if (!w.renderer) {
    // The message is built before Close, whose SDL calls could replace the error text.
    if (error) *error = std::string("cannot create the ") + (software ? "software" : "OpenGL") + " renderer: " + SDL_GetError();
    w.Close();
    return false;
  }
  return true;
}

}  // namespace

bool IsSoftwareRasteriser(const std::string& glRenderer) {
  std::string s = glRenderer;
  // Taking unsigned char matters: tolower is undefined for a negative char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"})
    if (s.find(soft) != std::string::npos) return true;
  return false;
}

bool OpenGameWindow(const std::string& want, const char* title, const ScreenRect& at, GameWindow& out,
                    std::string* error) {
  if (want == "software" || want == "opengl") {
    out.reason = "asked for with --renderer";
    return Open(out, want == "software", title, at, error);
  }
  std::string device;
  const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  // Unset, empty and "0" all leave OpenGL possible; other values, even "false", choose software.
  if (forced && *forced && std::string(forced) != "0") {
    out.reason = "LIBGL_ALWAYS_SOFTWARE is set, so OpenGL would be a software rasteriser";
    return Open(out, true, title, at, error);
  }
  if (!HasGpuDevice(&device)) {
    out.reason = "no GPU device under /dev/dri or /dev/nvidia*, so OpenGL would be a software rasteriser";
    return Open(out, true, title, at, error);
  }
  std::string glError;
  // The failure goes to a local string because the software attempt may still succeed; it reaches
  // the caller only through the reason.
  if (Open(out, false, title, at, &glError)) {
    const std::string gl = GlRendererString();
    if (!IsSoftwareRasteriser(gl)) {
      out.reason = "GPU " + device + ", OpenGL renderer \"" + gl + "\"";
      return true;
    }
    // A device node without a driver for it: this machine is the rare one
    // that maps the window twice.
    out.Close();
    // gl is a copy, so it is still valid after Close has destroyed the context it came from.
    out.reason = "OpenGL renderer \"" + gl + "\" is a software rasteriser";
  } else {
    out.reason = "OpenGL failed (" + glError + ")";
  }
  return Open(out, true, title, at, error);
}

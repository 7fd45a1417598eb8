// The desktop window and its renderer, chosen before the window is made so
// it is mapped once. Where the only OpenGL is a software rasteriser (no GPU
// device, or Mesa's llvmpipe), SDL's software renderer draws the same frame
// for a quarter of the CPU, so it is chosen there; a real GPU keeps OpenGL.
#pragma once

#include <string>

struct SDL_Window;
struct SDL_Renderer;

struct GameWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::string name;    // the SDL render driver: "software", "opengl", ...
  std::string reason;  // why it was chosen, for the log

  GameWindow() = default;
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;
  ~GameWindow();
};

// `want` is "auto", "software" or "opengl". False with a message when no
// window or renderer could be made.
bool OpenGameWindow(const std::string& want, const char* title, int width, int height, GameWindow& out,
                    std::string* error);

// Whether an OpenGL renderer string names a software rasteriser.
bool IsSoftwareRasteriser(const std::string& glRenderer);

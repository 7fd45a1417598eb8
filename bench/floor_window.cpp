// The floor the window benchmark measures the game against: an empty
// 540 × 960 window that clears and presents every frame, about 60 a second
// (vsync where the server has it, else paced like the game's loop), and polls
// its events each frame. Nothing is drawn, nothing is loaded: whatever the
// game costs above this is the game's own.
//
//   floor_window [--renderer software|opengl]
//
// Without --renderer it takes what SDL_CreateRenderer(window, -1,
// ACCELERATED) gives, as the game's window did before it chose its renderer.
// With a renderer named, the window is created for it (an OpenGL window for
// "opengl"), so it is mapped once. Logs, as the game does, `renderer: NAME
// (REASON)` and `first frame presented after X ms` on stderr. Reads commands
// on standard input: `state` answers {"ok":true,"presents":N,"renderer":NAME},
// `quit` ends it; SIGTERM and closing the window end it too.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Set before main runs, so the floor's own start-up figure covers SDL's
// set-up too (the driver's clock, from exec, is the one compared).
const Clock::time_point gStarted = Clock::now();

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void Log(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

int Usage(const char* why) {
  std::fprintf(stderr, "floor_window: %s\nusage: floor_window [--renderer software|opengl]\n", why);
  return 2;
}

// The index of the render driver called `name`, or -1.
int DriverIndex(const std::string& name) {
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && name == info.name) return i;
  }
  return -1;
}

std::string DriverNames() {
  std::string out;
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) != 0) continue;
    if (!out.empty()) out += ", ";
    out += info.name;
  }
  return out;
}

// Standard input on a thread of its own, as the game's console reads it, so
// the frame loop never blocks on it.
struct Commands {
  std::mutex mutex;
  std::vector<std::string> lines;

  void Start() {
    std::thread([this] {
      std::string line;
      while (std::getline(std::cin, line)) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
      }
    }).detach();  // blocked on a read at exit; the process ends it
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(lines, {});
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string wanted;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--renderer") {
      if (i + 1 >= argc) return Usage("--renderer needs a value");
      wanted = argv[++i];
      if (wanted != "software" && wanted != "opengl")
        return Usage(("--renderer must be software or opengl, not \"" + wanted + "\"").c_str());
    } else {
      return Usage(("unknown argument \"" + a + "\"").c_str());
    }
  }

  // The same set-up as the game's window, short of the image and font libraries.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // Left to itself, SDL 2.26 on X11 puts a software renderer's window surface
  // on screen through an OpenGL texture (llvmpipe here: 60 % of a core and
  // 90 MB more). The floor of the software renderer is its surface handed
  // straight to the X server.
  if (wanted == "software") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    Log(std::string("floor_window: SDL: ") + SDL_GetError());
    return 1;
  }
  int driver = -1;
  if (!wanted.empty()) {
    driver = DriverIndex(wanted);
    if (driver < 0) {
      Log("floor_window: this SDL has no \"" + wanted + "\" render driver (it has: " + DriverNames() + ")");
      SDL_Quit();
      return 1;
    }
  }
  Uint32 windowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (wanted == "opengl") windowFlags |= SDL_WINDOW_OPENGL;
  SDL_Window* window =
      SDL_CreateWindow("Tessoro floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, windowFlags);
  if (!window) {
    Log(std::string("floor_window: cannot open a window: ") + SDL_GetError());
    SDL_Quit();
    return 1;
  }
  const Uint32 rendererFlags =
      (wanted == "software" ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED) | SDL_RENDERER_PRESENTVSYNC;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, driver, rendererFlags);
  if (!renderer) {
    Log(std::string("floor_window: cannot create the renderer: ") + SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }
  SDL_RendererInfo info;
  std::string name = SDL_GetRendererInfo(renderer, &info) == 0 ? info.name : "unknown";
  Log("renderer: " + name + (wanted.empty() ? " (SDL's first accelerated driver)" : " (asked for on the command line)"));

  Commands commands;
  commands.Start();
  long long presents = 0;
  bool running = true;
  // Frames are due every 1/60 s; a late frame does not make the next one early.
  const auto period = std::chrono::microseconds(16667);
  auto due = Clock::now();
  while (running) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
      if (ev.type == SDL_QUIT) running = false;
    for (const std::string& line : commands.Take()) {
      if (line == "state") {
        std::cout << "{\"ok\":true,\"presents\":" << presents << ",\"renderer\":\"" << name << "\"}" << std::endl;
      } else if (line == "quit") {
        std::cout << "{\"ok\":true}" << std::endl;
        running = false;
      } else if (!line.empty()) {
        std::cout << "{\"ok\":false,\"error\":\"unknown command (known: state, quit)\"}" << std::endl;
      }
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    if (presents++ == 0) {
      char line[64];
      std::snprintf(line, sizeof line, "first frame presented after %.1f ms", MsSince(gStarted));
      Log(line);
    }
    // Without vsync (Xvfb has none) keep to about 60 frames a second.
    due += period;
    const auto now = Clock::now();
    if (due > now)
      SDL_Delay(static_cast<Uint32>(std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count()));
    else
      due = now;
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

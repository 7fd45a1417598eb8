// What the window-manager test needs of an X desktop beyond xdotool:
//   xdesk panel HEIGHT   a dock along the bottom of the screen that reserves
//                        HEIGHT pixels (a strut), as a desktop's panel does;
//                        prints "ready" once mapped, then stays until killed
//   xdesk shot FILE.png  a picture of the whole screen as it is shown
#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The panel's colour, which the test looks for on the screen.
constexpr unsigned long kPanelColour = 0x2a6a3c;

int Panel(Display* d, int height) {
  const int screen = DefaultScreen(d);
  const int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
  if (height <= 0 || height >= h) {
    std::fprintf(stderr, "xdesk: a panel of %d pixels does not fit a screen %d high\n", height, h);
    return 2;
  }
  const Window win = XCreateSimpleWindow(d, RootWindow(d, screen), 0, h - height, static_cast<unsigned>(w),
                                         static_cast<unsigned>(height), 0, 0, kPanelColour);
  Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(d, win, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dock), 1);
  // left, right, top, bottom, then the start and end of each along its edge.
  long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, w - 1};
  XChangeProperty(d, win, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(strut), 12);
  XChangeProperty(d, win, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(strut), 4);
  // Its place is its own: without this a manager places it as it likes.
  XSizeHints hints{};
  hints.flags = USPosition | PPosition | PMinSize | PMaxSize;
  hints.x = 0;
  hints.y = h - height;
  hints.min_width = hints.max_width = w;
  hints.min_height = hints.max_height = height;
  XSetWMNormalHints(d, win, &hints);
  // A manager still starting may drop the request to map it: ask again
  // until the window is shown.
  XSelectInput(d, win, StructureNotifyMask);
  bool shown = false;
  for (int ask = 0; ask < 20 && !shown; ++ask) {
    XMapWindow(d, win);
    XFlush(d);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!shown && std::chrono::steady_clock::now() < until) {
      XEvent e;
      if (XCheckTypedWindowEvent(d, win, MapNotify, &e)) shown = true;
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (!shown) {
    std::fprintf(stderr, "xdesk: the panel was never shown\n");
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
  }
}

int Shot(Display* d, const char* file) {
  const int screen = DefaultScreen(d);
  const int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
  XImage* img = XGetImage(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                          AllPlanes, ZPixmap);
  if (!img) {
    std::fprintf(stderr, "xdesk: the screen could not be read\n");
    return 1;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return 1;
  // The masks say where each colour sits in a pixel, whatever the visual.
  auto channel = [](unsigned long pixel, unsigned long mask) -> Uint32 {
    if (mask == 0) return 0;
    int shift = 0;
    while (!(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return static_cast<Uint32>(((pixel >> shift) & mask) * 255 / mask);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] =
          0xFF000000u | channel(p, img->red_mask) << 16 | channel(p, img->green_mask) << 8 | channel(p, img->blue_mask);
    }
  XDestroyImage(img);
  const int rc = IMG_SavePNG(s, file);
  SDL_FreeSurface(s);
  if (rc != 0) std::fprintf(stderr, "xdesk: %s could not be written: %s\n", file, IMG_GetError());
  return rc == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc == 3 ? argv[1] : "";
  if (what != "panel" && what != "shot") {
    std::fprintf(stderr, "usage: xdesk panel HEIGHT | xdesk shot FILE.png\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "xdesk: no X display (DISPLAY=%s)\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return 1;
  }
  const int rc = what == "panel" ? Panel(d, std::atoi(argv[2])) : Shot(d, argv[2]);
  XCloseDisplay(d);
  return rc;
}
